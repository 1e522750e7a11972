#pragma once

#include "desktop/DesktopInstall.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/LocationProvider.h"
#include "platform/WorkerRuns.h"

#include <QObject>

class QAction;
class QWidget;

#include <functional>
#include <memory>
#include <optional>

namespace tl {
class AppState;
}

namespace tl::ui {

class InspectorView;

// "Set as Desktop Background...": installs the project, as an export writes it, for the running
// desktop on a worker thread, showing its progress, and tells the user what happened. A desktop
// whose background cannot be set is named at once, before anything is asked or written. The times
// of a time-mode wallpaper are worked out for the inspector's place and today, and kept right each
// day after; the user is asked for a place when there is none.
class DesktopBackgroundController final : public QObject {
    Q_OBJECT
public:
    struct InstallProgress {
        std::size_t done = 0;
        std::size_t total = 0; // 0 until the frames are counted
    };

    struct Services {
        std::function<std::optional<Location>()> inspectorLocation;
        // None when the user declines to give one.
        std::function<std::optional<Location>()> askLocation;
        std::function<void(const Alert&)> tell;
        // The install's progress: frames written of all, while it runs; none once it has ended.
        std::function<void(const std::optional<InstallProgress>&)> showProgress = [](const auto&) {};
        std::function<std::unique_ptr<DesktopBackground>()> makeBackground = makeGioDesktopBackground;
        // What keeps the installed times right each day; none leaves them as installed.
        std::function<std::optional<desktop::RefreshSchedule>(const Environment&)> makeSchedule
            = [](const Environment& variables) { return desktop::userRefreshSchedule(variables); };
        const Environment* environment = &processEnvironment();
    };

    DesktopBackgroundController(AppState& appState, Services services, QObject* parent = nullptr);

    // The window's controller behind `action`: the inspector's sun preview gives the place, a prompt
    // asks for one, and alerts tell the outcome.
    static DesktopBackgroundController* attach(
        QAction& action, AppState& appState, InspectorView& inspector, Dialogs& dialogs, QWidget& window);

    void setProjectAsDesktopBackground();
    bool isRunning() const { return running_; }

    // Tests: waits until the worker has finished (its post still needs the event loop).
    void waitForWorkers() { runs_.waitForWorkers(); }

private:
    void finish(const Result<desktop::InstallReport, desktop::DesktopError>& outcome);

    AppState& appState_;
    Services services_;
    bool running_ = false;
    WorkerRuns runs_;
};

} // namespace tl::ui
