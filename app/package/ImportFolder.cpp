/*
 * Creates the import folder in the system temporary folder and turns a failure into a message
 * naming that folder.
 */
#include "app/package/ImportFolder.h"

#include "platform/TemporaryFolder.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace tl {

Result<std::unique_ptr<ImportFolder>, ImportFolderError> ImportFolder::make()
{
    const fs::path temporary = temporaryFolder();
    auto made = OwnedTemporaryFolder::makeIn(temporary, importFolderKind);
    if (!made)
        return ImportFolderError { "The temporary folder “" + escapedForDisplay(temporary.string())
            + "” cannot hold the images: " + made.error().message() };
    // Uses a plain new because the constructor is private and std::make_unique cannot reach it.
    return std::unique_ptr<ImportFolder>(new ImportFolder(std::move(made).value()));
}

ImportFolder::ImportFolder(OwnedTemporaryFolder folder)
    : folder_(std::move(folder))
{
}

} // namespace tl
