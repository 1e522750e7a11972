#pragma once

#include "platform/HiddenNames.h"
#include "platform/OwnedTemporaryFolder.h"
#include "platform/Result.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tl {

// The marker's first line is the one import folders have always carried, so folders of earlier
// versions are still recognised.
inline constexpr OwnedFolderKind importFolderKind { "TidelumineImport-", hidden_names::importFolderMark,
    "Tidelumine import folder\n" };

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

} // namespace tl
