#include "platform/OwnedTemporaryFolder.h"

#include "platform/FileLock.h"
#include "platform/Uuid.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace tl {
namespace {

std::error_code systemError(int code)
{
    return { code, std::generic_category() };
}

struct Descriptor {
    int value;
    ~Descriptor()
    {
        if (value >= 0) ::close(value);
    }
};

// Whether `folder` is one of `kind` this program made and its owner has ended: its marker is the
// kind's, and the owner's lock on it is gone.
bool isAbandoned(const fs::path& folder, const OwnedFolderKind& kind)
{
    struct stat status { };
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) return false;
    const Descriptor marker { ::open(
        (folder / kind.markerName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) };
    if (marker.value < 0 || ::fstat(marker.value, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // The owner writes the text only once it holds the lock, so a marker read whole was held.
    std::string text(kind.markerFirstLine.size(), '\0');
    if (::read(marker.value, text.data(), text.size()) != static_cast<ssize_t>(text.size())
        || text != kind.markerFirstLine)
        return false;
    return applyFileLock(marker.value, LOCK_EX | LOCK_NB);
}

} // namespace

Result<OwnedTemporaryFolder, std::error_code> OwnedTemporaryFolder::makeIn(
    const fs::path& parent, const OwnedFolderKind& kind)
{
    // A name taken already is tried again: a forked copy of this process draws the same numbers.
    for (int attempt = 0;; ++attempt) {
        auto made = claim(parent / (std::string(kind.namePrefix) + Uuid::random().text()), kind);
        if (made || made.error() != std::errc::file_exists || attempt == 8) return made;
    }
}

Result<OwnedTemporaryFolder, std::error_code> OwnedTemporaryFolder::claim(
    const fs::path& path, const OwnedFolderKind& kind)
{
    if (::mkdir(path.c_str(), 0700) != 0) return systemError(errno);
    // Owned from here, so that the folder goes again whatever fails next.
    OwnedTemporaryFolder folder(path);
    if (const std::error_code error = folder.mark(kind)) return error;
    return folder;
}

OwnedTemporaryFolder::OwnedTemporaryFolder(fs::path path)
    : path_(std::move(path))
{
}

OwnedTemporaryFolder::OwnedTemporaryFolder(OwnedTemporaryFolder&& other) noexcept
    : path_(std::exchange(other.path_, {}))
    , marker_(std::exchange(other.marker_, -1))
{
}

OwnedTemporaryFolder::~OwnedTemporaryFolder()
{
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
    // Released only once the folder is gone, so no sweep takes it for abandoned while it is removed.
    if (marker_ >= 0) ::close(marker_);
}

std::error_code OwnedTemporaryFolder::mark(const OwnedFolderKind& kind)
{
    marker_ = ::open((path_ / kind.markerName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (marker_ < 0) return systemError(errno);
    if (!applyFileLock(marker_, LOCK_EX)) return systemError(errno);
    // Written only once locked: a sweep that reads the text whole knows the lock was taken.
    const std::string text = std::string(kind.markerFirstLine) + std::to_string(::getpid()) + '\n';
    errno = 0;
    if (::write(marker_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return systemError(errno ? errno : ENOSPC);
    return {};
}

void removeAbandonedFolders(const fs::path& parent, const OwnedFolderKind& kind)
{
    std::error_code error;
    for (fs::directory_iterator entry(parent, error), end; !error && entry != end; entry.increment(error)) {
        if (!entry->path().filename().string().starts_with(kind.namePrefix) || !isAbandoned(entry->path(), kind))
            continue;
        std::error_code ignored;
        fs::remove_all(entry->path(), ignored);
    }
}

} // namespace tl
