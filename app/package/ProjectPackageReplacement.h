#pragma once

#include "app/package/ProjectPackage.h"
#include "app/package/ReplacementCalls.h"
#include "platform/Result.h"

#include <filesystem>

namespace tl {

class PackageOpenLock;

// How moving a build into place ended. After a failure the build is the caller's to remove,
// unless it waits beside the old package for the next save or open there to finish the move.
struct BuildMove {
    Result<void, PackageError> result;
    bool buildAwaitsRecovery = false;
};

// Renames the finished build `work` to `package`. A package already there is swapped out in one
// step and removed; a file system without that swap (exFAT, many USB disks) moves it aside first,
// after noting both moves in a journal beside them, so a writer killed or failing between the two
// renames leaves what `recoverInterruptedReplacements` completes. Nothing is left beside a
// package that was replaced. A package another window has open is left as it is; `ownHold` is this
// instance's hold on `package`, when it has it open.
BuildMove moveBuildIntoPlace(const std::filesystem::path& work, const std::filesystem::path& package,
    const ReplacementCalls& fileSystem, PackageOpenLock* ownHold = nullptr);

// A real folder (no link) holding a record: a package, or a build of one.
bool isPackageFolder(const std::filesystem::path& folder);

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
