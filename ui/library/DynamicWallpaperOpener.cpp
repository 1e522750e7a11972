/*
 * Imports a dynamic HEIC in the background. open reads the place on the GUI thread, then a worker
 * from runs_ makes a temporary import folder and imports into it, and the results come back
 * through posts. A folder whose frames were shown is kept in folders_. After any image change or
 * undo-stack change, a posted pass hands folders no longer shown to removals_, which deletes them
 * on a worker. A projectGeneration snapshot decides whether a result still belongs to the open
 * project.
 */
#include "ui/library/DynamicWallpaperOpener.h"

#include "app/package/DynamicWallpaperImport.h"
#include "app/package/ImportFolder.h"
#include "app/state/AppState.h"
#include "platform/Dialogs.h"

namespace tl::ui {
namespace {

constexpr const char* actionName = "Import Dynamic Wallpaper";

} // namespace

DynamicWallpaperOpener::DynamicWallpaperOpener(
    AppState& appState, Dialogs& dialogs, LocationSource location, WorkerRuns::Poster poster)
    : appState_(appState)
    , dialogs_(dialogs)
    , location_(std::move(location))
    , poster_(poster)
    , removals_(poster)
    , runs_(std::move(poster))
{
    observations_.push_back(appState_.images.observe([this] { releaseUnshownFoldersLater(); }));
    // The undo manager is held weakly; if it is gone here, only image changes start a release
    // pass.
    if (const auto undo = appState_.undoManager.lock())
        observations_.push_back(undo->observeChanges([this] { releaseUnshownFoldersLater(); }));
}

DynamicWallpaperOpener::~DynamicWallpaperOpener() = default;

void DynamicWallpaperOpener::releaseUnshownFoldersLater()
{
    // At most one pass is pending at a time, and none is posted while no folder is kept.
    if (releasePending_ || folders_.empty()) return;
    releasePending_ = true;
    // The lifetime token lets the posted pass skip its work when the opener has been destroyed
    // before it runs.
    poster_([this, alive = lifetime_.token()] {
        if (alive.expired()) return;
        releasePending_ = false;
        releaseUnshownFolders();
    });
}

void DynamicWallpaperOpener::releaseUnshownFolders()
{
    for (auto folder = folders_.begin(); folder != folders_.end();) {
        // A folder stays while the project or an undo step shows any file in it.
        if (appState_.showsFilesIn((*folder)->path())) {
            ++folder;
            continue;
        }
        discard(std::move(*folder));
        // erase returns the next folder, so the loop neither skips nor revisits one.
        folder = folders_.erase(folder);
    }
}

void DynamicWallpaperOpener::discard(std::shared_ptr<ImportFolder> folder)
{
    // The task owns this reference, so the folder is released on the worker and removed there if
    // no one else holds it.
    removals_.start([folder = std::move(folder)](const WorkerRuns::Run&) mutable { folder.reset(); });
}

void DynamicWallpaperOpener::open(const std::filesystem::path& heic)
{
    std::optional<ClockPlace> place;
    // There is no place when there is no location source or it returns nothing.
    if (const auto where = location_ ? location_() : std::nullopt) place = ClockPlace { *where, TimeZone::current() };
    const std::uint64_t project = appState_.projectGeneration();
    runs_.start([this, heic, place, project](const WorkerRuns::Run& run) {
        auto made = ImportFolder::make();
        if (!made) {
            run.post([this, message = made.error().message] {
                dialogs_.runAlert({ "Import Failed", message, AlertStyle::warning, { "OK" } });
            });
            return;
        }
        // Shared only to travel in a copyable task.
        std::shared_ptr<ImportFolder> folder = std::move(made).value();
        auto imported = importDynamicWallpaper(heic, folder->path(), place, run.stopToken());
        // A failed import drops its folder on the worker right away.
        if (!imported) folder.reset();
        run.postAlways([this, run, folder, imported = std::move(imported), project]() mutable {
            if (!imported) {
                // Cancelled or superseded runs fail silently; only the current run reports its
                // error.
                if (run.isCurrent() && !imported.error().cancelled)
                    dialogs_.runAlert({ "Import Failed", imported.error().message, AlertStyle::warning, { "OK" } });
                return;
            }
            // Frames nobody will show go with their folder.
            if (!run.isCurrent() || appState_.projectGeneration() != project) {
                discard(std::move(folder));
                return;
            }
            auto& wallpaper = imported.value();
            // Kept before the frames are shown, so that no change they cause finds it unshown.
            folders_.push_back(std::move(folder));
            appState_.beginBatch(actionName);
            // The batch records the replacement as one undo step named actionName.
            appState_.setImages(std::move(wallpaper.images), wallpaper.mode, true);
            appState_.endBatch();
            if (wallpaper.notice)
                dialogs_.runAlert(
                    { "Opened as a New Project", *wallpaper.notice, AlertStyle::informational, { "OK" } });
        });
    });
}

} // namespace tl::ui
