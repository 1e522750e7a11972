#include "app/package/PackageOpenLock.h"

#include "platform/FileLock.h"
#include "platform/HiddenNames.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>

namespace tl {

PackageOpenLock::PackageOpenLock(const std::filesystem::path& package)
    : package_(package)
{
    // Read only, so that holding it never keeps the disk from being made read-only.
    auto opened = OwnFile::open(package / hidden_names::packageOpenLock, O_RDONLY | O_CREAT);
    if (!opened) {
        if (opened.error().kind == OwnFileError::Kind::notRegularFile) planted_ = opened.error();
        log("No hold on the package: " + opened.error().text);
        return;
    }
    file_.emplace(std::move(opened).value());
    held_ = lock(LOCK_SH);
}

bool PackageOpenLock::lock(int operation)
{
    if (applyFileLock(file_->descriptor(), operation)) return true;
    // NFS maps flock to POSIX locks, which a read-only descriptor cannot take alone: the file is
    // opened for writing where the folder allows it.
    if (errno != EBADF || writable_) return false;
    auto writable = OwnFile::open(package_ / hidden_names::packageOpenLock, O_RDWR);
    if (!writable) return false;
    log("Holding " + escapedForDisplay((package_ / hidden_names::packageOpenLock).string())
        + " open for writing: its file system locks only what is open for writing");
    file_.emplace(std::move(writable).value());
    writable_ = true;
    return applyFileLock(file_->descriptor(), operation);
}

bool PackageOpenLock::whileAlone(const std::function<void()>& work)
{
    if (!file_) return false;
    // A refused upgrade drops the shared hold for a moment; callers hold the package's write lock,
    // so no other sweep can take the package in that moment.
    const bool alone = lock(LOCK_EX | LOCK_NB);
    if (alone) work();
    held_ = lock(LOCK_SH);
    return alone;
}

} // namespace tl
