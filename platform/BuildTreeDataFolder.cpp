/*
 * Names the build tree's data folder, fixed at build time by TIDELUMINE_BUILD_RESOURCE_DIR.
 */
#include "platform/BuildTreeData.h"

namespace tl {

std::optional<std::filesystem::path> buildTreeDataFolder()
{
    return std::filesystem::path(TIDELUMINE_BUILD_RESOURCE_DIR);
}

} // namespace tl
