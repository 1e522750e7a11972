#pragma once

#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tl::testing {

// A folder whose names compare caselessly, as on FAT and exFAT disks; none where the file system
// cannot make one.
inline std::optional<std::filesystem::path> caselessFolder(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    int flags = 0;
    const bool made = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0
        && (flags |= FS_CASEFOLD_FL, ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0);
    ::close(descriptor);
    return made ? std::optional(folder) : std::nullopt;
}

} // namespace tl::testing
