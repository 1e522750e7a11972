#pragma once

#include "app/package/ReplacementCalls.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tl::package_detail {

// One replacement without a swap, noted before its first rename: the target, the finished build
// that takes its name, and where the old package waits meanwhile; all in one folder. Each package
// is known by its record's hash: a record that differs is a package saved since, not one of these.
struct Journal {
    std::filesystem::path file;
    std::filesystem::path target;
    std::filesystem::path build;
    std::filesystem::path aside;
    std::string oldRecord;
    std::string newRecord;
};

// The journal of replacing `package` by the build `work`, under a new name beside them, with a new
// name for the aside.
Journal journalFor(const std::filesystem::path& work, const std::filesystem::path& package);

// The hash of the record `package` holds; empty when it holds none it can read. Not the folder's
// inode: FAT and exFAT, where journals are written, give a folder another one after a remount.
std::string recordHashOf(const std::filesystem::path& package);

// Writes `journal` and flushes its folder.
std::error_code writeJournal(const Journal& journal, const ReplacementCalls& fileSystem);

struct FoundJournals {
    std::vector<Journal> ours;
    // Files under a journal's name that this program did not write as they are.
    std::vector<std::filesystem::path> foreign;
};

// The journals in `folder`: those this program wrote, naming a package, a build for it and an
// aside, all of our own names, and everything else under a journal's name.
FoundJournals journalsIn(const std::filesystem::path& folder);

} // namespace tl::package_detail
