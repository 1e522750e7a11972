#pragma once

#include "cli/CommandFailure.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tl::cli {

// Failures that name the file the user gave and the cause, as "“FILE”: cause", since the app's
// and the engine's messages are written for a window that already shows which file it means.

// Why `heic` did not open as a dynamic HEIC: that it cannot be read and why, that it is another
// kind of picture or none, or else the reader's own `message`.
CommandFailure heicFailure(const std::filesystem::path& heic, const std::string& message);

// Why the package did not open: the reader's `message`, naming the project record when the fault
// is in it, with the line and column where a damaged record stops being JSON.
CommandFailure packageFailure(const std::filesystem::path& package, const std::string& message);

// Makes the folder the user named for the files to be written in, or says why it cannot be made or
// written in, the cause a failed write's own message leaves out.
std::optional<CommandFailure> folderFailure(const std::filesystem::path& folder);

} // namespace tl::cli
