/*
 * Drives "Set as Desktop Background": it builds the wallpaper from the current project, checks the
 * data folder and the desktop, gets a place when needed, then installs on a worker run. Progress
 * and the outcome come back to the main thread through runs_. attach() fills Services from the
 * window's inspector, a prompt, the dialogs and a progress dialog that is made on demand. running_
 * is set just before the run starts and cleared in finish(), so a second trigger while an install
 * runs does nothing. Every refusal or failure ends in one alert through services_.tell.
 */
#include "ui/desktop/DesktopBackgroundController.h"

#include "app/state/AppState.h"
#include "desktop/ProjectWallpaper.h"
#include "platform/UserFolders.h"
#include "platform/qt/EventLoop.h"
#include "ui/desktop/LocationPrompt.h"
#include "ui/inspector/InspectorView.h"
#include "ui/inspector/SolarDebugView.h"

#include <QAction>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

namespace tl::ui {

namespace {

// Separates the messages with a blank line: {"a", "b"} gives "a\n\nb", and an empty list gives "".
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n\n") + line;
    return text;
}

Alert failure(const std::string& text)
{
    return { "The desktop background could not be set.", text, AlertStyle::warning, { "OK" } };
}

} // namespace

DesktopBackgroundController::DesktopBackgroundController(AppState& appState, Services services, QObject* parent)
    : QObject(parent)
    , appState_(appState)
    , services_(std::move(services))
    , runs_(postToMainThread)
{
}

DesktopBackgroundController* DesktopBackgroundController::attach(
    QAction& action, AppState& appState, InspectorView& inspector, Dialogs& dialogs, QWidget& window)
{
    Services services;
    // The sun preview exists once the inspector has shown it; before that there is no place yet.
    services.inspectorLocation = [inspector = QPointer<InspectorView>(&inspector)]() -> std::optional<Location> {
        // The QPointer becomes null when the inspector is destroyed, so a closed inspector gives
        // no place instead of a dangling call.
        if (!inspector || !inspector->solarView()) return std::nullopt;
        return inspector->solarView()->model().effectiveLocation();
    };
    // Capturing the window by reference holds because the controller, which owns these functions,
    // is the window's child.
    services.askLocation = [&window] { return LocationPrompt::ask(&window); };
    services.tell = [&dialogs](const Alert& alert) { dialogs.runAlert(alert); };
    // Made when an install starts and gone when it ends, so nothing of it shows in between.
    services.showProgress = [&window, shown = std::make_shared<QPointer<QProgressDialog>>()](
                                const std::optional<InstallProgress>& now) {
        if (!now) {
            // The dialog is hidden at once and deleted later, because the call may come from
            // within its own event handling.
            if (*shown) {
                (*shown)->hide();
                (*shown)->deleteLater();
            }
            *shown = nullptr;
            return;
        }
        if (!*shown) {
            *shown = new QProgressDialog(&window);
            (*shown)->setWindowTitle("Set as Desktop Background");
            (*shown)->setCancelButton(nullptr);
            (*shown)->setAutoClose(false);
            (*shown)->setAutoReset(false);
        }
        QProgressDialog& dialog = **shown;
        // A total of 0 shows a generic label; done 3 of total 10 shows "Writing frame 3 of 10…".
        dialog.setLabelText(now->total == 0 ? "Setting the desktop background\u2026"
                                            : QString("Writing frame %1 of %2\u2026").arg(now->done).arg(now->total));
        dialog.setRange(0, static_cast<int>(now->total)); // no total yet: a busy bar
        dialog.setValue(static_cast<int>(now->done));
        dialog.show();
    };
    auto* controller = new DesktopBackgroundController(appState, std::move(services), &window);
    connect(&action, &QAction::triggered, controller, [controller] { controller->setProjectAsDesktopBackground(); });
    return controller;
}

void DesktopBackgroundController::setProjectAsDesktopBackground()
{
    // A second trigger during an install is ignored and the user is not told.
    if (running_) return;
    const auto& path = appState_.currentProjectPath.get();
    // An unsaved project is named "Dynamic Wallpaper"; otherwise the project file's stem gives the
    // name.
    auto source = desktop::projectWallpaper(
        path ? path->stem().string() : std::string("Dynamic Wallpaper"), appState_.images.get(), appState_.mode.get());
    if (!source) return services_.tell(failure(source.error().text));
    const auto dataHome = userDataFolder(*services_.environment);
    if (!dataHome)
        return services_.tell(failure("Your data folder could not be found (neither XDG_DATA_HOME nor HOME is set)."));

    const RunningDesktop desktop = runningDesktop(*services_.environment);
    // An unsupported desktop is reported before any place is asked for or any file is written.
    if (desktop.family == DesktopFamily::other)
        return services_.tell({ "The desktop background cannot be set here.",
            desktop::unsupportedDesktopText(desktop)
                + " Export the wallpaper and choose it in the desktop's own settings.",
            AlertStyle::warning, { "OK" } });
    // Place {0, 0} with today's local date in the current zone; only a sun schedule on a
    // non-Plasma desktop sets the place.
    desktop::SolarDay day { { 0, 0 }, desktop::localToday(), TimeZone::current() };
    // Plasma shows a light/dark pair, which needs no place.
    if (std::holds_alternative<desktop::SolarSchedule>(source.value().wallpaper.layout)
        && desktop.family != DesktopFamily::plasma) {
        auto place = services_.inspectorLocation();
        // The inspector's place comes first and the prompt second; a declined prompt ends here
        // silently, before running_ is set.
        if (!place) place = services_.askLocation();
        if (!place) return;
        day.place = *place;
    }

    running_ = true;
    // An empty progress has total 0, so the dialog first shows a busy bar.
    services_.showProgress(InstallProgress {});
    // The background and the schedule are made here on the main thread and moved into the run. The
    // shared pointer keeps the lambda copyable.
    runs_.start([this, source = std::move(source).value(), day, dataHome = *dataHome, desktop,
                    origin = path.value_or(std::filesystem::path()),
                    background = std::shared_ptr<DesktopBackground>(services_.makeBackground()),
                    schedule = services_.makeSchedule ? services_.makeSchedule(*services_.environment) : std::nullopt](
                    const WorkerRuns::Run& run) mutable {
        const desktop::DesktopProgress progress = [this, &run](std::size_t done, std::size_t total) {
            // Each progress update is posted to the main thread, where the dialog lives.
            run.post([this, done, total] { services_.showProgress(InstallProgress { done, total }); });
        };
        auto outcome = desktop::installDesktopWallpaper(
            source, day, dataHome, desktop, *background, progress, { schedule ? &*schedule : nullptr, origin });
        // The end goes through postAlways, while progress uses post.
        run.postAlways([this, outcome = std::move(outcome)] { finish(outcome); });
    });
}

void DesktopBackgroundController::finish(const Result<desktop::InstallReport, desktop::DesktopError>& outcome)
{
    running_ = false;
    // The progress dialog is closed before the alert opens.
    services_.showProgress(std::nullopt);
    if (!outcome) return services_.tell(failure(outcome.error().text));
    const desktop::InstallReport& report = outcome.value();
    // An install that wrote the files but did not apply them is a warning that lists the report's
    // messages.
    services_.tell({ report.applied ? "The desktop background is set." : "The wallpaper's files are written.",
        joined(report.messages), report.applied ? AlertStyle::informational : AlertStyle::warning, { "OK" } });
}

} // namespace tl::ui
