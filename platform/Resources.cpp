/*
 * Searches folders in order for a regular file of the given name; the program's own list is built
 * once, on first use.
 */
#include "platform/Resources.h"

#include "platform/BuildTreeData.h"

#include <system_error>

namespace tl {

std::optional<std::filesystem::path> FolderResources::find(std::string_view fileName) const
{
    for (const auto& folder : folders_) {
        auto candidate = folder / fileName;
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

const Resources& programResources()
{
    // For an executable at /usr/bin/x, two parents up gives /usr, so /usr/share/tidelumine is
    // searched. When the link cannot be read, only the build tree folder, if any, is searched.
    static const FolderResources resources = [] {
        std::vector<std::filesystem::path> folders;
        std::error_code error;
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) folders.push_back(executable.parent_path().parent_path() / "share" / "tidelumine");
        if (auto folder = buildTreeDataFolder()) folders.push_back(std::move(*folder));
        return FolderResources(std::move(folders));
    }();
    return resources;
}

} // namespace tl
