#include "desktop/DesktopWorkLock.h"

#include <thread>

namespace tl::desktop {

namespace fs = std::filesystem;

Result<DesktopWorkLock, DesktopError> lockDesktopWork(const fs::path& dataHome, std::chrono::milliseconds wait)
{
    const fs::path folder = dataHome / "tidelumine";
    std::error_code error;
    fs::create_directories(folder, error);
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    for (;;) {
        auto lock = std::make_unique<ExclusiveFileLock>(folder / "desktop.lock");
        // A lock file that cannot be made at all leaves the work's own writes to say why.
        if (!lock->heldElsewhere()) return lock;
        if (std::chrono::steady_clock::now() >= giveUp) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return DesktopError { DesktopError::Kind::fileSystem,
        "Another install, refresh or removal of a desktop wallpaper is running; try again once it has finished." };
}

} // namespace tl::desktop
