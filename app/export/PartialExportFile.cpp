#include "app/export/PartialExportFile.h"

#include "platform/FileLock.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"
#include "platform/Log.h"
#include "platform/OwnFile.h"
#include "platform/UserFolders.h"
#include "platform/Uuid.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// The first line of every record, so a file in the folder that does not start with it is not taken
// as one.
constexpr std::string_view recordFormat = "Tidelumine partial export 1\n";
// A record is written under this ending and renamed to its final one once it names its file, so a
// sweep, which reads only final ones, never sees one half written. One left by a run killed in that
// moment names no file yet and is left alone.
constexpr std::string_view makingEnding = ".making";
constexpr std::string_view recordEnding = ".record";

// The folder as the records name it: absolute, with its links resolved as far as it exists.
fs::path folderOf(const fs::path& target)
{
    std::error_code error;
    const fs::path folder = fs::absolute(target, error).parent_path();
    const fs::path resolved = fs::weakly_canonical(folder, error);
    return error ? folder.lexically_normal() : resolved;
}

// The format line and a path of the longest a folder can have.
constexpr std::size_t largestRecord = 8192;

// Takes the record's lock without waiting; none when the record is gone, is no regular file or a
// live run holds it.
std::optional<OwnFile> lockedRecord(const fs::path& record)
{
    auto opened = OwnFile::open(record, O_RDWR);
    if (!opened) {
        if (opened.error().kind != OwnFileError::Kind::missing) log("Left alone " + opened.error().text);
        return std::nullopt;
    }
    if (!applyFileLock(opened.value().descriptor(), LOCK_EX | LOCK_NB)) return std::nullopt;
    return std::move(opened).value();
}

// A name only `partialFileIn` gives.
bool isPartialName(const fs::path& file)
{
    return isHiddenName(file.filename().string(), hidden_names::partialExport);
}

// The file a record names, when the record is one of ours and names a hidden file of ours in `folder`.
std::optional<fs::path> namedFile(const OwnFile& record, const fs::path& folder)
{
    const auto text = record.read(largestRecord);
    if (!text || !text.value().starts_with(recordFormat)) return std::nullopt;
    fs::path file(text.value().substr(recordFormat.size()));
    if (file.parent_path() != folder || !isPartialName(file)) return std::nullopt;
    return file;
}

// Writes a locked record naming `file` into `records`; its final path and lock, or none.
std::optional<std::pair<fs::path, int>> writeRecord(const fs::path& records, const fs::path& file)
{
    std::error_code error;
    fs::create_directories(records, error);
    const std::string name = Uuid::random().text();
    const fs::path making = records / (name + std::string(makingEnding));
    const fs::path record = records / (name + std::string(recordEnding));
    const int descriptor = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) return std::nullopt;
    // No sweep looks at a record being made, so the lock is taken before any can.
    const bool locked = applyFileLock(descriptor, LOCK_EX | LOCK_NB);
    const std::string text = std::string(recordFormat) + file.string();
    if (!locked || writeFileDurably(making, text)
        || ::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, record.c_str(), RENAME_NOREPLACE) != 0) {
        ::unlink(making.c_str());
        ::close(descriptor);
        return std::nullopt;
    }
    return std::pair { record, descriptor };
}

// A new hidden name in `folder`. It is the same length whatever the target's, so every name the
// folder takes can be exported to.
fs::path partialFileIn(const fs::path& folder)
{
    return folder / newHiddenName(hidden_names::partialExport);
}

} // namespace

PartialExportFile::PartialExportFile(fs::path path, fs::path record, int lock)
    : path_(std::move(path))
    , record_(std::move(record))
    , lock_(lock)
{
}

PartialExportFile::PartialExportFile(PartialExportFile&& other) noexcept
    : path_(std::move(other.path_))
    , record_(std::move(other.record_))
    , lock_(std::exchange(other.lock_, -1))
    , moved_(std::exchange(other.moved_, true))
{
}

PartialExportFile::~PartialExportFile()
{
    if (!moved_) removeFileQuietly(path_);
    if (lock_ < 0) return;
    // The record goes only after its file, so a run killed between the two still has it swept.
    ::unlink(record_.c_str());
    ::close(lock_);
}

PartialExportFile PartialExportFile::beside(const fs::path& target, const fs::path& records)
{
    const fs::path folder = folderOf(target);
    removeLeftPartialExports(folder, records);
    fs::path path = partialFileIn(folder);
    auto record = writeRecord(records, path);
    if (!record) {
        log("Could not note the export's hidden file " + path.string() + " in " + records.string());
        return { std::move(path), {}, -1 };
    }
    return { std::move(path), std::move(record->first), record->second };
}

PartialExportFile PartialExportFile::beside(const fs::path& target)
{
    if (const auto records = partialExportRecords()) return beside(target, *records);
    return { partialFileIn(folderOf(target)), {}, -1 };
}

std::error_code PartialExportFile::moveOnto(const fs::path& target)
{
    std::error_code error;
    fs::rename(path_, target, error);
    if (!error) moved_ = true;
    return error;
}

std::optional<fs::path> partialExportRecords()
{
    const auto data = userDataFolder();
    if (!data) return std::nullopt;
    return *data / "tidelumine" / "partial-exports";
}

void removeLeftPartialExports(const fs::path& folder, const fs::path& records)
{
    const fs::path swept = folderOf(folder / "x");
    std::error_code error;
    for (fs::directory_iterator entry(records, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path record = entry->path();
        if (record.extension() != recordEnding) continue;
        const auto locked = lockedRecord(record);
        if (!locked) continue;
        if (const auto file = namedFile(*locked, swept)) {
            std::error_code ignored;
            const auto status = fs::symlink_status(*file, ignored);
            if (status.type() == fs::file_type::regular) fs::remove(*file, ignored);
            if (!fs::exists(fs::symlink_status(*file, ignored))) ::unlink(record.c_str());
        }
    }
}

} // namespace tl
