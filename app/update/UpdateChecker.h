#pragma once

#include "app/PlatformServices.h"
#include "app/update/Appcast.h"
#include "app/update/UpdateChannel.h"
#include "platform/Lifetime.h"
#include "platform/NotificationCenter.h"
#include "platform/Observation.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace tl {

struct UpdateCheckOutcome;

// Reads the channel's update feed on a worker thread and tells the user when a
// newer release is out, with a link to it. It never downloads or installs.
// Background checks repeat every 24 hours and stay silent when they fail. A feed
// address that routes nowhere (the build's default) is never asked.
// Called on the main thread; results come back to it through the scheduler.
// A build without it (TIDELUMINE_UPDATE_CHECK off) compiles none of it.
class UpdateChecker {
public:
    static constexpr std::string_view lastCheckTimeKey = "TidelumineLastUpdateCheckTime";
    static constexpr std::chrono::hours checkInterval { 24 };

    UpdateChecker(PlatformServices platform, UpdateChannelManager& channels,
        std::function<void(const std::string&)> openLink, std::string currentVersion);
    ~UpdateChecker();
    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Starts the cycle: checks now when the last check is a day old or unknown,
    // otherwise when it will be; restarts it with an immediate background check
    // whenever the update channel changes.
    void start(NotificationCenter& notifications);
    // Forgets the scheduled check; the next check starts a new cycle.
    void resetUpdateCycle();
    void checkForUpdatesInBackground();
    // Asked for by the user: says what it found, also when there is nothing new.
    void checkForUpdates();
    // The feed address of the current channel, read afresh each time.
    std::string feedURL() const;

private:
    void check(bool interactive);
    void finish(const UpdateCheckOutcome& outcome, bool interactive);
    void scheduleCycle(std::chrono::milliseconds delay);

    PlatformServices platform_;
    UpdateChannelManager& channels_;
    std::function<void(const std::string&)> openLink_;
    std::string currentVersion_;
    int cycle_ = 0;
    Observation channelObservation_;
    std::jthread worker_;
    Lifetime lifetime_;
};

} // namespace tl
