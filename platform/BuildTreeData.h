#pragma once

#include <filesystem>
#include <optional>

namespace tl {

// The build tree's copy of the read-only files installed in share/tidelumine, for the tests deep
// inside the build tree (the programs one folder below its top find it beside themselves, as
// installed ones do). Only the tests link tl_build_tree_data, whose definition names the folder;
// every other program gets the empty one, so nothing installed holds a path of the build machine.
std::optional<std::filesystem::path> buildTreeDataFolder();

} // namespace tl
