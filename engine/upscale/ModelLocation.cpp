/*
 * Lists where the upscale model file may live: first relative to the running executable's
 * installed share folder, then under the build tree's data folder when one exists.
 * findUpscaleModel returns the first candidate that is a regular file.
 */
#include "engine/upscale/ModelLocation.h"

#include "platform/BuildTreeData.h"

namespace tl {

std::vector<std::filesystem::path> upscaleModelCandidates()
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    // On failure, such as a system without /proc, the executable-relative candidate is simply left
    // out.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        candidates.push_back(
            executable.parent_path() / ".." / "share" / "tidelumine" / "models" / upscaleModelFileName);
    }
    if (const auto folder = buildTreeDataFolder()) candidates.push_back(*folder / "models" / upscaleModelFileName);
    return candidates;
}

std::optional<std::filesystem::path> findUpscaleModel()
{
    for (const auto& candidate : upscaleModelCandidates()) {
        std::error_code error;
        // The error_code overload keeps a missing or unreadable path from throwing.
        // lexically_normal folds the ".." segments out of the returned path.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal();
    }
    return std::nullopt;
}

} // namespace tl
