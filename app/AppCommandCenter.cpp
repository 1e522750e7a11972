/*
 * Turns menu and toolbar commands into changes of the shared application state and UI state,
 * routing file work through ProjectIO and anything that could discard unsaved work through
 * SaveFlowCoordinator. Requests that replace or close the document first pass the unsaved-changes
 * check, and the real action runs in a callback that carries a lifetime token and does nothing
 * once this object is gone. Optional hooks (openDynamicWallpaper, addImages, updateCheck) are used
 * when set, with a fallback or a quiet return when they are empty. Sheets and auto-tween are only
 * flagged in the UI state for the views to act on.
 */
#include "app/AppCommandCenter.h"

#include "app/package/DynamicWallpaperImport.h"
#include "app/package/ProjectIO.h"
#include "app/package/SaveFlowCoordinator.h"
#include "app/state/AppState.h"
#include "app/state/AppUIState.h"
#include "platform/Log.h"

#include <algorithm>

namespace tl {

AppCommandCenter::AppCommandCenter(AppState& state, AppUIState& ui, ProjectIO& io, SaveFlowCoordinator& flow)
    : appState(state)
    , uiState(ui)
    , projectIO(io)
    , saveFlow(flow)
{
}

bool AppCommandCenter::hasDocument() const
{
    // A project with a saved path counts as a document even when its image list is empty.
    return !appState.images.get().empty() || appState.currentProjectPath.get().has_value();
}

bool AppCommandCenter::hasTweens() const
{
    return std::ranges::any_of(appState.images.get(), &WallpaperImage::isTween);
}

bool AppCommandCenter::canPlayTimeline() const
{
    // Playback needs time mode and at least one image; togglePlayback relies on this check.
    return appState.mode.get() == WallpaperMode::time && !appState.images.get().empty();
}

void AppCommandCenter::newProject()
{
    appState.newProject("New Project");
    // Each new or closed project returns the library to the grid view.
    uiState.viewMode = LibraryViewMode::grid;
}

void AppCommandCenter::closeProject()
{
    appState.closeProject("Close Project");
    uiState.viewMode = LibraryViewMode::grid;
}

void AppCommandCenter::presentOpenPanel()
{
    projectIO.presentOpenPanelDeferred(
        uiState.lastOpenDirectory.get(), [this, alive = lifetime_.token()](const std::filesystem::path& package) {
            if (alive.expired()) return;
            uiState.lastOpenDirectory = package.parent_path();
            openProject(package);
        });
}

void AppCommandCenter::openProject(const std::filesystem::path& package)
{
    // Dynamic wallpaper files go to the hook instead of being loaded as a package; with no hook
    // set they are ignored silently.
    if (isDynamicWallpaperFile(package)) {
        if (openDynamicWallpaper) openDynamicWallpaper(package);
        return;
    }
    (void)projectIO.loadProject(package, appState);
}

void AppCommandCenter::saveProjectAs()
{
    const auto& path = appState.currentProjectPath.get();
    // An unsaved project is proposed under the untitled name, a saved one under its current
    // package's file name.
    const std::string name = path ? path->filename().string() : std::string(SaveFlowCoordinator::untitledName);
    saveFlow.saveThroughPanel(name, appState, {}, {});
}

void AppCommandCenter::importImages(
    const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder)
{
    uiState.lastImportDirectory = folder;
    // A set hook takes the whole batch; only without one are the files added one at a time. The
    // folder is remembered either way.
    if (addImages) {
        addImages(files);
        return;
    }
    for (const auto& file : files)
        appState.addImage(file);
}

void AppCommandCenter::confirmDeleteAllTweens()
{
    const auto count = std::ranges::count_if(appState.images.get(), &WallpaperImage::isTween);
    // With no tweens there is nothing to confirm, so no alert appears.
    if (count == 0) return;
    const auto answer = projectIO.dialogs().runAlert(Alert {
        .message = "Delete All Tweens?",
        .informativeText = "This will delete " + std::to_string(count) + " tween image" + (count == 1 ? "" : "s")
            + ". This action can be undone.",
        .style = AlertStyle::warning,
        .buttons = { "Cancel", "Delete" },
    });
    // Buttons are indexed in order, so 1 is "Delete"; any other answer, Cancel included, leaves
    // the images as they are.
    if (answer == 1) appState.deleteAllTweens();
}

void AppCommandCenter::checkForUpdates()
{
    if (updateCheck) {
        updateCheck();
    } else {
        log("This build has no update check");
    }
}

void AppCommandCenter::requestNewProject()
{
    saveFlow.runAfterUnsavedChangesCheck("Create New Project", appState, [this, alive = lifetime_.token()] {
        if (!alive.expired()) newProject();
    });
}

void AppCommandCenter::requestOpen()
{
    saveFlow.runAfterUnsavedChangesCheck("Open Project", appState, [this, alive = lifetime_.token()] {
        if (!alive.expired()) presentOpenPanel();
    });
}

void AppCommandCenter::requestImportDynamicWallpaper()
{
    saveFlow.runAfterUnsavedChangesCheck("Import Dynamic Wallpaper", appState, [this, alive = lifetime_.token()] {
        if (alive.expired()) return;
        const auto file = projectIO.dialogs().runOpenImagePanel(uiState.lastOpenDirectory.get());
        if (!file || !openDynamicWallpaper) return;
        uiState.lastOpenDirectory = file->parent_path();
        openDynamicWallpaper(*file);
    });
}

void AppCommandCenter::requestOpenRecent(const std::filesystem::path& package)
{
    // Unlike the other requests, this one goes through confirmUnsavedChanges, which also takes the
    // UI state; the package is captured by value so the callback still has it later.
    saveFlow.confirmUnsavedChanges("Open Project", appState, uiState, [this, alive = lifetime_.token(), package] {
        if (!alive.expired()) openProject(package);
    });
}

void AppCommandCenter::requestCloseProject()
{
    saveFlow.runAfterUnsavedChangesCheck("Close Project", appState, [this, alive = lifetime_.token()] {
        if (!alive.expired()) closeProject();
    });
}

void AppCommandCenter::save()
{
    // Without a saved path, saving falls back to Save As and its panel.
    if (const auto path = appState.currentProjectPath.get()) {
        saveFlow.save(*path, appState);
    } else {
        saveProjectAs();
    }
}

void AppCommandCenter::requestExport()
{
    uiState.activeSheet = AppUIState::ActiveSheet::exportOptions;
}

void AppCommandCenter::requestGenerateTimeline()
{
    uiState.activeSheet = AppUIState::ActiveSheet::magicGenerate;
}

void AppCommandCenter::requestAutoTween()
{
    // Auto-tween is only flagged for the view to run, and only when there is more than one key
    // image.
    if (appState.hasMultipleKeyImages()) uiState.shouldTriggerAutoTween = true;
}

void AppCommandCenter::togglePlayback()
{
    // When the timeline cannot play, the toggle is ignored rather than turning playback on.
    if (canPlayTimeline()) uiState.isTimelinePlaying = !uiState.isTimelinePlaying.get();
}

void AppCommandCenter::presentImportPanel()
{
    projectIO.presentImportPanel(uiState.lastImportDirectory.get(),
        [this](const std::vector<std::filesystem::path>& files, const std::filesystem::path& folder) {
            importImages(files, folder);
        });
}

void AppCommandCenter::clearRecentProjects()
{
    // The emptied list is stored at once as well as set in memory.
    appState.recentProjects.set({});
    appState.saveRecentProjects();
}

} // namespace tl
