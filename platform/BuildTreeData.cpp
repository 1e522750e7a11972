#include "platform/BuildTreeData.h"

namespace tl {

// Weak, so the definition in tl_build_tree_data takes its place in the programs that link it.
[[gnu::weak]] std::optional<std::filesystem::path> buildTreeDataFolder()
{
    return std::nullopt;
}

} // namespace tl
