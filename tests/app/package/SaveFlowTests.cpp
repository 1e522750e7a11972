/*
 * Tests for the unsaved-changes question, the quit question and the application lifecycle around
 * saving. Each test queues its dialog answers and save-panel choices before the call that raises
 * them. It then pumps the scheduler or waits on posted work, because panels arrive through the
 * scheduler and saves finish on a worker. SaveFlowTest starts every project dirty with one image.
 * QuitFlowTest records the replies to a quit. LifecycleTest wires AppCommandCenter and
 * AppLifecycleDelegate to the same state, flow and scheduler, and counts terminations.
 */
#include "app/AppCommandCenter.h"
#include "app/AppLifecycleDelegate.h"
#include "app/package/SaveFlowCoordinator.h"
#include "support/ProjectFixture.h"

#include <gmock/gmock.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using testing::writeText;

// Indices into the unsaved-changes alert's buttons, which are listed as Save, Cancel, Don't Save;
// answerAlert takes these indices.
constexpr std::size_t save = 0;
constexpr std::size_t cancel = 1;
constexpr std::size_t dontSave = 2;

class SaveFlowTest : public testing::ProjectTest {
protected:
    // Importing one image is what makes the project dirty, so every test starts with unsaved
    // changes; the EXPECT confirms the import alone does that.
    SaveFlowTest()
    {
        importImages({ "a.png" });
        EXPECT_TRUE(state.isDirty.get());
    }

    // Leaves a project that has a path and has unsaved changes, so the next Save writes into the
    // existing package on the worker without asking for a place.
    void makeSavedAndDirty()
    {
        ASSERT_TRUE(saveProject(folder("P.vorrind")));
        state.addImage(testing::writeTestImage(folder("sources/b.png")));
        endEvent();
    }

    // Makes the package unwritable in a way that holds for root too.
    void breakPackage() { fs::create_directories(folder("P.vorrind/images/b.png")); }

    // ran counts how often the deferred operation ran, so a test can tell whether it went ahead,
    // was held back, or was dropped.
    SaveFlowCoordinator flow { projectIO, ui };
    int ran = 0;
    std::function<void()> action = [this] { ++ran; };
};

// The question is "Do you want to save before " plus the lower-cased title plus "?"; for example,
// "Close Project" gives "close project". Cancel is queued for every entry, so none of them may run
// the action.
TEST_F(SaveFlowTest, EveryEntryPointAsksTheSameQuestionWithItsLowerCasedTitle)
{
    using Entry = std::function<void()>;
    const std::vector<std::pair<Entry, std::string>> entries {
        { [&] { flow.runAfterUnsavedChangesCheck("Create New Project", state, action); },
            "Do you want to save before create new project?" },
        { [&] { flow.runAfterUnsavedChangesCheck("Close Project", state, action); },
            "Do you want to save before close project?" },
        { [&] { flow.confirmUnsavedChanges("Open Project", state, ui, action); },
            "Do you want to save before open project?" },
        { [&] { flow.confirmBeforeClosingWindow("Close", state, ui, action); }, "Do you want to save before close?" },
    };
    for (const auto& [entry, question] : entries) {
        SCOPED_TRACE(question);
        // Queued before entry(), because the alert is answered from the script at the moment it is
        // shown.
        dialogs.answerAlert(cancel);
        entry();
        const Alert& alert = dialogs.alerts.back();
        EXPECT_EQ(alert.message, "You have unsaved changes.");
        EXPECT_EQ(alert.informativeText, question);
        EXPECT_EQ(alert.style, AlertStyle::warning);
        EXPECT_EQ(alert.buttons, (std::vector<std::string> { "Save", "Cancel", "Don't Save" }));
    }
    EXPECT_EQ(ran, 0);

    dialogs.answerAlert(dontSave);
    flow.runAfterUnsavedChangesCheck("Close Project", state, action);
    EXPECT_EQ(ran, 1);
    // An answer of nullopt stands for an alert closed without a button, and it runs nothing, just
    // like Cancel.
    dialogs.answerAlert(std::nullopt);
    flow.runAfterUnsavedChangesCheck("Close Project", state, action);
    EXPECT_EQ(ran, 1);
}

// With no unsaved changes, the action runs synchronously inside the call and no alert is recorded.
TEST_F(SaveFlowTest, ACleanProjectRunsTheOperationAtOnceWithoutAQuestion)
{
    state.isDirty = false;
    flow.runAfterUnsavedChangesCheck("Create New Project", state, action);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(dialogs.alerts.empty());
}

// The project has no path, so Save goes through a panel that proposes Untitled.vorrind in
// lastSaveDirectory. The action waits both for the panel and for the worker's save. A successful
// save then remembers the chosen folder.
TEST_F(SaveFlowTest, SaveWithoutAPathGoesThroughThePanelInTheLastSaveFolder)
{
    ui.lastSaveDirectory = folder("saves");
    dialogs.answerAlert(save);
    flow.runAfterUnsavedChangesCheck("Create New Project", state, action);
    EXPECT_EQ(ran, 0);

    fs::create_directory(folder("chosen"));
    dialogs.chooseInSavePanel(folder("chosen/Mine.vorrind"));
    // The panel is shown through the scheduler, so its record and answer exist only after runAll.
    scheduler.runAll();
    EXPECT_EQ(dialogs.savePanels.back().proposedName, "Untitled.vorrind");
    EXPECT_EQ(dialogs.savePanels.back().startDirectory, folder("saves"));
    runPostedWorkUntil([this] { return ran == 1; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(state.isDirty.get());
    EXPECT_EQ(ui.lastSaveDirectory.get(), folder("chosen"));

    // Cancelling the panel leaves the project dirty and the operation undone.
    state.currentProjectPath = std::nullopt;
    state.isDirty = true;
    dialogs.answerAlert(save);
    dialogs.chooseInSavePanel(std::nullopt);
    flow.runAfterUnsavedChangesCheck("Close Project", state, action);
    scheduler.runAll();
    // The second panel opens in "chosen", which shows that the folder of the earlier successful
    // save was remembered.
    EXPECT_EQ(dialogs.savePanels.back().startDirectory, folder("chosen"));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(state.isDirty.get());
}

// The package already exists, so no panel is shown. The action is held back, and the project stays
// dirty, until the worker's copy completes.
TEST_F(SaveFlowTest, TheOperationWaitsForTheSaveOnTheWorkerAndRunsOnlyAfterItSucceeded)
{
    makeSavedAndDirty();
    dialogs.answerAlert(save);
    flow.runAfterUnsavedChangesCheck("Create New Project", state, action);
    EXPECT_EQ(ran, 0) << "the files are still being copied";
    EXPECT_TRUE(state.isDirty.get());
    runPostedWorkUntil([this] { return ran > 0; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(state.isDirty.get());
    EXPECT_TRUE(fs::exists(folder("P.vorrind/images/b.png")));
}

// breakPackage puts a directory where b.png must be written, so the save fails. The second queued
// answer dismisses "Save Failed", and scriptFinished waits until both answers have been used.
TEST_F(SaveFlowTest, AFailedSaveIsTreatedAsCancelSoNothingIsDiscarded)
{
    makeSavedAndDirty();
    breakPackage();
    dialogs.answerAlert(save);
    dialogs.answerAlert(0); // "Save Failed"
    flow.runAfterUnsavedChangesCheck("Create New Project", state, action);
    runPostedWorkUntil([this] { return dialogs.scriptFinished(); });
    EXPECT_EQ(dialogs.alerts.back().message, "Save Failed");
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(state.isDirty.get());
    EXPECT_EQ(state.images.get().size(), 2u);
}

// replies collects each bool the quit callback delivers; true lets the quit proceed.
class QuitFlowTest : public SaveFlowTest {
protected:
    void quit()
    {
        flow.confirmBeforeQuitting(state, ui, [this](bool answer) { replies.push_back(answer); });
    }
    std::vector<bool> replies;
};

// Don't Save replies true, while Cancel and a dismissed alert reply false. Each quit must reply
// exactly once, and the quit alert uses "Save & Quit" in place of "Save".
TEST_F(QuitFlowTest, EachAnswerRepliesExactlyOnce)
{
    const std::vector<std::pair<std::optional<std::size_t>, bool>> answers { { dontSave, true }, { cancel, false },
        { std::nullopt, false } };
    for (const auto& [button, expected] : answers) {
        replies.clear();
        dialogs.answerAlert(button);
        quit();
        EXPECT_EQ(dialogs.alerts.back().informativeText, "Do you want to save before quitting?");
        EXPECT_EQ(dialogs.alerts.back().buttons, (std::vector<std::string> { "Save & Quit", "Cancel", "Don't Save" }));
        EXPECT_EQ(replies, std::vector<bool> { expected });
    }
}

// A panel cancelled during Save & Quit replies false and leaves the changes unsaved. Choosing
// Untitled.tidelumine writes the package as Untitled.vorrind, and only after that save does the
// quit reply true.
TEST_F(QuitFlowTest, SaveAndQuitThroughThePanelProposesTheQuitNameAndRepliesAfterThePanel)
{
    dialogs.answerAlert(save);
    quit();
    EXPECT_TRUE(replies.empty());
    dialogs.chooseInSavePanel(std::nullopt);
    scheduler.runAll();
    EXPECT_EQ(dialogs.savePanels.back().proposedName, "Untitled.tidelumine");
    EXPECT_EQ(replies, std::vector<bool> { false });
    EXPECT_TRUE(state.isDirty.get());

    replies.clear();
    dialogs.answerAlert(save);
    // The panel choice is queued before quit(), because the panel follows the alert within the
    // same flow.
    dialogs.chooseInSavePanel(folder("Untitled.tidelumine"));
    quit();
    scheduler.runAll();
    runPostedWorkUntil([this] { return !replies.empty(); });
    EXPECT_EQ(replies, std::vector<bool> { true });
    // The package written from the quit name is one the open rule accepts.
    EXPECT_EQ(state.currentProjectPath.get(), folder("Untitled.vorrind"));
    EXPECT_TRUE(fs::exists(folder("Untitled.vorrind/project.json")));
}

// The failed save replies later, from posted work, and its reply is false, so the application does
// not quit.
TEST_F(QuitFlowTest, AFailedSaveDoesNotQuit)
{
    makeSavedAndDirty();
    breakPackage();
    dialogs.answerAlert(save);
    dialogs.answerAlert(0);
    quit();
    EXPECT_TRUE(replies.empty()) << "the quit waits for the save";
    runPostedWorkUntil([this] { return !replies.empty(); });
    EXPECT_EQ(replies, std::vector<bool> { false });
    EXPECT_TRUE(state.isDirty.get());
}

// The lifecycle gets the fixture's scheduler and a callback that counts terminations. makePackage
// writes a minimal project.json with no images.
class LifecycleTest : public SaveFlowTest {
protected:
    AppCommandCenter commands { state, ui, projectIO, flow };
    int terminations = 0;
    AppLifecycleDelegate lifecycle { scheduler, [this] { ++terminations; } };

    fs::path makePackage(const std::string& name)
    {
        const auto package = folder(name);
        writeText(package / "project.json", R"({"version":"1.0","mode":"appearance","images":[]})");
        return package;
    }
};

// Open requests that arrive before attach are only recorded, so nothing is pending yet. A package
// folder and a project.json inside one are both accepted, while a PNG is refused. Attaching posts
// a single open of the last request, and attaching again posts nothing.
TEST_F(LifecycleTest, OnlyTheLastOpenRequestBeforeTheWindowIsOpenedAndOnlyOnce)
{
    state.isDirty = false;
    EXPECT_TRUE(lifecycle.openFile(makePackage("First.tidelumine")));
    EXPECT_TRUE(lifecycle.openFile(makePackage("Second.vorrind") / "project.json"));
    EXPECT_FALSE(lifecycle.openFile(folder("picture.png")));
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    lifecycle.attach(commands);
    EXPECT_FALSE(state.currentProjectPath.get());
    scheduler.runAll();
    EXPECT_EQ(state.currentProjectPath.get(), folder("Second.vorrind"));
    ASSERT_EQ(state.recentProjects.get().size(), 1u);

    lifecycle.attach(commands);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

// A clean project may terminate now. A dirty one asks, and Cancel replies later without starting
// termination. A close answered with Don't Save returns true without calling the re-issue
// callback, and the next close is asked about again. Don't Save on quit terminates once, and after
// that closes pass without a question.
TEST_F(LifecycleTest, QuittingAsksOnlyWhenDirtyAndCancelKeepsLaterClosesQuestioned)
{
    EXPECT_EQ(lifecycle.applicationShouldTerminate(), AppLifecycleDelegate::TerminateReply::now);
    lifecycle.attach(commands);

    dialogs.answerAlert(cancel);
    EXPECT_EQ(lifecycle.applicationShouldTerminate(), AppLifecycleDelegate::TerminateReply::later);
    EXPECT_FALSE(lifecycle.isTerminating);
    EXPECT_EQ(terminations, 0);

    int closes = 0;
    // Answered while the close is being asked about: that close goes through, nothing is
    // re-issued, and the next close is questioned again.
    dialogs.answerAlert(dontSave);
    EXPECT_TRUE(lifecycle.windowShouldClose([&] { ++closes; }));
    EXPECT_FALSE(lifecycle.shouldBypassCloseCheck);
    dialogs.answerAlert(cancel);
    EXPECT_FALSE(lifecycle.windowShouldClose([&] { ++closes; }));
    EXPECT_EQ(closes, 0);

    dialogs.answerAlert(dontSave);
    lifecycle.applicationShouldTerminate();
    EXPECT_TRUE(lifecycle.isTerminating);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(lifecycle.windowShouldClose([] {}));

    state.isDirty = false;
    lifecycle.isTerminating = false;
    EXPECT_EQ(lifecycle.applicationShouldTerminate(), AppLifecycleDelegate::TerminateReply::now);
}

// The failed Save & Quit keeps the application running and the project dirty. Removing the
// blocking directory lets the next Save & Quit succeed and terminate exactly once.
TEST_F(LifecycleTest, SaveAndQuitThatFailsOnTheWorkerKeepsTheProjectDirtyAndTheApplicationRunning)
{
    makeSavedAndDirty();
    breakPackage();
    lifecycle.attach(commands);
    dialogs.answerAlert(save);
    dialogs.answerAlert(0); // "Save Failed"
    EXPECT_EQ(lifecycle.applicationShouldTerminate(), AppLifecycleDelegate::TerminateReply::later);
    runPostedWorkUntil([this] { return dialogs.scriptFinished(); });
    EXPECT_EQ(dialogs.alerts.back().message, "Save Failed");
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(lifecycle.isTerminating);
    EXPECT_TRUE(state.isDirty.get());
    // So the window's close is questioned again.
    dialogs.answerAlert(cancel);
    EXPECT_FALSE(lifecycle.windowShouldClose([] {}));

    fs::remove_all(folder("P.vorrind/images/b.png"));
    dialogs.answerAlert(save);
    lifecycle.applicationShouldTerminate();
    runPostedWorkUntil([this] { return terminations > 0; });
    EXPECT_EQ(terminations, 1);
    EXPECT_FALSE(state.isDirty.get());
}

// A quit during a save used to end the application at once, the copy still running behind a
// vanished window; a close of the last window did the same.
TEST_F(LifecycleTest, QuittingOrClosingDuringASaveWaitsForTheCopyThenQuitsWithoutAQuestion)
{
    // While a save is running, both the close and the quit are deferred and isFinishingSaves is
    // raised. When the copy ends, the held close runs once and the application terminates without
    // asking, since nothing is left unsaved.
    lifecycle.attach(commands);
    state.currentProjectPath = folder("P.vorrind");
    commands.save();
    ASSERT_TRUE(flow.isSaving());
    int closes = 0;
    EXPECT_FALSE(lifecycle.windowShouldClose([&] { ++closes; }));
    EXPECT_EQ(lifecycle.applicationShouldTerminate(), AppLifecycleDelegate::TerminateReply::later);
    EXPECT_TRUE(flow.isFinishingSaves.get());
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(closes, 0);

    runPostedWorkUntil([this] { return terminations > 0; });
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(flow.isFinishingSaves.get());
    EXPECT_TRUE(dialogs.alerts.empty()) << "the save left nothing unsaved";
    ASSERT_FALSE(state.recentProjects.get().empty());
    EXPECT_EQ(state.recentProjects.get().front().path, folder("P.vorrind").string());
}

// A save that fails while the quit waits leaves the changes unsaved: they are asked about.
TEST_F(LifecycleTest, ASaveFailingWhileTheQuitWaitsAsksAboutTheUnsavedChanges)
{
    // The save fails with the quit waiting on it. The queued answers dismiss "Save Failed" and
    // then cancel the quit question that follows, which leaves the changes unsaved and the
    // application running.
    makeSavedAndDirty();
    breakPackage();
    lifecycle.attach(commands);
    commands.save();
    dialogs.answerAlert(0); // "Save Failed"
    dialogs.answerAlert(cancel);
    EXPECT_EQ(lifecycle.applicationShouldTerminate(), AppLifecycleDelegate::TerminateReply::later);
    runPostedWorkUntil([this] { return dialogs.scriptFinished(); });
    EXPECT_EQ(dialogs.alerts.back().informativeText, "Do you want to save before quitting?");
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(flow.isFinishingSaves.get());
    EXPECT_TRUE(state.isDirty.get());
}

// The save to A starts on the worker before New Project. When it finishes, A enters the recent
// projects, but the new project stays pathless and dirty with its own image, and A keeps only
// a.png.
TEST_F(LifecycleTest, ASaveFinishingAfterNewProjectLeavesTheSavedPackageToItsOwnProject)
{
    const auto package = folder("A.vorrind");
    projectIO.saveProject(package, state);
    commands.newProject();
    importImages({ "new.png" }, "later");
    runPostedWorkUntil([&] { return !state.recentProjects.get().empty(); });
    EXPECT_EQ(state.recentProjects.get().front().path, package.string());
    EXPECT_FALSE(state.currentProjectPath.get());
    EXPECT_TRUE(state.isDirty.get());
    ASSERT_EQ(state.images.get().size(), 1u);
    EXPECT_EQ(state.images.get()[0].sourcePath, folder("later/new.png").string());

    // So Save asks where the new project goes instead of writing it over A.
    dialogs.chooseInSavePanel(std::nullopt);
    commands.save();
    scheduler.runAll();
    EXPECT_EQ(dialogs.savePanels.back().proposedName, "Untitled.vorrind");
    const auto opened = readPackage(package);
    ASSERT_TRUE(opened);
    EXPECT_EQ(testing::fileNames(opened.value().project.images), std::vector<std::string> { "a.png" });
}

// Answer 0 is Cancel, so the first confirmation deletes nothing; answer 1 deletes both tweens. The
// count is written in the text, with "image" singular for one. With no tweens left, the command
// shows no alert.
TEST_F(LifecycleTest, DeleteAllTweensNamesTheCountAndDefaultsToCancel)
{
    const auto key = state.images.get()[0];
    state.addImage(testing::tweenOf(key, "t1.png"));
    endEvent();
    dialogs.answerAlert(0);
    commands.confirmDeleteAllTweens();
    EXPECT_EQ(dialogs.alerts.back().message, "Delete All Tweens?");
    EXPECT_EQ(dialogs.alerts.back().informativeText, "This will delete 1 tween image. This action can be undone.");
    EXPECT_EQ(dialogs.alerts.back().buttons, (std::vector<std::string> { "Cancel", "Delete" }));
    EXPECT_TRUE(commands.hasTweens());

    state.addImage(testing::tweenOf(key, "t2.png"));
    endEvent();
    dialogs.answerAlert(1);
    commands.confirmDeleteAllTweens();
    EXPECT_EQ(dialogs.alerts.back().informativeText, "This will delete 2 tween images. This action can be undone.");
    EXPECT_FALSE(commands.hasTweens());
    const auto alertCount = dialogs.alerts.size();
    commands.confirmDeleteAllTweens();
    EXPECT_EQ(dialogs.alerts.size(), alertCount);
}

// Save As proposes the loaded package's name but starts in lastSaveDirectory, "elsewhere", not in
// the package's own folder.
TEST_F(LifecycleTest, SaveAsProposesThePackageNameInTheLastSaveFolder)
{
    state.isDirty = false;
    lifecycle.attach(commands);
    ASSERT_TRUE(projectIO.loadProject(makePackage("Mine.vorrind"), state).ok());
    ui.lastSaveDirectory = folder("elsewhere");
    commands.saveProjectAs();
    dialogs.chooseInSavePanel(std::nullopt);
    scheduler.runAll();
    EXPECT_EQ(dialogs.savePanels.back().proposedName, "Mine.vorrind");
    EXPECT_EQ(dialogs.savePanels.back().startDirectory, folder("elsewhere"));
}

// With no update checker present, the command only writes a log line.
TEST_F(LifecycleTest, CheckForUpdatesWithoutACheckerOnlyWarns)
{
    commands.checkForUpdates();
    EXPECT_TRUE(logs.contains("This build has no update check"));
}

} // namespace
} // namespace tl
