#include "app/package/ProjectPackageReplacement.h"

#include "app/package/PackageAside.h"
#include "app/package/PackageOpenLock.h"
#include "app/package/ProjectPackageErrors.h"
#include "platform/FileLock.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenNames.h"

#include <cerrno>
#include <cstdio>
#include <optional>

namespace fs = std::filesystem;

namespace tl {
namespace {

using package_detail::fileError;
using package_detail::isThere;
using package_detail::openElsewhere;
using package_detail::savingElsewhere;

bool cannotRenameThisWay(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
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
    if (!cannotRenameThisWay(error)) return { fileError(package, error) };
    return package_detail::replaceThroughAside(work, package, oldLock, fileSystem);
}

} // namespace

BuildMove moveBuildIntoPlace(
    const fs::path& work, const fs::path& package, const ReplacementCalls& fileSystem, PackageOpenLock* ownHold)
{
    int error = fileSystem.rename(work, package, RENAME_NOREPLACE);
    if (error == 0) return {};
    if (cannotRenameThisWay(error)) {
        if (!isThere(package)) {
            error = fileSystem.rename(work, package, 0);
            if (error == 0) return {};
            return { fileError(package, error) };
        }
    } else if (error != EEXIST && error != ENOTEMPTY) {
        return { fileError(package, error) };
    }

    std::optional<ExclusiveFileLock> oldLock(std::in_place, package / hidden_names::packageWriteLock);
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

} // namespace tl
