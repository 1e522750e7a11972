/*
 * Writes files so readers see either the old content or the whole new content: a writer fills a
 * hidden temporary named beside the target, the bytes are flushed with fsync, and a rename puts
 * the temporary in place, removing it on any failure. The same hidden-name pattern lets a folder
 * scan recognise temporaries left by a killed writer and remove them once they are old enough. The
 * low-level helpers work on raw POSIX descriptors and turn errno into std::error_code, so a full
 * disk or a failed flush comes back as an error instead of a short file.
 */
#include "platform/FileReplacement.h"

#include "platform/HiddenNames.h"
#include "platform/Uuid.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tl {
namespace {

// Longer endings are left off the temporary: they would make its name grow with the target's.
constexpr std::size_t longestKeptEnding = 16;

// Must be called right after the failing system call, before anything else can change errno.
std::error_code lastError()
{
    return { errno, std::generic_category() };
}

bool isUuidAt(std::string_view name, std::size_t at)
{
    // The length is checked first, so a tail shorter than a UUID's text is never taken for one.
    return name.size() >= at + Uuid::textLength && Uuid::parse(name.substr(at, Uuid::textLength)).has_value();
}

// ".tidelumine-UUID.tmp" with an optional ending.
bool isCurrentTemporaryName(std::string_view name)
{
    constexpr std::string_view mark = hidden_names::temporary;
    if (!startsAsHiddenName(name)) return false;
    const std::string_view rest = name.substr(hidden_names::prefix.size() + Uuid::textLength);
    // The mark must end the name or be followed by a dot, so ".tmp.heic" after the UUID counts
    // while ".tmpx" does not.
    return rest.starts_with(mark) && (rest.size() == mark.size() || rest[mark.size()] == '.');
}

// ".STEM.tmp-UUID" with an optional ending, as earlier versions named them.
bool isEarlierTemporaryName(std::string_view name)
{
    constexpr std::string_view mark = ".tmp-";
    if (!name.starts_with('.')) return false;
    // Every occurrence of the mark is tried, since the stem itself may contain ".tmp-"; a match
    // needs a UUID right after it, then either the end of the name or a dot.
    for (auto at = name.find(mark, 1); at != std::string_view::npos; at = name.find(mark, at + 1)) {
        const std::size_t end = at + mark.size() + Uuid::textLength;
        if (isUuidAt(name, at + mark.size()) && (end == name.size() || name[end] == '.')) return true;
    }
    return false;
}

// Writes all of `bytes` to `file`, retrying short and interrupted writes.
std::error_code writeAll(int file, std::string_view bytes)
{
    for (std::size_t written = 0; written < bytes.size();) {
        // A short write advances `written` and the loop writes the rest; EINTR retries the same
        // span.
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
        } else if (errno != EINTR) {
            return lastError();
        }
    }
    return {};
}

// Flushes and closes `file`; the first error of the two.
std::error_code syncAndClose(int file)
{
    std::error_code error;
    // close is still attempted when fsync fails, so the descriptor is released; the fsync error is
    // kept because it is the one that reports unwritten data.
    if (::fsync(file) != 0) error = lastError();
    if (::close(file) != 0 && !error) error = lastError();
    return error;
}

int openNewFile(const fs::path& path)
{
    // O_TRUNC empties a file already at this path; the process umask narrows the 0666 mode.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

} // namespace

fs::path temporaryPathBeside(const fs::path& target)
{
    std::string ending = target.extension().string();
    // For "/pics/photo.heic" the ending ".heic" is kept, giving a fresh hidden name ending
    // ".tmp.heic" in "/pics"; an ending over 16 characters is dropped, leaving just ".tmp".
    if (ending.size() > longestKeptEnding) ending.clear();
    return target.parent_path() / (newHiddenName(hidden_names::temporary) + ending);
}

std::error_code replaceFileThroughTemporary(
    const fs::path& target, const std::function<std::error_code(const fs::path& temporary)>& write)
{
    const fs::path temporary = temporaryPathBeside(target);
    std::error_code error = write(temporary);
    // The rename is skipped when the writer failed, so a partly written temporary never replaces
    // the target; it stays within one folder.
    if (!error) fs::rename(temporary, target, error);
    // Runs after either failure, so the temporary is removed whether writing or renaming went
    // wrong.
    if (error) removeFileQuietly(temporary);
    return error;
}

void removeFileQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove(path, ignored);
}

void removeTreeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::error_code writeFileDurably(const fs::path& path, std::string_view bytes)
{
    const int file = openNewFile(path);
    if (file < 0) return lastError();
    const std::error_code error = writeAll(file, bytes);
    // Sync and close run even after a failed write so the descriptor is released; the write's
    // error is preferred over the close's.
    const std::error_code closed = syncAndClose(file);
    return error ? error : closed;
}

Result<void, FileCopyError> copyFileDurably(const fs::path& source, const fs::path& target)
{
    // Reads errno when called, so it must be used before any other system call can change it.
    const auto failed = [](FileCopyError::Side side) { return FileCopyError { side, lastError() }; };
    // Allocated before any file is open, so running out of memory leaves no descriptor behind.
    std::string buffer(std::size_t { 1 } << 20, '\0');
    const int input = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) return failed(FileCopyError::Side::source);
    const int output = openNewFile(target);
    if (output < 0) {
        const auto error = failed(FileCopyError::Side::target);
        ::close(input);
        return error;
    }
    std::optional<FileCopyError> error;
    while (!error) {
        const ssize_t count = ::read(input, buffer.data(), buffer.size());
        if (count == 0) break;
        if (count < 0) {
            // An interrupted read leaves `error` unset and the loop reads again; a count of zero
            // is end of file.
            if (errno != EINTR) error = failed(FileCopyError::Side::source);
        } else if (const auto written
            = writeAll(output, std::string_view(buffer.data(), static_cast<std::size_t>(count)))) {
            error = FileCopyError { FileCopyError::Side::target, written };
        }
    }
    ::close(input);
    // The output is synced and closed even after a failed copy; its error is kept only when
    // nothing failed earlier.
    if (const auto closed = syncAndClose(output); closed && !error)
        error = FileCopyError { FileCopyError::Side::target, closed };
    if (error) return *error;
    return {};
}

std::error_code replaceFileWithBytes(const fs::path& target, std::string_view bytes)
{
    return replaceFileThroughTemporary(
        target, [bytes](const fs::path& temporary) { return writeFileDurably(temporary, bytes); });
}

std::error_code syncFile(const fs::path& path)
{
    // Read-only access is enough for fsync; an error from the close afterwards is not reported.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return lastError();
    std::error_code error;
    if (::fsync(file) != 0) error = lastError();
    ::close(file);
    return error;
}

bool isReplacementTemporaryName(std::string_view name)
{
    return isCurrentTemporaryName(name) || isEarlierTemporaryName(name);
}

bool isStaleTemporary(const fs::directory_entry& entry)
{
    if (!isReplacementTemporaryName(entry.path().filename().string())) return false;
    std::error_code error;
    const auto modified = entry.last_write_time(error);
    // A time that cannot be read counts as not stale, so the file is kept.
    return !error && fs::file_time_type::clock::now() - modified >= staleTemporaryAge;
}

void removeStaleReplacementTemporaries(const fs::path& folder)
{
    std::error_code error;
    // Iteration stops at the first error opening or advancing the folder, so a missing folder
    // removes nothing.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        // Only regular files are removed, so a folder carrying such a name is left alone; failed
        // removals are ignored.
        if (entry->is_regular_file(ignored) && isStaleTemporary(*entry)) fs::remove(entry->path(), ignored);
    }
}

} // namespace tl
