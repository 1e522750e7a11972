#pragma once

#include "app/package/ProjectPackage.h"
#include "app/package/ReplacementCalls.h"
#include "platform/Result.h"

#include <filesystem>

namespace tl {

class PackageOpenLock;

// How moving a build into place ended. After a failure the build is the caller's to remove,
// unless it waits beside the old package for the next save or open there to finish the move.
struct BuildMove {
    Result<void, PackageError> result;
    bool buildAwaitsRecovery = false;
};

// Renames the finished build `work` to `package`. A package already there is swapped out in one
// step and removed; a file system without that swap (exFAT, many USB disks) moves it aside first,
// after noting both moves in a journal beside them, so a writer killed or failing between the two
// renames leaves what `recoverInterruptedReplacements` completes. Nothing is left beside a
// package that was replaced. A package another window has open is left as it is; `ownHold` is this
// instance's hold on `package`, when it has it open.
BuildMove moveBuildIntoPlace(const std::filesystem::path& work, const std::filesystem::path& package,
    const ReplacementCalls& fileSystem, PackageOpenLock* ownHold = nullptr);

} // namespace tl
