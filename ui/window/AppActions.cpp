/*
 * Builds the window's commands as QActions, connects each trigger to the command center, the undo
 * manager or a host handler, and keeps their enabled state, checks, titles and icons in step with
 * the store. The constructor sets titles, shortcuts and icons, groups the three view-mode actions,
 * connects the triggers, then subscribes `updateActions` to app state, UI state and undo changes
 * and runs it once. `updateActions` recomputes every action from current values on each change and
 * also rebuilds the Open Recent submenu. That submenu is rebuilt again just before each showing,
 * so disabled entries reflect files that exist at that moment. `populate` puts the same action
 * objects into the menu bar, and the toolbar reuses them.
 */
#include "ui/window/AppActions.h"

#include "app/AppCommandCenter.h"
#include "app/state/AppState.h"
#include "app/state/AppUIState.h"
#include "platform/UndoManager.h"
#include "platform/qt/QtText.h"
#include "ui/common/Symbols.h"

#include <QMenuBar>

#include <filesystem>

namespace tl {
namespace {

using ui::symbolIcon;

// Passes the title through `toQtLabel` and replaces any earlier shortcut. With the default empty
// sequence, the action ends up with no shortcut.
void setup(QAction& action, const char* title, const QKeySequence& shortcut = {})
{
    action.setText(toQtLabel(title));
    action.setShortcut(shortcut);
}

// Tool actions never get a shortcut. Their icon comes from the symbol name through `symbolIcon`.
void setupTool(QAction& action, const char* title, const char* symbol)
{
    setup(action, title);
    action.setIcon(symbolIcon(QString::fromLatin1(symbol)));
}

// "Undo Edit Image": the verb and the name of the step it would replay, when the step has one.
QString namedStep(const QString& verb, const std::string& actionName)
{
    // An empty name leaves the bare verb, as in "Undo". A step named "Edit Image" gives "Undo Edit
    // Image".
    if (actionName.empty()) return verb;
    return verb + QLatin1Char(' ') + toQtLabel(actionName);
}

// The constructor, the trigger connections and `updateActions` all walk these same three pairs. A
// mode added here gets its checkable setup, its group membership, its trigger and its enabled and
// checked state together.
constexpr std::pair<LibraryViewMode, QAction AppActions::*> viewModeActions[] = {
    { LibraryViewMode::grid, &AppActions::viewGrid },
    { LibraryViewMode::list, &AppActions::viewList },
    { LibraryViewMode::single, &AppActions::viewSingle },
};

} // namespace

// The handlers are moved in, and either one may be empty. Triggering Quit or Settings then does
// nothing.
AppActions::AppActions(AppCommandCenter& commandCenter, UndoManager& undoManager, Handlers handlers, QObject* parent)
    : QObject(parent)
    , commandCenter_(commandCenter)
    , undoManager_(undoManager)
    , handlers_(std::move(handlers))
{
    setup(newProject, "New Project", QKeySequence(Qt::CTRL | Qt::Key_N));
    setup(open, "Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
    setup(closeProject, "Close Project", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    setup(save, "Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    setup(saveAs, "Save As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    setup(exportWallpaper, "Export Dynamic Wallpaper...");
    setup(setDesktopBackground, "Set as Desktop Background...");
    setup(importDynamicWallpaper, "Import Dynamic Wallpaper...");
    setup(settings, "Settings...", QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // Qt uses these roles to move Settings and Quit into the application menu on platforms that
    // have one.
    settings.setMenuRole(QAction::PreferencesRole);
    setup(quit, "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit.setMenuRole(QAction::QuitRole);
    setup(undo, "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    setup(redo, "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    setup(deleteAllTweens, "Delete All");
    // This title is only the starting value, because `updateActions` switches it between Play and
    // Pause.
    setup(playback, "Play Playback", QKeySequence(Qt::Key_Space));
    setup(checkForUpdates, "Check for Updates...", QKeySequence(Qt::CTRL | Qt::Key_U));
    // Icon text is the short toolbar label. The menu keeps the full text with its ellipsis.
    open.setIconText(QStringLiteral("Open"));
    save.setIcon(symbolIcon(QStringLiteral("internaldrive")));
    exportWallpaper.setIconText(QStringLiteral("Export"));
    exportWallpaper.setIcon(symbolIcon(QStringLiteral("arrow.up.doc")));
    setupTool(importImages, "Import Images...", "plus");
    setupTool(generateTimeline, "Generate Timeline...", "sparkles");
    setupTool(autoTween, "Auto Tween...", "wand.and.stars");
    setupTool(viewGrid, "Grid", "square.grid.2x2");
    setupTool(viewList, "List", "list.bullet");
    setupTool(viewSingle, "Single", "photo");
    setupTool(toggleInspector, "Inspector", "sidebar.right");
    // Checkable, so the button's pressed look is the column's shown state.
    toggleInspector.setCheckable(true);
    // A QActionGroup is exclusive by default, so checking one view mode unchecks the other two.
    for (const auto& [mode, member] : viewModeActions) {
        (this->*member).setCheckable(true);
        viewModes.addAction(&(this->*member));
    }
    openRecentMenu.setTitle(QStringLiteral("Open Recent"));
    tweensMenu.setTitle(QStringLiteral("Tweens"));
    tweensMenu.addAction(&deleteAllTweens);

    connectActions();

    AppState& state = commandCenter_.appState;
    // Every observed value funnels into the same full refresh rather than updating only the
    // actions it affects.
    const auto refresh = [this] { updateActions(); };
    observations_.push_back(state.images.observe(refresh));
    observations_.push_back(state.mode.observe(refresh));
    observations_.push_back(state.isDirty.observe(refresh));
    observations_.push_back(state.currentProjectPath.observe(refresh));
    observations_.push_back(state.recentProjects.observe(refresh));
    AppUIState& ui = commandCenter_.uiState;
    observations_.push_back(ui.isTimelinePlaying.observe(refresh));
    observations_.push_back(ui.viewMode.observe(refresh));
    observations_.push_back(ui.isHoveringOpenButton.observe(refresh));
    observations_.push_back(ui.showsInspector.observe(refresh));
    observations_.push_back(undoManager_.observeChanges(refresh));
    // Existence of recent packages is tested each time the submenu opens.
    connect(&openRecentMenu, &QMenu::aboutToShow, this, [this] { rebuildOpenRecentMenu(); });
    // Runs once so that enabled states and titles are right before any change notification
    // arrives.
    updateActions();
}

void AppActions::connectActions()
{
    AppCommandCenter& commands = commandCenter_;
    // The lambdas hold the command center by reference, so it must outlive this object. The
    // connections end when this object is destroyed, because `this` is their context.
    connect(&newProject, &QAction::triggered, this, [&commands] { commands.requestNewProject(); });
    connect(&open, &QAction::triggered, this, [&commands] { commands.requestOpen(); });
    connect(&closeProject, &QAction::triggered, this, [&commands] { commands.requestCloseProject(); });
    connect(&save, &QAction::triggered, this, [&commands] { commands.save(); });
    connect(&saveAs, &QAction::triggered, this, [&commands] { commands.saveProjectAs(); });
    connect(&exportWallpaper, &QAction::triggered, this, [&commands] { commands.requestExport(); });
    connect(
        &importDynamicWallpaper, &QAction::triggered, this, [&commands] { commands.requestImportDynamicWallpaper(); });
    connect(&deleteAllTweens, &QAction::triggered, this, [&commands] { commands.confirmDeleteAllTweens(); });
    connect(&playback, &QAction::triggered, this, [&commands] { commands.togglePlayback(); });
    connect(&checkForUpdates, &QAction::triggered, this, [&commands] { commands.checkForUpdates(); });
    connect(&undo, &QAction::triggered, this, [this] {
        // The check makes a trigger with nothing to undo a no-op.
        if (undoManager_.canUndo()) undoManager_.undo();
    });
    connect(&redo, &QAction::triggered, this, [this] {
        if (undoManager_.canRedo()) undoManager_.redo();
    });
    connect(&quit, &QAction::triggered, this, [this] {
        // An empty handler is skipped instead of being called.
        if (handlers_.quit) handlers_.quit();
    });
    connect(&settings, &QAction::triggered, this, [this] {
        if (handlers_.showSettings) handlers_.showSettings();
    });
    connectToolbarActions();
}

void AppActions::connectToolbarActions()
{
    AppCommandCenter& commands = commandCenter_;
    connect(&importImages, &QAction::triggered, this, [&commands] { commands.presentImportPanel(); });
    connect(&generateTimeline, &QAction::triggered, this, [&commands] { commands.requestGenerateTimeline(); });
    connect(&autoTween, &QAction::triggered, this, [&commands] { commands.requestAutoTween(); });
    // `mode = mode` copies each pair's mode into its own lambda, so every action still sets its
    // own mode after the loop ends.
    for (const auto& [mode, member] : viewModeActions) {
        connect(&(this->*member), &QAction::triggered, this,
            [&commands, mode = mode] { commands.uiState.viewMode = mode; });
    }
    // The action has already flipped its check when this runs; the state takes the check.
    connect(&toggleInspector, &QAction::triggered, this,
        [&commands](bool checked) { commands.uiState.showsInspector = checked; });
}

void AppActions::populate(QMenuBar& menuBar)
{
    // The menu bar creates the four top-level menus. The actions and the two submenus stay members
    // of this object and are only referenced there.
    QMenu* file = menuBar.addMenu(QStringLiteral("&File"));
    file->addAction(&newProject);
    file->addAction(&open);
    file->addMenu(&openRecentMenu);
    file->addAction(&closeProject);
    file->addSeparator();
    file->addAction(&importDynamicWallpaper);
    file->addSeparator();
    file->addAction(&save);
    file->addAction(&saveAs);
    file->addSeparator();
    file->addAction(&exportWallpaper);
    file->addAction(&setDesktopBackground);
    file->addSeparator();
    file->addAction(&settings);
    file->addSeparator();
    file->addAction(&quit);

    QMenu* edit = menuBar.addMenu(QStringLiteral("&Edit"));
    edit->addAction(&undo);
    edit->addAction(&redo);
    edit->addSeparator();
    edit->addMenu(&tweensMenu);

    QMenu* playbackMenu = menuBar.addMenu(QStringLiteral("&Playback"));
    playbackMenu->addAction(&playback);

    // A build without the update check has nothing for Help to offer.
    if (commandCenter_.updateCheck) {
        // The Help menu is created only in this branch. Without an update check, `checkForUpdates`
        // appears in no menu.
        QMenu* help = menuBar.addMenu(QStringLiteral("&Help"));
        help->addAction(&checkForUpdates);
    }
}

// With an empty image list, Export, Set as Desktop Background and all three view modes are
// disabled. Save follows `isDirty` alone.
void AppActions::updateActions()
{
    const AppState& state = commandCenter_.appState;
    closeProject.setEnabled(commandCenter_.hasDocument());
    save.setEnabled(state.isDirty.get());
    exportWallpaper.setEnabled(!state.images.get().empty());
    setDesktopBackground.setEnabled(!state.images.get().empty());
    deleteAllTweens.setEnabled(commandCenter_.hasTweens());
    playback.setEnabled(commandCenter_.canPlayTimeline());
    playback.setText(commandCenter_.uiState.isTimelinePlaying.get() ? QStringLiteral("Pause Playback")
                                                                    : QStringLiteral("Play Playback"));
    // The folder icon fills while the pointer is over the toolbar's Open button, a state that
    // ContentView writes into the UI state.
    open.setIcon(symbolIcon(
        commandCenter_.uiState.isHoveringOpenButton.get() ? QStringLiteral("folder.fill") : QStringLiteral("folder")));
    autoTween.setEnabled(state.hasMultipleKeyImages());
    for (const auto& [mode, member] : viewModeActions) {
        QAction& action = this->*member;
        action.setEnabled(!state.images.get().empty());
        // The check follows `viewMode` from the store. A mode changed elsewhere therefore moves
        // the group's check too.
        action.setChecked(commandCenter_.uiState.viewMode.get() == mode);
    }
    undo.setEnabled(undoManager_.canUndo());
    redo.setEnabled(undoManager_.canRedo());
    // Titles follow the name of the step on top of each stack, so Undo and Redo read differently
    // after each edit.
    undo.setText(namedStep(QStringLiteral("Undo"), undoManager_.undoActionName()));
    redo.setText(namedStep(QStringLiteral("Redo"), undoManager_.redoActionName()));
    toggleInspector.setChecked(commandCenter_.uiState.showsInspector.get());
    // The recent list is rebuilt on every refresh, not only when `recentProjects` changes.
    rebuildOpenRecentMenu();
}

void AppActions::rebuildOpenRecentMenu()
{
    // Deferred deletion: an item of this menu may be the one being triggered now.
    for (QAction* item : openRecentMenu.actions()) {
        openRecentMenu.removeAction(item);
        // Items that `addAction` created belong to this menu and are deleted here. Anything owned
        // by another object is only removed from the menu.
        if (item->parent() == &openRecentMenu) item->deleteLater();
    }
    const auto& projects = commandCenter_.appState.recentProjects.get();
    if (projects.empty()) {
        // With no recent projects, a single disabled placeholder is shown and there is no Clear
        // Menu item.
        openRecentMenu.addAction(QStringLiteral("No Recent Projects"))->setEnabled(false);
        return;
    }
    for (const auto& project : projects) {
        QAction* item = openRecentMenu.addAction(toQtLabel(project.displayName));
        const std::filesystem::path path(project.path);
        // With the `error_code` overload, `exists` does not throw. A failed check returns false,
        // which leaves the item disabled.
        std::error_code error;
        item->setEnabled(std::filesystem::exists(path, error));
        // The path is captured by value, so each item opens its own project after the loop's
        // locals are gone.
        connect(item, &QAction::triggered, this, [this, path] { commandCenter_.requestOpenRecent(path); });
    }
    openRecentMenu.addSeparator();
    QAction* clear = openRecentMenu.addAction(QStringLiteral("Clear Menu"));
    // Clearing goes through the command center. The changed `recentProjects` then triggers a
    // refresh that rebuilds this menu.
    connect(clear, &QAction::triggered, this, [this] { commandCenter_.clearRecentProjects(); });
}

} // namespace tl
