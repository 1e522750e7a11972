#include "app/package/ProjectPackageReplacement.h"

#include "app/package/PackageFileNames.h"
#include "app/package/PackageOpenLock.h"
#include "app/package/ProjectPackageErrors.h"
#include "platform/FileLock.h"
#include "platform/FileReplacement.h"
#include "platform/Log.h"
#include "platform/OwnFile.h"
#include "platform/Text.h"
#include "platform/Uuid.h"

#include <array>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace tl {
namespace {

using package_detail::fileError;
using package_detail::openElsewhere;
using package_detail::savingElsewhere;

constexpr std::string_view leftoverPrefix = ".tidelumine-";
constexpr std::string_view journalMark = ".replacing";
constexpr std::string_view asideMark = ".replaced";
constexpr std::string_view buildMark = ".tmp";
// First line of every journal; anything else found under a journal's name is not ours. Journals
// of the first format name no records, so what they would move cannot be told from a later save.
constexpr std::string_view journalFormat = "Tidelumine replacement journal 2\n";
constexpr std::size_t hashLength = 16;
// Sixteen hexadecimal digits and a line end.
constexpr std::size_t checksumLength = hashLength + 1;
// The format line, three file names of at most 255 bytes each and two record hashes, with their
// ends, and the checksum.
constexpr std::size_t largestJournal = 1024;
constexpr std::size_t uuidLength = 36;

// One replacement without a swap, noted before its first rename: the target, the finished build
// that takes its name, and where the old package waits meanwhile; all in one folder. Each package
// is known by its record's hash: a record that differs is a package saved since, not one of these.
struct Journal {
    fs::path file;
    fs::path target;
    fs::path build;
    fs::path aside;
    std::string oldRecord;
    std::string newRecord;
};

std::error_code errorNumber(int error)
{
    return { error, std::generic_category() };
}

bool isThere(const fs::path& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

bool cannotRenameThisWay(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// ".tidelumine-" UUID `mark`: a name only this program gives.
bool hasLeftoverName(const fs::path& path, std::string_view mark)
{
    const std::string name = path.filename().string();
    return name.size() == leftoverPrefix.size() + uuidLength + mark.size() && name.starts_with(leftoverPrefix)
        && name.ends_with(mark) && Uuid::parse(std::string_view(name).substr(leftoverPrefix.size(), uuidLength));
}

fs::path leftoverBeside(const fs::path& package, std::string_view mark)
{
    return package.parent_path() / (std::string(leftoverPrefix) + Uuid::random().text() + std::string(mark));
}

bool isPackageName(const fs::path& name)
{
    const auto extension = name.extension();
    return isPlainFileName(name.string()) && !name.string().starts_with('.')
        && (extension == ".vorrind" || extension == ".tidelumine");
}

// A build for `target` as `temporaryPathBeside` names it.
bool isBuildNameFor(const fs::path& build, const fs::path& target)
{
    const std::string name = build.filename().string();
    const std::string ending = target.extension().string();
    return name.ends_with(ending) && hasLeftoverName(name.substr(0, name.size() - ending.size()), buildMark);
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

// The hash of the record `package` holds; empty when it holds none it can read. Not the folder's
// inode: FAT and exFAT, where journals are written, give a folder another one after a remount.
std::string recordHashOf(const fs::path& package)
{
    const auto record = package_detail::readRecordText(package / projectRecordName);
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
    if (!hasLeftoverName(file, journalMark)) return std::nullopt;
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
        || !hasLeftoverName(journal.aside, asideMark))
        return std::nullopt;
    return journal;
}

struct FoundJournals {
    std::vector<Journal> ours;
    // Files under a journal's name that this program did not write as they are.
    std::vector<fs::path> foreign;
};

FoundJournals journalsIn(const fs::path& folder)
{
    FoundJournals found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!name.starts_with(leftoverPrefix) || !name.ends_with(journalMark)) continue;
        if (auto journal = readJournal(entry->path())) {
            found.ours.push_back(std::move(*journal));
        } else {
            found.foreign.push_back(entry->path());
        }
    }
    return found;
}

// Each of the three that is there is a real folder holding a record: anything else was put there
// by someone else, and nothing of it is moved or removed.
bool namesOnlyPackages(const Journal& journal)
{
    return std::ranges::all_of(std::array { &journal.target, &journal.build, &journal.aside },
        [](const fs::path* path) { return !isThere(*path) || isPackageFolder(*path); });
}

void logLeftAlone(const fs::path& journal)
{
    log("Left alone a replacement journal that does not describe one of this program's saves: "
        + escapedForDisplay(journal.string()));
}

// Each of the three that is there is what the journal expects: the build the new package, the
// aside the old one, the target either. Another record means a package saved or put there since.
bool holdsWhatWasJournaled(const Journal& journal)
{
    const auto holds = [](const fs::path& path, std::initializer_list<const std::string*> expected) {
        if (!isThere(path)) return true;
        const std::string found = recordHashOf(path);
        return std::ranges::any_of(expected, [&](const std::string* hash) { return *hash == found; });
    };
    return holds(journal.target, { &journal.oldRecord, &journal.newRecord })
        && holds(journal.build, { &journal.newRecord }) && holds(journal.aside, { &journal.oldRecord });
}

// The target holds a whole package again: the old one goes, first renamed to a build's name so
// that a kill while it is removed leaves what the sweep of stale builds clears, not a package.
void finish(const Journal& journal, const ReplacementCalls& fileSystem)
{
    const fs::path doomed = temporaryPathBeside(journal.target);
    const bool asideThere = isThere(journal.aside);
    if (asideThere && fileSystem.rename(journal.aside, doomed, 0) != 0) return;
    removeFileQuietly(journal.file);
    static_cast<void>(fileSystem.sync(journal.file.parent_path()));
    if (asideThere) removeTreeQuietly(doomed);
}

void recover(const Journal& journal, const ReplacementCalls& fileSystem)
{
    if (!namesOnlyPackages(journal)) {
        logLeftAlone(journal.file);
        return;
    }
    if (!holdsWhatWasJournaled(journal)) {
        log("Left alone a replacement journal whose packages are no longer the ones it replaced, so that "
            "neither is lost: "
            + escapedForDisplay(journal.file.string()));
        return;
    }
    // The build's lock file goes with it to the target's name and stays held by a writer still at
    // work; the old package's lock is the last sign when neither is there.
    fs::path holder = journal.aside;
    if (isThere(journal.build)) {
        holder = journal.build;
    } else if (isThere(journal.target)) {
        holder = journal.target;
    } else if (!isThere(journal.aside)) {
        removeFileQuietly(journal.file);
        return;
    }
    const ExclusiveFileLock writer(holder / packageLockName);
    if (!writer.held()) return;

    if (isThere(journal.build)) {
        // The journal is written once the build is whole, so it is the newest whole package.
        if (isThere(journal.target)) {
            const ExclusiveFileLock old(journal.target / packageLockName);
            // Never onto an aside that is there: it may be the only copy of the old package.
            if (!old.held() || isThere(journal.aside) || fileSystem.rename(journal.target, journal.aside, 0) != 0)
                return;
        }
        if (fileSystem.rename(journal.build, journal.target, 0) != 0) {
            fileSystem.rename(journal.aside, journal.target, 0);
            return;
        }
    } else if (!isThere(journal.target) && fileSystem.rename(journal.aside, journal.target, 0) != 0) {
        return;
    }
    finish(journal, fileSystem);
}

// What earlier versions left beside a package they replaced: an aside holding at most its lock.
bool isEmptiedAside(const fs::directory_entry& entry)
{
    if (!hasLeftoverName(entry.path(), asideMark)) return false;
    std::error_code error;
    for (fs::directory_iterator inside(entry.path(), error), end; !error && inside != end; inside.increment(error)) {
        if (inside->path().filename() != packageLockName) return false;
    }
    return !error;
}

BuildMove replaceWithoutSwap(const fs::path& work, const fs::path& package, std::optional<ExclusiveFileLock>& oldLock,
    const ReplacementCalls& fileSystem)
{
    const Journal journal { leftoverBeside(package, journalMark), package, work, leftoverBeside(package, asideMark),
        recordHashOf(package), recordHashOf(work) };
    if (const auto error = writeJournal(journal, fileSystem)) {
        removeFileQuietly(journal.file);
        return { fileError(package, error) };
    }
    if (const int error = fileSystem.rename(package, journal.aside, 0)) {
        removeFileQuietly(journal.file);
        return { fileError(package, errorNumber(error)) };
    }
    if (fileSystem.betweenRenames) fileSystem.betweenRenames();
    if (const int error = fileSystem.rename(work, package, 0)) {
        // Put back; when even that fails, the old package stays aside and the build beside it,
        // both named by the journal, for the next save or open there to settle.
        if (fileSystem.rename(journal.aside, package, 0) != 0) return { fileError(package, errorNumber(error)), true };
        removeFileQuietly(journal.file);
        return { fileError(package, errorNumber(error)) };
    }
    static_cast<void>(fileSystem.sync(package.parent_path()));
    oldLock.reset();
    finish(journal, fileSystem);
    return {};
}

// Replaces `package`, whose write lock `oldLock` holds, by the build `work`; after a swap the old
// package is at `work`, for the caller to remove.
BuildMove replaceHeld(const fs::path& work, const fs::path& package, std::optional<ExclusiveFileLock>& oldLock,
    bool& swapped, const ReplacementCalls& fileSystem)
{
    // A swap is one step: a kill leaves either package at the target's name.
    const int error = fileSystem.rename(work, package, RENAME_EXCHANGE);
    if (error == 0) {
        swapped = true;
        return {};
    }
    if (!cannotRenameThisWay(error)) return { fileError(package, errorNumber(error)) };
    return replaceWithoutSwap(work, package, oldLock, fileSystem);
}

} // namespace

int renameWithFlags(const fs::path& from, const fs::path& to, unsigned flags)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : errno;
}

const ReplacementCalls& systemReplacementCalls()
{
    static const ReplacementCalls calls;
    return calls;
}

bool isPackageFolder(const fs::path& folder)
{
    std::error_code error;
    return fs::is_directory(fs::symlink_status(folder, error))
        && fs::is_regular_file(fs::symlink_status(folder / projectRecordName, error));
}

BuildMove moveBuildIntoPlace(
    const fs::path& work, const fs::path& package, const ReplacementCalls& fileSystem, PackageOpenLock* ownHold)
{
    int error = fileSystem.rename(work, package, RENAME_NOREPLACE);
    if (error == 0) return {};
    if (cannotRenameThisWay(error)) {
        if (!isThere(package)) {
            error = fileSystem.rename(work, package, 0);
            if (error == 0) return {};
            return { fileError(package, errorNumber(error)) };
        }
    } else if (error != EEXIST && error != ENOTEMPTY) {
        return { fileError(package, errorNumber(error)) };
    }

    std::optional<ExclusiveFileLock> oldLock(std::in_place, package / packageLockName);
    if (oldLock->heldElsewhere()) return { savingElsewhere(package) };
    BuildMove moved { openElsewhere(package) };
    bool swapped = false;
    {
        // Held alone while it is replaced, so no window opens it meanwhile. A folder that cannot
        // take the hold's file cannot be replaced either, and the renames say why.
        std::optional<PackageOpenLock> fresh;
        PackageOpenLock& hold = ownHold ? *ownHold : fresh.emplace(package);
        if (hold.planted()) {
            // No one could tell whether a window has the package open.
            moved = { PackageError { hold.planted()->text } };
        } else if (!hold.held()) {
            moved = replaceHeld(work, package, oldLock, swapped, fileSystem);
        } else {
            hold.whileAlone([&] { moved = replaceHeld(work, package, oldLock, swapped, fileSystem); });
        }
    }
    // Released first: a file system that keeps removed open files (FUSE) could not empty the folder.
    oldLock.reset();
    if (swapped) removeTreeQuietly(work);
    return moved;
}

void recoverInterruptedReplacements(const fs::path& folder, const ReplacementCalls& fileSystem)
{
    const auto found = journalsIn(folder);
    for (const auto& journal : found.ours)
        recover(journal, fileSystem);
    for (const auto& foreign : found.foreign)
        logLeftAlone(foreign);
}

void removeStalePackageBuilds(const fs::path& folder)
{
    // A replacement that could not be completed yet keeps its packages.
    std::set<fs::path> awaited;
    for (const auto& journal : journalsIn(folder).ours) {
        awaited.insert(journal.build);
        awaited.insert(journal.aside);
    }
    std::vector<fs::path> stale;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        if (entry->is_symlink(ignored) || !entry->is_directory(ignored) || awaited.contains(entry->path())) continue;
        if (isStaleTemporary(*entry) || isEmptiedAside(*entry)) stale.push_back(entry->path());
    }
    for (const auto& build : stale) {
        const ExclusiveFileLock lock(build / packageLockName);
        if (!lock.heldElsewhere()) removeTreeQuietly(build);
    }
}

} // namespace tl
