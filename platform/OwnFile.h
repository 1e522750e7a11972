#pragma once

#include "platform/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <system_error>

namespace tl {

// Why a file of this program's own name was not used, in words that name it.
struct OwnFileError {
    enum class Kind { missing, notRegularFile, tooLarge, unreadable };
    Kind kind;
    std::string text;
};

// One open file of this program's own name (a lock, a ledger, a journal, a record, the settings) in
// a folder anyone may write to. Opened without following a link and without waiting on a FIFO, and
// kept only when it is a regular file, so a planted link, pipe, device or folder is refused, not
// read or waited on.
class OwnFile {
public:
    // `flags` are the access mode and O_CREAT, when the file may be made (with `mode`).
    static Result<OwnFile, OwnFileError> open(const std::filesystem::path& file, int flags, mode_t mode = 0644);

    OwnFile(OwnFile&& other) noexcept;
    OwnFile& operator=(OwnFile&& other) noexcept;
    ~OwnFile();
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;

    int descriptor() const { return descriptor_; }
    // Gives the descriptor to the caller, who closes it.
    int release();

    // All of the file from where it stands, refused when it holds more than `largest` bytes.
    Result<std::string, OwnFileError> read(std::size_t largest) const;

private:
    OwnFile(int descriptor, std::filesystem::path path);

    int descriptor_ = -1;
    std::filesystem::path path_;
};

// The whole of a file of this program's own name, opened as OwnFile opens it.
Result<std::string, OwnFileError> readOwnFile(const std::filesystem::path& file, std::size_t largest);

} // namespace tl
