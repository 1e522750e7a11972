/*
 * Queues project saves and writes them one at a time on a background thread; it also loads
 * packages and presents the open, save and import panels. saveProject appends a PendingSave, and
 * startNextSave builds the front save's contents through contentsToWrite and hands them to
 * writePackage on saver_. The outcome is posted back through the scheduler to finishSave, which
 * pops the front save and starts the next. While writing_ is set, the front of saves_ is the save
 * being written. openPackage_ is this instance's hold on the open package, and it is shared with
 * any write to that same package.
 */
#include "app/package/ProjectIO.h"

#include "app/state/AppState.h"
#include "app/package/DynamicWallpaperImport.h"
#include "app/package/PackageFileNames.h"
#include "app/package/PackageLocation.h"
#include "app/package/PackageOpenLock.h"
#include "app/package/ProjectPackageWriter.h"
#include "platform/ExceptionText.h"
#include "platform/Log.h"
#include "platform/Text.h"

#include <memory>

namespace tl {

ProjectIO::ProjectIO(Dialogs& dialogs, MainThreadScheduler& scheduler, const ReplacementCalls& fileSystem)
    : dialogs_(dialogs)
    , scheduler_(scheduler)
    , fileSystem_(fileSystem)
{
}

ProjectIO::~ProjectIO()
{
    // Waits for a write under way, then adds its package to the recent projects if it succeeded;
    // the save being written is the front of saves_.
    if (!writing_) return;
    saver_.join();
    const auto& save = saves_.front();
    if (written_->result.ok()) save.state->addRecentProject(save.package);
}

void ProjectIO::reportFailure(const std::string& verb, const std::string& title, const PackageError& error)
{
    log("Failed to " + verb + " project: " + error.description);
    dialogs_.runAlert(Alert {
        .message = title,
        .informativeText = "Could not " + verb + " project: " + error.description,
        .style = AlertStyle::critical,
        .buttons = { "OK" },
    });
}

void ProjectIO::saveProject(const std::filesystem::path& package, AppState& state, SaveCompletion completion)
{
    PendingSave save { .package = normalizedPath(package),
        .state = &state,
        .project = state.projectGeneration(),
        .completion = std::move(completion) };
    // A save queued behind a running write takes its snapshot now, so it can still be written if
    // another project replaces this one before its turn.
    if (writing_) save.askedFor = state.makeSnapshot();
    saves_.push_back(std::move(save));
    startNextSave();
}

Result<PackageContents, PackageError> ProjectIO::contentsToWrite(PendingSave& save) const
{
    // The same project is written as it is now, edits made while it waited included; the copy is
    // kept in case the save has to be asked again after another project took its place.
    if (!save.askedFor || save.state->projectGeneration() == save.project) save.askedFor = save.state->makeSnapshot();
    // The snapshot's version is kept so that finishSave can record which content the package now
    // matches.
    save.version = save.askedFor->contentVersion;
    auto contents = packageContents(save.package, *save.askedFor);
    if (!contents) return contents;
    auto& written = contents.value();
    // An in-place write carries the record this state knows for the package, unless Save Anyway
    // set replaceOtherChanges, in which case the retried write goes without it.
    if (written.inPlace && !save.replaceOtherChanges) written.expectedRecord = save.state->knownRecord(save.package);
    // Shares this instance's hold when the save targets the open package, matched by file so
    // differently spelled paths still match; the writer then gets this hold rather than meeting it
    // as another holder.
    if (openPackage_ && isSameFile(openPackage_->package(), save.package)) written.openLock = openPackage_;
    // Names in use by the state and by every queued snapshot are all kept, so a sweep after this
    // write leaves the files that the project or a later save still needs.
    written.keptFileNames.merge(save.state->fileNamesInUse());
    for (const auto& waiting : saves_) {
        if (waiting.askedFor) addFrameFileNames(waiting.askedFor->images, written.keptFileNames);
    }
    return contents;
}

void ProjectIO::startNextSave()
{
    // Loops so that a save whose contents cannot be built is reported and dropped and the next one
    // tried; it stops as soon as a write starts.
    while (!writing_ && !saves_.empty()) {
        auto contents = contentsToWrite(saves_.front());
        if (contents) {
            writing_ = true;
            auto shared = std::make_shared<const PackageContents>(std::move(contents).value());
            written_ = std::make_shared<PackageWriteOutcome>();
            // The thread owns shared pointers to the contents and the outcome, so both outlive
            // this call; the lifetime token keeps the posted finishSave from running once this
            // ProjectIO is gone.
            saver_
                = std::jthread([&scheduler = scheduler_, alive = lifetime_.token(), this, shared, outcome = written_] {
                      *outcome = [&]() -> PackageWriteOutcome {
                          try {
                              return writePackage(*shared, FolderReplacing::onlyPackages, fileSystem_);
                          } catch (...) {
                              // An exception becomes a failed outcome with zero placed frames, so
                              // finishSave still runs and the queue moves on.
                              return { 0, PackageError { currentExceptionText() } };
                          }
                      }();
                      scheduler.schedule(std::chrono::milliseconds(0), [alive, this, shared, outcome] {
                          if (!alive.expired()) finishSave(*shared, *outcome);
                      });
                  });
            return;
        }
        auto save = std::move(saves_.front());
        saves_.pop_front();
        reportFailure("save", "Save Failed", contents.error());
        if (save.completion) save.completion(false);
    }
}

void ProjectIO::finishSave(const PackageContents& contents, const PackageWriteOutcome& outcome)
{
    writing_ = false;
    auto save = std::move(saves_.front());
    saves_.pop_front();
    AppState& state = *save.state;
    // Another project opened meanwhile keeps its own path, flag and files.
    const bool stillOpen = state.projectGeneration() == save.project;
    // When the project is still open and placeFrames returns false, the project is marked dirty
    // below even after a successful save.
    const bool framesKept = !stillOpen || placeFrames(state, contents, outcome.placedFrames);
    for (auto& waiting : saves_) {
        if (waiting.askedFor && waiting.project == save.project)
            placeFrames(waiting.askedFor->images, contents, outcome.placedFrames);
    }
    // A conflict with another program's changes is handed to askAboutOtherChanges, which decides
    // whether to queue the save again; its completion is not called here.
    if (!outcome.result && outcome.result.error().changedElsewhere) {
        askAboutOtherChanges(std::move(save));
        return;
    }
    const bool saved = outcome.result.ok();
    if (saved) {
        // A package replaced whole is a new folder: a hold on the one it replaced holds nothing.
        if (!contents.inPlace && openPackage_ && openPackage_->package() == contents.package) openPackage_.reset();
        if (stillOpen) {
            state.currentProjectPath = contents.package;
            // The hold is taken again for the written path; holdOpenPackage keeps an existing hold
            // that reaches the same file.
            holdOpenPackage(contents.package);
        }
        // Edits and undos made while the files were copied leave the project unlike the package.
        state.recordSavedState(contents.package, save.version, contents.record);
        if (!framesKept) state.isDirty = true;
        state.addRecentProject(contents.package);
    } else {
        reportFailure("save", "Save Failed", outcome.result.error());
    }
    // Reports success only when the write succeeded and the saved project is still the open one.
    if (save.completion) save.completion(saved && stillOpen);
    startNextSave();
}

void ProjectIO::askAboutOtherChanges(PendingSave save)
{
    const auto answer = dialogs_.runAlert(Alert {
        .message = "The project was changed by another program since you opened it.",
        .informativeText = "Save Anyway replaces those changes with this project.",
        .style = AlertStyle::warning,
        .buttons = { "Save Anyway", "Save As…", "Cancel" },
    });
    // Save Anyway puts the save back at the front with replaceOtherChanges set, so it is written
    // again ahead of the saves queued after it.
    if (answer == 0) {
        save.replaceOtherChanges = true;
        saves_.push_front(std::move(save));
    } else if (answer == 1) {
        const auto folder = save.package.parent_path();
        const auto name = save.package.stem().string();
        // The save panel opens with the old stem and folder. A chosen path queues the save at the
        // front for that path, with the conflict check restored, while cancelling completes it as
        // failed.
        presentSavePanel(
            name, folder,
            [&](const std::filesystem::path& chosen) {
                save.package = normalizedPath(chosen);
                save.replaceOtherChanges = false;
                saves_.push_front(std::move(save));
            },
            [&] {
                if (save.completion) save.completion(false);
            });
    } else if (save.completion) {
        save.completion(false);
    }
    // The queue stopped when finishSave cleared writing_, so it is restarted here whatever the
    // answer.
    startNextSave();
}

Result<void, PackageError> ProjectIO::loadProject(const std::filesystem::path& package, AppState& state)
{
    const auto location = normalizedPath(package);
    // Held before the record is read, so no other instance's save can change what is read meanwhile;
    // only a folder holding a record is given the hold's file.
    std::shared_ptr<PackageOpenLock> hold;
    // Only a folder holding a record gets a hold here; a planted lock entry fails the load with
    // its text before anything is read.
    if (isPackageFolder(location)) hold = std::make_shared<PackageOpenLock>(location);
    auto opened = hold && hold->planted() ? PackageError { hold->planted()->text } : readPackage(location, fileSystem_);
    if (!opened) {
        reportFailure("load", "Load Failed", opened.error());
        return opened.error();
    }
    auto& [project, record, missing] = opened.value();
    state.applyOpenedProject(std::move(project.images), project.mode, location, project.magicPrompt, project.magicSize,
        project.magicTweenCount, project.magicStartingImageFileName, std::move(record));
    state.addRecentProject(location);
    // The hold taken before reading becomes the open package's hold. Otherwise holdOpenPackage
    // makes one for the location.
    if (hold) {
        openPackage_ = std::move(hold);
    } else {
        holdOpenPackage(location);
    }
    if (!missing.empty()) {
        // Missing frames are listed one per line under the heading in a single warning.
        const auto text = missingFramesText(location, missing);
        std::string list;
        for (const auto& line : text.lines)
            list += (list.empty() ? "" : "\n") + line;
        dialogs_.runAlert(Alert {
            .message = "Missing Images",
            .informativeText = text.heading + "\n\n" + list,
            .style = AlertStyle::warning,
            .buttons = { "OK" },
        });
    }
    return {};
}

void ProjectIO::holdOpenPackage(const std::filesystem::path& package)
{
    // Compared by file, so reopening the same package under another spelling keeps the current
    // hold.
    if (openPackage_ && isSameFile(openPackage_->package(), package)) return;
    openPackage_ = std::make_shared<PackageOpenLock>(package);
}

void ProjectIO::presentOpenPanel(
    const std::optional<std::filesystem::path>& startDirectory, const URLHandler& completion)
{
    if (const auto chosen = dialogs_.runOpenProjectPanel(startDirectory, openableForSelection)) completion(*chosen);
}

void ProjectIO::presentSavePanel(const std::string& name, const std::optional<std::filesystem::path>& directory,
    const URLHandler& completion, const std::function<void()>& onCancel)
{
    if (const auto chosen = dialogs_.runSaveProjectPanel(name, directory, withSavedPackageExtension)) {
        completion(*chosen);
    } else if (onCancel) {
        onCancel();
    }
}

void ProjectIO::presentImportPanel(
    const std::optional<std::filesystem::path>& startDirectory, const ImportHandler& completion)
{
    const auto chosen = dialogs_.runImportPanel(startDirectory);
    // The first chosen file's folder is passed along with the files.
    if (!chosen.empty()) completion(chosen, chosen.front().parent_path());
}

void ProjectIO::presentOpenPanelDeferred(std::optional<std::filesystem::path> startDirectory, URLHandler completion)
{
    // Both deferred panels wait panelDelay, and each is skipped if this ProjectIO was destroyed
    // before the delay ran out.
    scheduler_.schedule(panelDelay,
        [this, alive = lifetime_.token(), startDirectory = std::move(startDirectory),
            completion = std::move(completion)] {
            if (alive.expired()) return;
            presentOpenPanel(startDirectory, completion);
        });
}

void ProjectIO::presentSavePanelDeferred(std::string name, std::optional<std::filesystem::path> directory,
    URLHandler completion, std::function<void()> onCancel)
{
    scheduler_.schedule(panelDelay,
        [this, alive = lifetime_.token(), name = std::move(name), directory = std::move(directory),
            completion = std::move(completion), onCancel = std::move(onCancel)] {
            if (alive.expired()) return;
            presentSavePanel(name, directory, completion, onCancel);
        });
}

} // namespace tl
