#pragma once

#include "platform/OwnedTemporaryFolder.h"
#include "platform/Result.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tl {

// Why no folder for imported frames could be made: the temporary folder named and the cause.
struct ImportFolderError {
    std::string message;
};

// A folder of this program's own in the temporary folder ($TMPDIR, else /tmp) for the frames read
// from a dynamic HEIC until they are saved elsewhere; removed with the object, and marked as this
// program's and in use for as long as it lives (OwnedTemporaryFolder).
class ImportFolder {
public:
    static Result<std::unique_ptr<ImportFolder>, ImportFolderError> make();
    ImportFolder(const ImportFolder&) = delete;
    ImportFolder& operator=(const ImportFolder&) = delete;

    const std::filesystem::path& path() const { return folder_.path(); }

private:
    explicit ImportFolder(OwnedTemporaryFolder folder);

    OwnedTemporaryFolder folder_;
};

// Removes the import folders of runs of this program that have ended (killed, or stopped before
// they could remove them): only folders of this user holding a marker this program wrote that no
// running instance holds. Folders without one are never touched, whatever their name and age.
void removeAbandonedImportFolders();

} // namespace tl
