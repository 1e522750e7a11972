#pragma once

#include "app/package/ProjectPackageReplacement.h"
#include "app/package/ReplacementCalls.h"
#include "app/package/ReplacementJournal.h"
#include "platform/FileLock.h"

#include <filesystem>
#include <optional>

namespace tl::package_detail {

// Replaces `package`, whose write lock `oldLock` holds, by the build `work` where no swap is to be
// had: notes both in a journal, moves the old package aside, the build into its place and the old
// one away; a failed move puts it back.
BuildMove replaceThroughAside(const std::filesystem::path& work, const std::filesystem::path& package,
    std::optional<ExclusiveFileLock>& oldLock, const ReplacementCalls& fileSystem);

// Once the target holds a whole package again: the aside goes, and the journal with it.
void discardAside(const Journal& journal, const ReplacementCalls& fileSystem);

// What earlier versions left beside a package they replaced: an aside holding at most its lock.
bool isEmptiedAside(const std::filesystem::directory_entry& entry);

} // namespace tl::package_detail
