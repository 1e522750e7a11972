#include "cli/OpenHeicCommand.h"

#include "app/package/DynamicWallpaperImport.h"
#include "app/package/PackageLocation.h"
#include "app/package/ProjectPackage.h"
#include "app/package/ProjectPackageWriter.h"
#include "app/state/AppState.h"
#include "cli/FileFailure.h"
#include "cli/WorkingFolder.h"
#include "platform/Defaults.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace tl::cli {
namespace {

// The package named: one of either extension is written as named (never one of the other name
// in its place), anything else gets the extension added.
fs::path packageNamed(const fs::path& output)
{
    if (hasPackageExtension(output)) return normalizedPath(output);
    return withSavedPackageExtension(output);
}

} // namespace

Result<void, CommandFailure> runOpenHeic(const OpenHeicCommand& command, ProgressLine& progress, std::ostream& notes)
{
    const fs::path package = packageNamed(command.output);
    std::error_code error;
    // A project there is the user's work as much as any folder: only --force replaces either.
    if (!command.force && fs::exists(fs::symlink_status(package, error)))
        return CommandFailure { "“" + escapedForDisplay(package.string()) + "” is already there ("
            + (isPackageFolder(package) ? "a Tidelumine project" : "no Tidelumine project")
            + "); --force replaces it" };
    const auto folder = WorkingFolder::make();
    if (!folder) return folder.error();
    auto imported
        = importDynamicWallpaper(command.input, folder.value().path(), std::nullopt, {}, progress.imageCounter("Read"));
    progress.finish();
    if (!imported) return heicFailure(command.input, imported.error().message);
    if (imported.value().notice) notes << *imported.value().notice << '\n';

    // The project as the window holds it after the import, saved as the window saves it.
    InMemoryDefaults defaults;
    AppState state(defaults);
    state.setImages(std::move(imported.value().images), imported.value().mode, true);
    const auto contents = packageContents(package, state);
    if (!contents) return CommandFailure { contents.error().description };
    const auto written
        = writePackage(contents.value(), command.force ? FolderReplacing::anyFolder : FolderReplacing::onlyPackages);
    if (!written.result) return CommandFailure { written.result.error().description };
    return {};
}

} // namespace tl::cli
