#pragma once

#include "app/package/ReplacementCalls.h"

#include <filesystem>

namespace tl {

// Completes the replacements in `folder` that a killed writer left between its renames: each
// target gets back a whole package (the new one, else the old), and what it superseded goes. No
// whole package is removed otherwise, and a replacement still being written is left alone. Only
// journals this program wrote, naming packages, builds and asides of its own, are acted on;
// others are logged and left as they are.
void recoverInterruptedReplacements(const std::filesystem::path& folder, const ReplacementCalls& fileSystem);

// Removes the package builds a killed Save As left in `folder` (our temporaries' names, untouched
// for a while, not locked by a build still running and not awaiting recovery), and the empty
// folders earlier versions left beside a package they replaced.
void removeStalePackageBuilds(const std::filesystem::path& folder);

} // namespace tl
