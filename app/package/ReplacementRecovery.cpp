#include "app/package/ReplacementRecovery.h"

#include "app/package/PackageAside.h"
#include "app/package/ProjectPackage.h"
#include "app/package/ProjectPackageErrors.h"
#include "app/package/ReplacementJournal.h"
#include "platform/FileLock.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace tl {
namespace {

using package_detail::discardAside;
using package_detail::isThere;
using package_detail::Journal;
using package_detail::journalsIn;
using package_detail::recordHashOf;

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
    const ExclusiveFileLock writer(holder / hidden_names::packageWriteLock);
    if (!writer.held()) return;

    if (isThere(journal.build)) {
        // The journal is written once the build is whole, so it is the newest whole package.
        if (isThere(journal.target)) {
            const ExclusiveFileLock old(journal.target / hidden_names::packageWriteLock);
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
    discardAside(journal, fileSystem);
}

} // namespace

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
        if (isStaleTemporary(*entry) || package_detail::isEmptiedAside(*entry)) stale.push_back(entry->path());
    }
    for (const auto& build : stale) {
        const ExclusiveFileLock lock(build / hidden_names::packageWriteLock);
        if (!lock.heldElsewhere()) removeTreeQuietly(build);
    }
}

} // namespace tl
