#include "app/package/PackageAside.h"

#include "app/package/ProjectPackage.h"
#include "app/package/ProjectPackageErrors.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"

namespace fs = std::filesystem;

namespace tl::package_detail {

BuildMove replaceThroughAside(const fs::path& work, const fs::path& package, std::optional<ExclusiveFileLock>& oldLock,
    const ReplacementCalls& fileSystem)
{
    const Journal journal = journalFor(work, package);
    if (const auto error = writeJournal(journal, fileSystem)) {
        removeFileQuietly(journal.file);
        return { fileError(package, error) };
    }
    if (const int error = fileSystem.rename(package, journal.aside, 0)) {
        removeFileQuietly(journal.file);
        return { fileError(package, error) };
    }
    if (fileSystem.betweenRenames) fileSystem.betweenRenames();
    if (const int error = fileSystem.rename(work, package, 0)) {
        // Put back; when even that fails, the old package stays aside and the build beside it,
        // both named by the journal, for the next save or open there to settle.
        if (fileSystem.rename(journal.aside, package, 0) != 0) return { fileError(package, error), true };
        removeFileQuietly(journal.file);
        return { fileError(package, error) };
    }
    static_cast<void>(fileSystem.sync(package.parent_path()));
    oldLock.reset();
    discardAside(journal, fileSystem);
    return {};
}

// The old package is first renamed to a build's name, so that a kill while it is removed leaves
// what the sweep of stale builds clears, not a package.
void discardAside(const Journal& journal, const ReplacementCalls& fileSystem)
{
    const fs::path doomed = temporaryPathBeside(journal.target);
    const bool asideThere = isThere(journal.aside);
    if (asideThere && fileSystem.rename(journal.aside, doomed, 0) != 0) return;
    removeFileQuietly(journal.file);
    static_cast<void>(fileSystem.sync(journal.file.parent_path()));
    if (asideThere) removeTreeQuietly(doomed);
}

bool isEmptiedAside(const fs::directory_entry& entry)
{
    if (!isHiddenName(entry.path().filename().string(), hidden_names::replacedAside)) return false;
    std::error_code error;
    for (fs::directory_iterator inside(entry.path(), error), end; !error && inside != end; inside.increment(error)) {
        if (inside->path().filename() != hidden_names::packageWriteLock) return false;
    }
    return !error;
}

} // namespace tl::package_detail
