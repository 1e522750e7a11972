#pragma once

#include <filesystem>

namespace tl {

// The folder this program's scratch files and folders go in: $TMPDIR when set and not empty, else
// /tmp. Never checked here: what is made in it reports a folder that is missing or is none, with
// the folder's name, so this never fails.
std::filesystem::path temporaryFolder();

} // namespace tl
