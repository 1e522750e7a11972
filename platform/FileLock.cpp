#include "platform/FileLock.h"

#include "platform/OwnFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace tl {

bool applyFileLock(int descriptor, int operation)
{
    int result = 0;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

ExclusiveFileLock::ExclusiveFileLock(const std::filesystem::path& file)
{
    // A link, pipe or device planted at the name is refused like a missing folder: never locked, waited on or written.
    auto opened = OwnFile::open(file, O_RDWR | O_CREAT);
    if (!opened) return;
    const int descriptor = std::move(opened).value().release();
    if (applyFileLock(descriptor, LOCK_EX | LOCK_NB)) {
        descriptor_ = descriptor;
        return;
    }
    heldElsewhere_ = errno == EWOULDBLOCK;
    ::close(descriptor);
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    if (descriptor_ >= 0) ::close(descriptor_);
}

} // namespace tl
