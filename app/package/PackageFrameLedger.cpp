#include "app/package/PackageFrameLedger.h"

#include "app/package/PackageFileNames.h"
#include "app/package/PackageOpenLock.h"
#include "app/package/ProjectPackage.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"
#include "platform/Log.h"
#include "platform/OwnFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace tl {
namespace {

// What only this program's write gave a frame file: a file made again under the same inode, copied
// over, edited or touched since differs in its size or its change time.
struct WrittenFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t changedSeconds = 0;
    long changedNanoseconds = 0;

    friend bool operator==(const WrittenFile&, const WrittenFile&) = default;
};

WrittenFile writtenFile(const struct stat& status)
{
    return { status.st_dev, status.st_ino, status.st_size, status.st_ctim.tv_sec, status.st_ctim.tv_nsec };
}

// Name to file, one "device inode size seconds nanoseconds name" a line after the format line;
// names holding a line break are never noted. A list of an earlier format names nothing.
using Ledger = std::map<std::string, WrittenFile>;

constexpr std::string_view ledgerFormat = "Tidelumine frame ledger 2\n";
// Far more lines than the longest timeline needs.
constexpr std::size_t largestLedger = 16 * 1024 * 1024;

template <class Number> bool readNumber(std::string_view& line, Number& number)
{
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || end == line.data() + line.size() || *end != ' ') return false;
    line.remove_prefix(static_cast<std::size_t>(end - line.data()) + 1);
    return true;
}

std::optional<std::pair<std::string, WrittenFile>> ledgerLine(std::string_view line)
{
    WrittenFile file;
    if (!readNumber(line, file.device) || !readNumber(line, file.inode) || !readNumber(line, file.size)
        || !readNumber(line, file.changedSeconds) || !readNumber(line, file.changedNanoseconds))
        return std::nullopt;
    // The list is a file in a folder anyone may have made: a name leading out of "images" is
    // none this program wrote.
    if (!isPlainFileName(line)) return std::nullopt;
    return std::pair { std::string(line), file };
}

// None when something other than a list of ours lies under its name; nothing is removed then.
std::optional<Ledger> readLedger(const fs::path& package)
{
    const auto text = readOwnFile(package / hidden_names::packageFrameLedger, largestLedger);
    if (!text) {
        if (text.error().kind == OwnFileError::Kind::missing) return Ledger {};
        log("The frame list was not read, so no frame file is removed: " + text.error().text);
        return std::nullopt;
    }
    Ledger ledger;
    std::string_view rest = text.value();
    if (!rest.starts_with(ledgerFormat)) return ledger;
    rest.remove_prefix(ledgerFormat.size());
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        if (auto entry = ledgerLine(rest.substr(0, end))) ledger.insert(std::move(*entry));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return ledger;
}

void writeLedger(const fs::path& package, const Ledger& ledger)
{
    std::ostringstream out;
    out << ledgerFormat;
    for (const auto& [name, file] : ledger)
        out << file.device << ' ' << file.inode << ' ' << file.size << ' ' << file.changedSeconds << ' '
            << file.changedNanoseconds << ' ' << name << '\n';
    static_cast<void>(replaceFileWithBytes(package / hidden_names::packageFrameLedger, out.str()));
}

std::optional<struct stat> linkStatus(const fs::path& path)
{
    struct stat status { };
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

bool sameFile(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool untouchedForAWhile(const struct stat& status)
{
    const auto modified = std::chrono::system_clock::from_time_t(status.st_mtim.tv_sec);
    return std::chrono::system_clock::now() - modified >= staleTemporaryAge;
}

void sweep(const fs::path& package, const std::set<std::string>& kept)
{
    const fs::path images = package / packageImagesFolderName;
    std::vector<struct stat> keptFiles;
    for (const auto& name : kept) {
        if (const auto status = linkStatus(images / name)) keptFiles.push_back(*status);
    }
    auto read = readLedger(package);
    if (!read) return;
    Ledger& ledger = *read;
    const std::size_t noted = ledger.size();
    for (auto entry = ledger.begin(); entry != ledger.end();) {
        const auto& [name, written] = *entry;
        const auto status = linkStatus(images / name);
        // Gone, or no longer the file written: nothing of ours to remove any more.
        if (!status || !S_ISREG(status->st_mode) || writtenFile(*status) != written) {
            entry = ledger.erase(entry);
            continue;
        }
        const bool needed = kept.contains(name)
            || std::any_of(
                keptFiles.begin(), keptFiles.end(), [&](const auto& file) { return sameFile(file, *status); });
        if (needed || !untouchedForAWhile(*status)) {
            ++entry;
            continue;
        }
        removeFileQuietly(images / name);
        entry = ledger.erase(entry);
    }
    if (ledger.size() != noted) writeLedger(package, ledger);
}

} // namespace

void addToFrameLedger(const fs::path& package, const std::vector<std::string>& written)
{
    // A list that cannot be read is replaced: its files are kept for good, as unlisted ones are.
    Ledger ledger = readLedger(package).value_or(Ledger {});
    const fs::path images = package / packageImagesFolderName;
    for (const auto& name : written) {
        if (name.find('\n') != std::string::npos) continue;
        if (const auto status = linkStatus(images / name); status && S_ISREG(status->st_mode))
            ledger[name] = writtenFile(*status);
    }
    writeLedger(package, ledger);
}

void removeUnneededFrameFiles(const fs::path& package, const std::set<std::string>& kept, PackageOpenLock* ownLock)
{
    std::optional<PackageOpenLock> fresh;
    if (!ownLock) ownLock = &fresh.emplace(package);
    ownLock->whileAlone([&] { sweep(package, kept); });
}

} // namespace tl
