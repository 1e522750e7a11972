/*
 * Finds the upscaler's worker program. It builds candidate paths, one beside the running
 * executable and one under the build tree's data folder when there is one, and picks the first
 * that is a regular file. It falls back to the first candidate, or the bare file name, so callers
 * always get a path to report.
 */
#include "engine/upscale/UpscaleWorkerProgram.h"

#include "platform/BuildTreeData.h"

#include <vector>

namespace tl {
namespace {

std::vector<std::filesystem::path> upscaleWorkerCandidates()
{
    std::vector<std::filesystem::path> candidates;
    std::error_code error;
    // The running program's own path comes from the /proc link; when it cannot be read, this
    // candidate is simply left out.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) candidates.push_back(executable.parent_path() / TIDELUMINE_WORKER_FROM_BINDIR / upscaleWorkerFileName);
    if (const auto folder = buildTreeDataFolder())
        candidates.push_back(*folder / TIDELUMINE_WORKER_FROM_DATADIR / upscaleWorkerFileName);
    return candidates;
}

} // namespace

std::filesystem::path findUpscaleWorker()
{
    const auto candidates = upscaleWorkerCandidates();
    for (const auto& candidate : candidates) {
        std::error_code error;
        // A check that fails with an error counts as "not a file" and moves on to the next
        // candidate.
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal();
    }
    // lexically_normal folds the ".." steps of the relative folder macros, so an error message
    // shows a plain path.
    return candidates.empty() ? std::filesystem::path(upscaleWorkerFileName) : candidates.front().lexically_normal();
}

} // namespace tl
