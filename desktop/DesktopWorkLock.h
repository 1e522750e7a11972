#pragma once

#include "desktop/DesktopError.h"
#include "platform/FileLock.h"
#include "platform/Result.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace tl::desktop {

// How long an install, refresh or removal waits for another to finish before saying it is running.
inline constexpr std::chrono::seconds kDesktopWorkWait { 3 };

// Install, refresh and removal change the same files and the same setting, and the timer, the
// window and a shell may start them at once: each holds this lock, a file lock in the program's
// own folder under `dataHome` (~/.local/share/tidelumine), while it works.
using DesktopWorkLock = std::unique_ptr<ExclusiveFileLock>;
Result<DesktopWorkLock, DesktopError> lockDesktopWork(
    const std::filesystem::path& dataHome, std::chrono::milliseconds wait = kDesktopWorkWait);

} // namespace tl::desktop
