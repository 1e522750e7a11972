/*
 * Checks the update feed on a worker thread and reports the result on the main thread. check()
 * builds the address, starts a jthread that fetches and classifies the feed, and schedules
 * finish() back through the scheduler. Background checks record their time in the defaults and
 * chain a timer for the next one. cycle_ tags each timer, so bumping it cancels pending timers.
 * Every deferred callback holds a lifetime token and does nothing once the checker is gone.
 */
#include "app/update/UpdateChecker.h"

#include "app/update/ServerAddresses.h"
#include "platform/ExceptionText.h"
#include "platform/Log.h"

#include <variant>

namespace tl {
namespace {

constexpr std::chrono::seconds feedTimeout { 30 };

struct NoUpdate { };
struct CheckFailed {
    std::string message;
};

} // namespace

struct UpdateCheckOutcome {
    std::variant<AppcastItem, NoUpdate, CheckFailed> result;
};

namespace {

UpdateCheckOutcome fetchOutcome(
    HttpTransport& transport, const std::string& url, const std::string& version, std::stop_token stop, bool& cancelled)
{
    HttpRequest request;
    request.url = url;
    request.timeout = feedTimeout;
    auto response = transport.send(request, stop);
    // A cancelled transfer is flagged so the worker drops its result without reporting anything.
    if (!response) {
        cancelled = response.error().isCancellation();
        return { CheckFailed { response.error().description() } };
    }
    if (!response.value().succeeded()) {
        return { CheckFailed {
            "The update server answered with status " + std::to_string(response.value().status) + "." } };
    }
    const std::string& body = response.value().body;
    // A body with neither marker counts as a failed read, not as "no update".
    if (body.find("<rss") == std::string::npos && body.find("<channel") == std::string::npos) {
        return { CheckFailed { "The update feed could not be read." } };
    }
    if (auto update = newestUpdate(parseAppcast(body), version)) return { std::move(*update) };
    return { NoUpdate {} };
}

} // namespace

UpdateChecker::UpdateChecker(PlatformServices platform, UpdateChannelManager& channels,
    std::function<void(const std::string&)> openLink, std::string currentVersion)
    : platform_(platform)
    , channels_(channels)
    , openLink_(std::move(openLink))
    , currentVersion_(std::move(currentVersion))
{
}

UpdateChecker::~UpdateChecker()
{
    // The worker uses this object, so it is stopped and joined before any member is destroyed.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

std::string UpdateChecker::feedURL() const
{
    auto url = channels_.feedURL(updateFeedBaseURL(platform_.environment));
    log("Update feed: " + url);
    return url;
}

void UpdateChecker::start(NotificationCenter& notifications)
{
    // Posted from whichever thread changed the channel; the check starts on the main thread.
    channelObservation_ = notifications.observe(std::string(UpdateChannelManager::channelChangedNotification),
        [this, alive = lifetime_.token()](const NotificationUserInfo&) {
            // The notification may arrive on any thread. The restart is pushed onto the main
            // thread with no delay.
            platform_.scheduler.schedule(std::chrono::milliseconds(0), [this, alive] {
                if (alive.expired()) return;
                resetUpdateCycle();
                checkForUpdatesInBackground();
            });
        });
    log(std::string("Update checks on the ") + std::string(rawValue(channels_.currentChannel())) + " channel");
    const auto last = platform_.defaults.real(lastCheckTimeKey);
    const auto now = std::chrono::duration<double>(platform_.clock.systemNow().time_since_epoch()).count();
    const auto interval = std::chrono::duration<double>(checkInterval).count();
    // A clock that has gone backwards (now < last) also triggers a check at once rather than a
    // wait.
    if (!last || now - *last >= interval || now < *last) {
        checkForUpdatesInBackground();
        return;
    }
    // Waits out the rest of the day. For example, a check 20 hours ago gives 86400 - 72000 = 14400
    // s, which is 14,400,000 ms.
    scheduleCycle(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(interval - (now - *last))));
}

void UpdateChecker::resetUpdateCycle()
{
    // Timers scheduled earlier hold the old number, so each one finds a mismatch and returns
    // without checking.
    ++cycle_;
}

void UpdateChecker::scheduleCycle(std::chrono::milliseconds delay)
{
    // The cycle number is captured now and compared when the timer fires.
    platform_.scheduler.schedule(delay, [this, alive = lifetime_.token(), cycle = cycle_] {
        if (alive.expired() || cycle != cycle_) return;
        checkForUpdatesInBackground();
    });
}

void UpdateChecker::checkForUpdatesInBackground()
{
    check(false);
}

void UpdateChecker::checkForUpdates()
{
    check(true);
}

void UpdateChecker::check(bool interactive)
{
    auto url = feedURL();
    if (routesNowhere(url)) {
        log("No update server is set: updates are not checked");
        if (interactive) {
            platform_.dialogs.runAlert(Alert {
                .message = "No Update Server",
                .informativeText
                = "This build of Tidelumine has no update server set, so it cannot look for a newer version.",
                .style = AlertStyle::informational,
                .buttons = { "OK" },
            });
        }
        return;
    }
    // One check at a time: a newer request replaces the one under way.
    if (worker_.joinable()) {
        // join blocks the calling thread until the previous request returns. The stop token lets
        // the transport cut it short.
        worker_.request_stop();
        worker_.join();
    }
    // The address and version are copied into the thread, so it reads neither from members that
    // may change meanwhile.
    worker_ = std::jthread([this, alive = lifetime_.token(), url = std::move(url), interactive,
                               version = currentVersion_](std::stop_token stop) {
        bool cancelled = false;
        // Whatever goes wrong on this thread is a failed check, never the end of the program.
        auto outcome = [&]() -> UpdateCheckOutcome {
            try {
                return fetchOutcome(platform_.transport, url, version, stop, cancelled);
            } catch (...) {
                return { CheckFailed { currentExceptionText() } };
            }
        }();
        // A replaced check that was cancelled posts nothing. A check that completes schedules
        // finish() as usual.
        if (cancelled) return;
        platform_.scheduler.schedule(
            std::chrono::milliseconds(0), [this, alive, outcome = std::move(outcome), interactive] {
                if (!alive.expired()) finish(outcome, interactive);
            });
    });
}

void UpdateChecker::finish(const UpdateCheckOutcome& outcome, bool interactive)
{
    // Only background checks advance the cycle. A failed background check also records its time,
    // so the next attempt waits the full interval. Bumping cycle_ drops any other pending timer
    // before the next one is set.
    if (!interactive) {
        const auto now = std::chrono::duration<double>(platform_.clock.systemNow().time_since_epoch()).count();
        platform_.defaults.set(lastCheckTimeKey, now);
        ++cycle_;
        scheduleCycle(checkInterval);
    }
    if (const auto* update = std::get_if<AppcastItem>(&outcome.result)) {
        log("Update found: " + update->displayVersion + " (" + update->version + ")");
        // Background checks show this dialog too. Only "no update" and failure results stay silent
        // when not interactive.
        const auto answer = platform_.dialogs.runAlert(Alert {
            .message = "A new version of Tidelumine is available!",
            .informativeText = "Tidelumine " + update->displayVersion + " is available; you have " + currentVersion_
                + ". The release page has the download:\n" + update->link,
            .style = AlertStyle::informational,
            .buttons = update->link.empty() ? std::vector<std::string> { "OK" }
                                            : std::vector<std::string> { "View Release", "Later" },
        });
        // Index 0 is "View Release" when a link exists. With no link, the only button is "OK" and
        // nothing is opened.
        if (answer == 0 && !update->link.empty() && openLink_) openLink_(update->link);
    } else if (std::holds_alternative<NoUpdate>(outcome.result)) {
        log("No updates available");
        if (interactive) {
            platform_.dialogs.runAlert(Alert {
                .message = "You're up to date!",
                .informativeText = "Tidelumine " + currentVersion_ + " is the newest version available.",
                .style = AlertStyle::informational,
                .buttons = { "OK" },
            });
        }
    } else {
        const auto& failure = std::get<CheckFailed>(outcome.result);
        log("Update check failed: " + failure.message);
        if (interactive) {
            platform_.dialogs.runAlert(Alert {
                .message = "Update Error!",
                .informativeText = "An error occurred while checking for updates: " + failure.message,
                .style = AlertStyle::critical,
                .buttons = { "OK" },
            });
        }
    }
}

} // namespace tl
