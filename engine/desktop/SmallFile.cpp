/*
 * Reads a whole file of at most `largest` bytes into a string, but only when it is a regular file
 * and its last path component is not a symbolic link. A missing file gives an empty optional
 * rather than an error. Every other failure becomes the same fileSystem error naming the file.
 */
#include "engine/desktop/SmallFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tl::desktop {

namespace {

DesktopError refusedFile(const std::filesystem::path& file)
{
    return { DesktopError::Kind::fileSystem,
        "\"" + file.string() + "\" is not a small regular file of this program's, so it is left unread." };
}

struct Descriptor {
    int value = -1;
    ~Descriptor()
    {
        if (value >= 0) ::close(value);
    }
};

} // namespace

Result<std::optional<std::string>, DesktopError> readSmallFile(const std::filesystem::path& file, std::size_t largest)
{
    // O_NOFOLLOW makes opening fail when the last component is a symbolic link, so the link is
    // refused. O_NONBLOCK keeps a FIFO from blocking the open before fstat can reject it.
    const Descriptor opened { ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK) };
    if (opened.value < 0) {
        if (errno == ENOENT) return std::optional<std::string>();
        return refusedFile(file);
    }
    struct stat status { };
    if (::fstat(opened.value, &status) != 0 || !S_ISREG(status.st_mode)) return refusedFile(file);
    // Whatever size the file gives itself (it may grow, or say nothing true), one byte past the
    // bound is enough to tell.
    std::string text(largest + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t read = ::read(opened.value, text.data() + filled, text.size() - filled);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return refusedFile(file);
        if (read == 0) break;
        filled += static_cast<std::size_t>(read);
    }
    // For example, with largest 4 the buffer holds 5 bytes, and filling all 5 proves the file
    // holds more than 4, so it is refused.
    if (filled > largest) return refusedFile(file);
    text.resize(filled);
    return std::optional(std::move(text));
}

} // namespace tl::desktop
