/*
 * Opens a file by path while refusing anything but a regular file, and reads it whole under a size
 * cap. OwnFile owns one descriptor: moves pass it on and leave -1 behind, and it is closed on
 * destruction or move-assignment unless release gave it away. Each failure becomes an OwnFileError
 * whose text names the path.
 */
#include "platform/OwnFile.h"

#include "platform/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tl {
namespace {

std::string quoted(const std::filesystem::path& path)
{
    return "“" + escapedForDisplay(path.string()) + "”";
}

// ENOENT is missing; ELOOP, and EISDIR from opening a folder for writing, are notRegularFile;
// anything else is unreadable, with the system's message.
OwnFileError failure(const std::filesystem::path& path, int error)
{
    // O_NOFOLLOW gives ELOOP for a link in the file's place.
    if (error == ELOOP) return { OwnFileError::Kind::notRegularFile, quoted(path) + " is a link, not a regular file" };
    if (error == EISDIR) return { OwnFileError::Kind::notRegularFile, quoted(path) + " is not a regular file" };
    const auto kind = error == ENOENT ? OwnFileError::Kind::missing : OwnFileError::Kind::unreadable;
    return { kind, quoted(path) + ": " + std::error_code(error, std::generic_category()).message() };
}

} // namespace

OwnFile::OwnFile(int descriptor, std::filesystem::path path)
    : descriptor_(descriptor)
    , path_(std::move(path))
{
}

OwnFile::OwnFile(OwnFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
    , path_(std::move(other.path_))
{
}

OwnFile& OwnFile::operator=(OwnFile&& other) noexcept
{
    if (this != &other) {
        // Closes the descriptor being replaced, which would otherwise leak.
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = std::exchange(other.descriptor_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

OwnFile::~OwnFile()
{
    if (descriptor_ >= 0) ::close(descriptor_);
}

int OwnFile::release()
{
    // Leaves -1 behind, so the destructor no longer closes it.
    return std::exchange(descriptor_, -1);
}

Result<OwnFile, OwnFileError> OwnFile::open(const std::filesystem::path& file, int flags, mode_t mode)
{
    // O_NONBLOCK makes opening a FIFO that has no writer return at once rather than block.
    const int descriptor = ::open(file.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor < 0) return failure(file, errno);
    // Owned before fstat, so each failing return below closes the descriptor.
    OwnFile opened(descriptor, file);
    struct stat facts { };
    if (::fstat(descriptor, &facts) != 0) return failure(file, errno);
    // A folder opened read-only, a device or a FIFO lands here.
    if (!S_ISREG(facts.st_mode))
        return OwnFileError { OwnFileError::Kind::notRegularFile, quoted(file) + " is not a regular file" };
    return opened;
}

Result<std::string, OwnFileError> OwnFile::read(std::size_t largest) const
{
    const OwnFileError tooLarge { OwnFileError::Kind::tooLarge,
        quoted(path_) + " is larger than this program ever writes it" };
    struct stat facts { };
    if (::fstat(descriptor_, &facts) != 0) return failure(path_, errno);
    // A 1001-byte file with a cap of 1000 is refused before any read.
    if (static_cast<std::uintmax_t>(facts.st_size) > largest) return tooLarge;
    std::string text;
    char buffer[65536];
    while (true) {
        const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
        if (count == 0) return text;
        if (count < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR) continue;
            return failure(path_, errno);
        }
        // The size may grow while it is read.
        if (text.size() + static_cast<std::size_t>(count) > largest) return tooLarge;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

Result<std::string, OwnFileError> readOwnFile(const std::filesystem::path& file, std::size_t largest)
{
    auto opened = OwnFile::open(file, O_RDONLY);
    if (!opened) return opened.error();
    return opened.value().read(largest);
}

} // namespace tl
