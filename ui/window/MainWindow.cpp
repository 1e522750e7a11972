/*
 * Main window that owns the undo manager and the action registry, and hosts ContentView as its
 * central widget with that view's toolbar. The constructor lends the undo manager to the store,
 * fills the menu bar and adds the saves indicator. The destructor takes the manager back from the
 * store. Each show event attaches the lifecycle delegate, and a close asks the delegate first,
 * which may finish the close later through a callback.
 */
#include "ui/window/MainWindow.h"

#include "app/AppCommandCenter.h"
#include "app/AppLifecycleDelegate.h"
#include "app/package/SaveFlowCoordinator.h"
#include "app/state/AppState.h"
#include "platform/qt/EventLoop.h"
#include "ui/window/ContentView.h"
#include "ui/window/FinishingSavesIndicator.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>

namespace tl {

MainWindow::MainWindow(AppCommandCenter& commandCenter, AppLifecycleDelegate& lifecycle, GenerationServices& generation,
    AppActions::Handlers handlers)
    : commandCenter_(commandCenter)
    , lifecycle_(lifecycle)
    , undoManager_(std::make_shared<UndoManager>(qtEventEndScheduler()))
    , actions_(new AppActions(commandCenter, *undoManager_, std::move(handlers), this))
    , title_(*this, commandCenter.appState)
{
    resize(1200, 800);
    // The store holds the manager through a shared pointer, which is why the destructor resets it.
    commandCenter_.appState.undoManager = undoManager_;
    actions_->populate(*menuBar());
    auto* content = new ContentView(commandCenter_, *actions_, generation, this);
    addToolBar(content->toolbar());
    setCentralWidget(content);
    new ui::FinishingSavesIndicator(*this, commandCenter_.saveFlow.isFinishingSaves);
}

MainWindow::~MainWindow()
{
    // The store outlives the window; its undo actions must not outlive the manager.
    commandCenter_.appState.undoManager.reset();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Runs on every show event, not only the first one.
    lifecycle_.attach(commandCenter_);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The QPointer is null if the window is deleted before the delegate calls back, so a late
    // callback then does nothing.
    const bool mayClose = lifecycle_.windowShouldClose([window = QPointer<MainWindow>(this)] {
        if (window) window->close();
    });
    if (mayClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

} // namespace tl
