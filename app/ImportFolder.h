#pragma once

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
// from a dynamic HEIC until they are saved elsewhere; removed with the object. A marker inside,
// locked for as long as the object lives, is the record that the folder is this program's and
// that its owner still runs: the lock goes with the owner however it ends.
class ImportFolder {
public:
    static Result<std::unique_ptr<ImportFolder>, ImportFolderError> make();
    ~ImportFolder();
    ImportFolder(const ImportFolder&) = delete;
    ImportFolder& operator=(const ImportFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    ImportFolder(std::filesystem::path path, int marker);

    std::filesystem::path path_;
    int marker_;
};

// Removes the import folders of runs of this program that have ended (killed, or stopped before
// they could remove them): only folders of this user holding a marker this program wrote that no
// running instance holds. Folders without one are never touched, whatever their name and age.
void removeAbandonedImportFolders();

} // namespace tl
