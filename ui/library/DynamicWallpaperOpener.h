#pragma once

#include "platform/Lifetime.h"
#include "platform/LocationProvider.h"
#include "platform/Observation.h"
#include "platform/WorkerRuns.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tl {
class AppState;
class Dialogs;
class ImportFolder;
} // namespace tl

namespace tl::ui {

// Opens a dynamic HEIC as a new untitled project without blocking the window: the images are
// decoded and written as frames on a worker, then replace the project as one undoable step, and
// the user hears how the frames got their places (or why the file was refused). A result that
// arrives after another project has been opened is dropped. The frames' folder stays while the
// project or an undo step shows a frame of it and goes with the window (the folders of earlier runs
// that ended without removing theirs are cleared by the window's start).
class DynamicWallpaperOpener {
public:
    // The user's location, when the window knows it; clock times are placed there.
    using LocationSource = std::function<std::optional<Location>()>;

    DynamicWallpaperOpener(AppState& appState, Dialogs& dialogs, LocationSource location, WorkerRuns::Poster poster);
    ~DynamicWallpaperOpener();

    void open(const std::filesystem::path& heic);
    // Tests: waits for the worker; its result still arrives through the poster.
    void waitForWorkers() { runs_.waitForWorkers(); }

private:
    // After the change under way has ended: a step it records for undo is known only then.
    void releaseUnshownFoldersLater();
    void releaseUnshownFolders();
    // Removes the folder on a worker, unless something still holds it.
    void discard(std::shared_ptr<ImportFolder> folder);

    AppState& appState_;
    Dialogs& dialogs_;
    LocationSource location_;
    std::vector<std::shared_ptr<ImportFolder>> folders_;
    std::vector<Observation> observations_;
    WorkerRuns::Poster poster_;
    bool releasePending_ = false;
    Lifetime lifetime_;
    WorkerRuns removals_;
    // Last, so its workers are stopped before the folders they write into go.
    WorkerRuns runs_;
};

} // namespace tl::ui
