#pragma once

#include "platform/FileReplacement.h"

#include <filesystem>
#include <functional>
#include <system_error>

namespace tl {

// renameat2 with its flags: 0, or the error number of the failure.
int renameWithFlags(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags);

// The calls a package replacement makes on the file system: this machine's as built, or ones a test
// plays (a file system without a swap, where renameat2 fails with EINVAL; failing renames or
// flushes; a writer killed between its two renames).
struct ReplacementCalls {
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags)> rename
        = renameWithFlags;
    std::function<void()> betweenRenames;
    std::function<std::error_code(const std::filesystem::path&)> sync = syncFile;
};

// This machine's calls, for the callers that keep them for as long as they live.
const ReplacementCalls& systemReplacementCalls();

} // namespace tl
