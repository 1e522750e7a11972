/*
 * Wires the application's long-lived services together and drives startup. The constructor builds
 * each member in declaration order from the platform services. It then links the command center to
 * the update check and the generation services to the settings. start() opens the documents given
 * on the command line, shows the main window, and then launches the leftover-folder sweep on its
 * own thread. The settings store and the settings window are created lazily on first request.
 */
#include "shell/TidelumineApp.h"

#include "app/WorkingFolderSweep.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "shell/SettingsView.h"
#include "ui/window/MainWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace tl {

TidelumineApp::TidelumineApp(PlatformServices services)
    : channels(services.defaults, notifications)
    , lifecycle(services.scheduler, [] { QCoreApplication::quit(); })
    , appState(services.defaults)
    , uiState(services.defaults)
    , projectIO(services.dialogs, services.scheduler)
    , saveFlow(projectIO, uiState)
    , commandCenter(appState, uiState, projectIO, saveFlow)
#if TIDELUMINE_UPDATE_CHECK
    , updater(
          services, channels,
          [](const std::string& link) { QDesktopServices::openUrl(QUrl(QString::fromStdString(link))); },
          mainBundle().shortVersion.value_or("0"))
#endif
    , generation(services.transport, services.defaults, services.environment, services.clock)
    , services_(services)
{
#if TIDELUMINE_UPDATE_CHECK
    // The window offers Check for Updates only when there is a check to run.
    commandCenter.updateCheck = [this] { updater.checkForUpdates(); };
#endif
    // The sheets reach the server the settings window names, custom address included.
    generation.serverURL = [this] { return settings().serverURL(); };
}

TidelumineApp::~TidelumineApp() = default;

void TidelumineApp::start(const std::vector<std::filesystem::path>& documents)
{
    for (const auto& document : documents) {
        // Documents are handed to the lifecycle before the main window exists and before launch is
        // reported finished. A path it refuses is only logged.
        if (!lifecycle.openFile(document)) log("Not a Tidelumine project: " + document.string());
    }
    window_ = std::make_unique<MainWindow>(commandCenter, lifecycle, generation,
        AppActions::Handlers {
            .quit = [this] { requestQuit(); },
            .showSettings = [this] { showSettings(); },
        });
    lifecycle.applicationDidFinishLaunching();
#if TIDELUMINE_UPDATE_CHECK
    updater.start(notifications);
#endif
    window_->show();
    // Started last, once the window is shown, so startup never waits for the sweep. The jthread is
    // declared last, so it is destroyed first and joins before any other member goes away.
    workingFolderSweep_ = std::jthread(sweepAbandonedWorkingFolders);
}

void TidelumineApp::requestQuit()
{
    // Any other reply leaves the decision to the lifecycle's unsaved-changes flow.
    if (lifecycle.applicationShouldTerminate() == AppLifecycleDelegate::TerminateReply::now) {
        QCoreApplication::quit();
    }
}

AppSettings& TidelumineApp::settings()
{
    if (!settings_) settings_ = std::make_unique<AppSettings>(services_.defaults, channels, services_.environment);
    return *settings_;
}

void TidelumineApp::showSettings()
{
    // The window is created once and reused. It is declared after window_, so it is destroyed
    // before its parent, and Qt then drops it from the parent's children instead of deleting it
    // twice.
    if (!settingsWindow_) settingsWindow_ = std::make_unique<SettingsView>(settings(), mainBundle(), window_.get());
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

} // namespace tl
