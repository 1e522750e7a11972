#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

namespace tl {

// The hidden file an export writes beside the wallpaper and renames onto it once it is whole.
// Before the file is made, a record naming it goes into a folder of this program's own and stays
// locked while the run lives. An export killed halfway leaves its record unlocked: the next export
// into the same folder removes the file that record names and the record, and nothing a record of
// this program does not name.
class PartialExportFile {
public:
    // Removes what killed exports left in the folder of `target`, then names a new hidden file
    // beside `target` and records it in `records`. Where no record can be kept the file is still
    // named; only a killed run then leaves it behind.
    static PartialExportFile beside(const std::filesystem::path& target, const std::filesystem::path& records);
    static PartialExportFile beside(const std::filesystem::path& target);

    PartialExportFile(PartialExportFile&& other) noexcept;
    PartialExportFile& operator=(PartialExportFile&&) = delete;
    // Removes the file, unless it was moved onto its target, and then its record.
    ~PartialExportFile();

    const std::filesystem::path& path() const { return path_; }
    // Renames the file onto `target`, which must be in the same folder.
    std::error_code moveOnto(const std::filesystem::path& target);

private:
    PartialExportFile(std::filesystem::path path, std::filesystem::path record, int lock);

    std::filesystem::path path_;
    std::filesystem::path record_;
    int lock_ = -1;
    bool moved_ = false;
};

// Where the records are kept: a folder of this program's own in the user's data folder.
std::optional<std::filesystem::path> partialExportRecords();

// Removes the hidden files that exports killed before their end left in `folder`: only those an
// unlocked record in `records` names, and their records.
void removeLeftPartialExports(const std::filesystem::path& folder, const std::filesystem::path& records);

} // namespace tl
