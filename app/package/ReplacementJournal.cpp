#include "app/package/ReplacementJournal.h"

#include "app/package/PackageFileNames.h"
#include "app/package/PackageLocation.h"
#include "app/package/ProjectPackage.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"
#include "platform/OwnFile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>

namespace fs = std::filesystem;

namespace tl::package_detail {
namespace {

// First line of every journal; anything else found under a journal's name is not ours. Journals
// of the first format name no records, so what they would move cannot be told from a later save.
constexpr std::string_view journalFormat = "Tidelumine replacement journal 2\n";
constexpr std::size_t hashLength = 16;
// Sixteen hexadecimal digits and a line end.
constexpr std::size_t checksumLength = hashLength + 1;
// The format line, three file names of at most 255 bytes each and two record hashes, with their
// ends, and the checksum.
constexpr std::size_t largestJournal = 1024;

bool hasHiddenName(const fs::path& path, std::string_view suffix)
{
    return isHiddenName(path.filename().string(), suffix);
}

fs::path hiddenPathBeside(const fs::path& package, std::string_view suffix)
{
    return package.parent_path() / newHiddenName(suffix);
}

bool isPackageName(const fs::path& name)
{
    return isPlainFileName(name.string()) && !name.string().starts_with('.') && hasPackageExtension(name);
}

// A build for `target` as `temporaryPathBeside` names it.
bool isBuildNameFor(const fs::path& build, const fs::path& target)
{
    const std::string name = build.filename().string();
    const std::string ending = target.extension().string();
    return name.ends_with(ending)
        && isHiddenName(std::string_view(name).substr(0, name.size() - ending.size()), hidden_names::temporary);
}

// FNV-1a: enough to tell a journal we wrote whole from a cut or hand-made one, and one record from another.
std::string hashOf(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    char digits[hashLength + 1];
    std::snprintf(digits, sizeof digits, "%016" PRIx64, hash);
    return digits;
}

std::string checksumOf(std::string_view bytes)
{
    return hashOf(bytes) + '\n';
}

std::optional<std::vector<std::string>> journalNames(const fs::path& file)
{
    const auto read = readOwnFile(file, largestJournal);
    if (!read) return std::nullopt;
    const std::string& text = read.value();
    if (text.size() < journalFormat.size() + checksumLength || !text.starts_with(journalFormat)) return std::nullopt;
    const std::string body = text.substr(0, text.size() - checksumLength);
    if (checksumOf(body) != text.substr(body.size()) || !body.ends_with('\0')) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t start = journalFormat.size(); start < body.size();) {
        const std::size_t end = body.find('\0', start);
        names.push_back(body.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The journal in `file` when this program wrote it and everything it names is of the kinds a
// replacement makes: a package, a build for it and an aside, all of our own names, in one folder.
std::optional<Journal> readJournal(const fs::path& file)
{
    if (!hasHiddenName(file, hidden_names::replacementJournal)) return std::nullopt;
    const auto names = journalNames(file);
    if (!names || names->size() != 5
        || !std::ranges::all_of(
            names->begin(), names->begin() + 3, [](const auto& name) { return isPlainFileName(name); })
        || !std::ranges::all_of(names->begin() + 3, names->end(),
            [](const auto& hash) { return hash.empty() || hash.size() == hashLength; }))
        return std::nullopt;
    const fs::path folder = file.parent_path();
    Journal journal { file, folder / (*names)[0], folder / (*names)[1], folder / (*names)[2], (*names)[3],
        (*names)[4] };
    if (!isPackageName((*names)[0]) || !isBuildNameFor(journal.build, journal.target)
        || !hasHiddenName(journal.aside, hidden_names::replacedAside))
        return std::nullopt;
    return journal;
}

} // namespace

Journal journalFor(const fs::path& work, const fs::path& package)
{
    return { hiddenPathBeside(package, hidden_names::replacementJournal), package, work,
        hiddenPathBeside(package, hidden_names::replacedAside), recordHashOf(package), recordHashOf(work) };
}

std::string recordHashOf(const fs::path& package)
{
    const auto record = readRecordText(package / projectRecordName);
    return record ? hashOf(record.value()) : std::string();
}

std::error_code writeJournal(const Journal& journal, const ReplacementCalls& fileSystem)
{
    std::string text(journalFormat);
    for (const auto* path : { &journal.target, &journal.build, &journal.aside })
        text += path->filename().string() + '\0';
    text += journal.oldRecord + '\0' + journal.newRecord + '\0';
    text += checksumOf(text);
    if (const auto error = replaceFileWithBytes(journal.file, text)) return error;
    // The journal must be on disk before the renames it explains.
    return fileSystem.sync(journal.file.parent_path());
}

FoundJournals journalsIn(const fs::path& folder)
{
    FoundJournals found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(hidden_names::prefix) || !name.ends_with(hidden_names::replacementJournal)) continue;
        if (auto journal = readJournal(entry->path())) {
            found.ours.push_back(std::move(*journal));
        } else {
            found.foreign.push_back(entry->path());
        }
    }
    return found;
}

} // namespace tl::package_detail
