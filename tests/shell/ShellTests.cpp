/*
 * Tests the shell: which actions are enabled for each store state, the Open Recent menu, a full
 * new, import, save as, open, undo and redo run through the real main window, and the Help menu's
 * update check. A global gtest environment creates one QApplication for the whole run. The
 * real-window tests use an offline platform, scripted dialogs and a manually run scheduler. Work
 * done on workers returns either through the Qt event loop or through the scheduler, so the tests
 * alternate processEvents with scheduler.runAll until the awaited state appears.
 */
#include "SettleUntil.h"
#include "app/AppCommandCenter.h"
#include "app/package/SaveFlowCoordinator.h"
#include "shell/TidelumineApp.h"
#include "support/OfflinePlatform.h"
#include "support/ProjectFixture.h"
#include "ui/window/AppActions.h"
#include "ui/window/MainWindow.h"

#include <QApplication>
#include <QMenuBar>

#include <gmock/gmock.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "shell_tests";
        static char* argv[] = { name, nullptr };
        application_ = std::make_unique<QApplication>(argc, argv);
    }
    // Destroying the application here, after every test, ends Qt before static teardown.
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

// Registered at static initialisation; gtest owns the environment and calls SetUp before the first
// test.
const auto* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

// Lists each non-separator action as its text and whether it is enabled, in menu order.
std::vector<std::pair<std::string, bool>> menuItems(const QMenu& menu)
{
    std::vector<std::pair<std::string, bool>> items;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) items.emplace_back(action->text().toStdString(), action->isEnabled());
    }
    return items;
}

class AppActionsTest : public testing::ProjectTest {
protected:
    // Declared in dependency order: the save flow before the command center, which the actions
    // wrap.
    SaveFlowCoordinator flow { projectIO, ui };
    AppCommandCenter commands { state, ui, projectIO, flow };
    AppActions actions { commands, *undo, {} };

    struct Enabled {
        bool closeProject, save, saveAs, exportWallpaper, deleteAllTweens, playback;
        // The defaulted equality lets one EXPECT_EQ compare all six states at once.
        friend bool operator==(const Enabled&, const Enabled&) = default;
    };
    Enabled enabled() const
    {
        return { actions.closeProject.isEnabled(), actions.save.isEnabled(), actions.saveAs.isEnabled(),
            actions.exportWallpaper.isEnabled(), actions.deleteAllTweens.isEnabled(), actions.playback.isEnabled() };
    }
};

TEST_F(AppActionsTest, EnabledStatesFollowTheStore)
{
    // With an empty store only Save As is enabled.
    EXPECT_EQ(enabled(), (Enabled { false, false, true, false, false, false }));

    // A project path alone enables Close but not Save.
    state.currentProjectPath = folder("Empty.vorrind");
    EXPECT_EQ(enabled(), (Enabled { true, false, true, false, false, false }));
    state.currentProjectPath = std::nullopt;

    importImages({ "a.png" });
    EXPECT_EQ(enabled(), (Enabled { true, true, true, true, false, true }));

    // A tween is what enables Delete All Tweens.
    state.addImage(testing::tweenOf(state.images.get()[0], "t.png"));
    EXPECT_EQ(enabled(), (Enabled { true, true, true, true, true, true }));

    state.setMode(WallpaperMode::appearance);
    EXPECT_FALSE(actions.playback.isEnabled());
    state.setMode(WallpaperMode::time);

    // A clean store disables Save even with images.
    state.isDirty = false;
    EXPECT_FALSE(actions.save.isEnabled());

    EXPECT_EQ(actions.playback.text(), "Play Playback");
    actions.playback.trigger();
    EXPECT_TRUE(ui.isTimelinePlaying.get());
    EXPECT_EQ(actions.playback.text(), "Pause Playback");

    // Ending the user event closes the undo group, so Undo becomes enabled.
    endEvent();
    EXPECT_TRUE(actions.undo.isEnabled());
    EXPECT_FALSE(actions.redo.isEnabled());
    actions.undo.trigger();
    EXPECT_TRUE(actions.redo.isEnabled());
}

TEST_F(AppActionsTest, OpenRecentDisablesMissingPackagesAndClearMenuEmptiesTheStoredList)
{
    EXPECT_EQ(menuItems(actions.openRecentMenu),
        (std::vector<std::pair<std::string, bool>> { { "No Recent Projects", false } }));

    // Kept is saved to disk, while Gone is only added to the list; Gone, added later, is listed
    // first but disabled because its package is missing.
    ASSERT_TRUE(saveProject(folder("Kept.vorrind/")));
    state.addRecentProject(folder("Gone.vorrind"));
    EXPECT_EQ(menuItems(actions.openRecentMenu),
        (std::vector<std::pair<std::string, bool>> { { "Gone", false }, { "Kept", true }, { "Clear Menu", true } }));

    // The last item is Clear Menu; events are run before the checks so anything the trigger queued
    // has taken effect.
    actions.openRecentMenu.actions().back()->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.recentProjects.get().empty());
    // A fresh AppState over the same defaults proves the cleared list was also stored.
    EXPECT_EQ(AppState(defaults).recentProjects.get().size(), 0u);
    EXPECT_EQ(menuItems(actions.openRecentMenu),
        (std::vector<std::pair<std::string, bool>> { { "No Recent Projects", false } }));
}

TEST(ShellEndToEndTest, NewImportSaveAsReopenAndUndoThroughTheRealWindow)
{
    testing::TemporaryFolder temp;
    testing::OfflinePlatform platform;
    testing::ScriptedDialogs dialogs;
    testing::ManualScheduler scheduler;
    TidelumineApp app(platform.services(dialogs, scheduler));
    app.start({});
    ASSERT_NE(app.mainWindow(), nullptr);
    AppActions& actions = app.mainWindow()->actions();
    // One round of both queues, enough for work that needs no worker.
    const auto settle = [&] {
        QCoreApplication::processEvents();
        scheduler.runAll();
        QCoreApplication::processEvents();
    };

    actions.newProject.trigger();
    // The dialog's answer is scripted before the panel is presented.
    dialogs.chooseInImportPanel(
        { testing::writeTestImage(temp.path() / "in/one.png"), testing::writeTestImage(temp.path() / "in/two.png") });
    app.commandCenter.presentImportPanel();
    settle();
    // The importer decodes the files on a worker; they arrive through the event loop.
    testing::settleUntil(scheduler, [&] { return app.appState.images.get().size() >= 2; });
    // settleUntil's result is not checked; this assertion reports the failure instead.
    ASSERT_EQ(app.appState.images.get().size(), 2u);
    EXPECT_EQ(app.uiState.lastImportDirectory.get(), temp.path() / "in");

    // The chosen name has no extension; the package is written as Day.vorrind.
    dialogs.chooseInSavePanel(temp.path() / "Day");
    actions.saveAs.trigger();
    settle();
    // The files are copied on a worker, whose outcome comes back through the scheduler.
    testing::settleUntil(scheduler, [&] { return app.appState.currentProjectPath.get().has_value(); });
    const auto package = temp.path() / "Day.vorrind";
    EXPECT_EQ(app.appState.currentProjectPath.get(), package);
    // A finished save leaves the store clean, so Save is disabled.
    EXPECT_FALSE(actions.save.isEnabled());

    actions.newProject.trigger();
    settle();
    EXPECT_TRUE(app.appState.images.get().empty());

    // Opening picks project.json inside the package, and the last open folder is then the
    // package's parent.
    dialogs.chooseInOpenPanel(package / "project.json");
    actions.open.trigger();
    settle();
    EXPECT_EQ(testing::fileNames(app.appState.images.get()), (std::vector<std::string> { "one.png", "two.png" }));
    EXPECT_EQ(app.uiState.lastOpenDirectory.get(), temp.path());

    // Undo takes back the open, leaving no images; redo restores both images at once without
    // settling.
    actions.undo.trigger();
    settle();
    EXPECT_TRUE(app.appState.images.get().empty());
    actions.redo.trigger();
    EXPECT_EQ(app.appState.images.get().size(), 2u);
    EXPECT_TRUE(dialogs.scriptFinished());
}

// Help offers Check for Updates only in a build with the check. There, with the build's own
// addresses, which route nowhere, neither the start nor the user's request sends anything, and the
// request says at once that no update server is set.
TEST(ShellUpdateCheckTest, HelpOffersTheCheckOnlyWhereItIsBuiltAndNothingGoesNowhere)
{
    testing::OfflinePlatform platform;
    testing::ScriptedDialogs dialogs;
    testing::ManualScheduler scheduler;
    TidelumineApp app(platform.services(dialogs, scheduler));
    app.start({});
    QStringList menus;
    for (const QAction* menu : app.mainWindow()->menuBar()->actions())
        menus << menu->text();
    EXPECT_EQ(menus.contains(QStringLiteral("&Help")), TIDELUMINE_UPDATE_CHECK != 0) << menus.join(u' ').toStdString();
    if (TIDELUMINE_UPDATE_CHECK) {
        // An answer for the alert is queued before the check is triggered.
        dialogs.answerAlert(0);
        app.mainWindow()->actions().checkForUpdates.trigger();
        scheduler.runAll();
        ASSERT_FALSE(dialogs.alerts.empty());
        EXPECT_EQ(dialogs.alerts.back().message, "No Update Server");
    }
    // Checked in both builds: no URL was requested.
    EXPECT_TRUE(platform.transport.urls().empty());
}

} // namespace
} // namespace tl
