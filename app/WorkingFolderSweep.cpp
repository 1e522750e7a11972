/*
 * Sweeps the temporary folder once for each kind of owned working folder: import folders first,
 * then export working folders.
 */
#include "app/WorkingFolderSweep.h"

#include "app/package/ImportFolder.h"
#include "engine/preprocess/ExportWorkingFolder.h"
#include "platform/TemporaryFolder.h"

namespace tl {

void sweepAbandonedWorkingFolders()
{
    const std::filesystem::path temporary = temporaryFolder();
    for (const OwnedFolderKind& kind : { importFolderKind, exportWorkingFolderKind })
        removeAbandonedFolders(temporary, kind);
}

} // namespace tl
