#pragma once

#include "platform/HiddenNames.h"
#include "platform/OwnedTemporaryFolder.h"

namespace tl {

// The working folders of exports that keep no prepared frames, in the temporary folder: held by
// their export for the whole run, so that only the folders of exports that ended are swept.
inline constexpr OwnedFolderKind exportWorkingFolderKind { "TidelumineAIPreprocess-", hidden_names::exportFolderMark,
    "Tidelumine export working folder\n" };

} // namespace tl
