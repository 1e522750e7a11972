/*
 * Builds the environment list for the upscaler's worker from a null-terminated array of
 * "NAME=value" entries. It copies every entry except an OMP_WAIT_POLICY or OMP_NUM_THREADS entry
 * with nothing after the '='. It then appends a passive wait policy and a thread count of
 * `processors` for whichever of the two the entries did not set to a non-empty value.
 */
#include "engine/upscale/UpscaleWorkerEnvironment.h"

#include <string_view>

namespace tl {
namespace {

// Both prefixes include the '=' so that a longer variable name that merely begins with the same
// letters is not mistaken for them.
constexpr std::string_view waitPolicy = "OMP_WAIT_POLICY=";
constexpr std::string_view threadCount = "OMP_NUM_THREADS=";

} // namespace

std::vector<std::string> upscaleWorkerEnvironment(const char* const* environment, int processors)
{
    std::vector<std::string> result;
    bool waitGiven = false, threadsGiven = false;
    // A null `environment` yields only the two appended defaults; the loop stops at the first null
    // entry.
    for (auto entry = environment; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        // Each matching entry overwrites its flag, so a later empty entry for the same name undoes
        // an earlier non-empty one.
        for (const auto& [name, given] : { std::pair { waitPolicy, &waitGiven }, { threadCount, &threadsGiven } }) {
            if (!text.starts_with(name)) continue;
            *given = text.size() > name.size();
        }
        const bool emptySetting = text == waitPolicy || text == threadCount;
        if (!emptySetting) result.emplace_back(text);
    }
    if (!waitGiven) result.push_back(std::string(waitPolicy) + "passive");
    // With no OpenMP variables and `processors` 4, the list ends "OMP_WAIT_POLICY=passive",
    // "OMP_NUM_THREADS=4".
    if (!threadsGiven) result.push_back(std::string(threadCount) + std::to_string(processors));
    return result;
}

} // namespace tl
