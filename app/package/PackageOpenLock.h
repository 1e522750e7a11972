#pragma once

#include "platform/OwnFile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tl {

// One instance's shared hold on a package it has open, so that another instance's save leaves the
// frame files this one's undo history may still bring back. A lock (flock) of its own open file, so
// two holders in one process still see each other.
class PackageOpenLock {
public:
    // Waits only for a sweep under way elsewhere; not held when the file cannot be opened.
    explicit PackageOpenLock(const std::filesystem::path& package);
    PackageOpenLock(const PackageOpenLock&) = delete;
    PackageOpenLock& operator=(const PackageOpenLock&) = delete;

    bool held() const { return held_; }
    const std::filesystem::path& package() const { return package_; }
    // Something other than a regular file lies under the lock's name (a pipe, a link, a folder): not
    // one this program made, so the package is neither opened nor replaced while it is there. None
    // when the file is one or could merely not be made (a read-only disk).
    const std::optional<OwnFileError>& planted() const { return planted_; }

    // Runs `work` holding the package alone, then holds it shared again; false, without running it,
    // when another holder has it open or the lock cannot be taken. Only under the package's write
    // lock (`hidden_names::packageWriteLock`).
    bool whileAlone(const std::function<void()>& work);

private:
    bool lock(int operation);

    std::filesystem::path package_;
    std::optional<OwnFile> file_;
    std::optional<OwnFileError> planted_;
    bool held_ = false;
    bool writable_ = false;
};

} // namespace tl
