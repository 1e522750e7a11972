/*
 * Tests the appcast parser and version comparison, then UpdateChecker against a loopback HTTP
 * server that serves a stable and a beta feed and counts requests per path. The feed base comes
 * from SPARKLE_FEED_BASE_URL in a fixed environment, and requests go through a real curl
 * transport. Results come back through a manual scheduler that the test runs by hand, so deliver()
 * completes one check at a time. Scripted dialogs answer alerts in order and record them, and a
 * log recorder keeps messages for the checks.
 */
#include "app/AppSettings.h"
#include "app/update/Appcast.h"
#include "app/update/ServerAddresses.h"
#include "app/update/UpdateChecker.h"
#include "platform/http/CurlTransport.h"
#include "support/LogRecorder.h"
#include "support/LoopbackServer.h"
#include "support/ScriptedDialogs.h"
#include "support/UnreachableTransport.h"

#include <gmock/gmock.h>

#include <atomic>

namespace tl {
namespace {

using ::testing::ElementsAre;

// Builds an RSS feed with one item per (version, display) pair; each item gives its version only
// as enclosure attributes and has a link with an escaped ampersand.
std::string appcast(const std::vector<std::pair<std::string, std::string>>& versions)
{
    std::string items;
    for (const auto& [version, display] : versions) {
        items += "<item><title>Tidelumine " + display + "</title><link>https://example.org/r/" + version
            + "?a=1&amp;b=2</link><enclosure url=\"https://example.org/t.tar\" sparkle:version=\"" + version
            + "\" sparkle:shortVersionString=\"" + display + "\"/></item>";
    }
    return R"(<?xml version="1.0"?><rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>)"
        + items + "</channel></rss>";
}

TEST(AppcastTest, ReadsVersionsFromElementsOrEnclosuresAndPicksTheNewestNewer)
{
    // Two items come from the helper, a third gives its version only as a sparkle:version element
    // with a CDATA link, and a fourth has no version and is dropped, leaving three.
    const auto items = parseAppcast(appcast({ { "0.9.0", "0.9" }, { "0.12.1", "0.12.1 beta" } })
        + "<item><sparkle:version>0.10</sparkle:version>"
        + "<link><![CDATA[https://x.org/?q=<1>]]></link></item><item><title>no version</title></item>");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].displayVersion, "0.12.1 beta");
    // The &amp; entity in the link comes back as a plain ampersand.
    EXPECT_EQ(items[1].link, "https://example.org/r/0.12.1?a=1&b=2");
    EXPECT_EQ(items[2].version, "0.10");
    // With no shortVersionString, the display version falls back to the version itself.
    EXPECT_EQ(items[2].displayVersion, "0.10");
    EXPECT_EQ(items[2].link, "https://x.org/?q=<1>");

    // newestUpdate picks the highest item above the current version, and returns nothing when the
    // current version is already the highest.
    EXPECT_EQ(newestUpdate(items, "0.10.0")->version, "0.12.1");
    EXPECT_FALSE(newestUpdate(items, "0.12.1"));
    EXPECT_TRUE(parseAppcast("not xml at all").empty());

    // Each tuple is (a, b, sign of the comparison): parts compare as numbers, so 1.10 > 1.9 and
    // 0.9 < 0.10, a missing trailing part counts as zero, and 2.0b3 compares equal to 2.0.
    const std::vector<std::tuple<std::string, std::string, int>> comparisons { { "1.10", "1.9", 1 }, { "1.0", "1", 0 },
        { "1.0.1", "1.0", 1 }, { "0.9", "0.10", -1 }, { "2.0b3", "2.0", 0 } };
    for (const auto& [a, b, expected] : comparisons)
        EXPECT_EQ(compareVersions(a, b), expected) << a << " " << b;
}

// A loopback update server with both feeds, counting requests per path.
class UpdateCheckerTest : public ::testing::Test {
protected:
    UpdateCheckerTest()
    {
        // Handlers run on the server's thread, hence the atomic counters; the stable handler reads
        // stableFeed when each request arrives, so a test can replace the feed before it checks.
        server.server().Get("/api/updates/appcast.xml", [this](const httplib::Request&, httplib::Response& response) {
            ++stableRequests;
            response.set_content(stableFeed, "application/xml");
        });
        server.server().Get(
            "/api/updates/appcast-beta.xml", [this](const httplib::Request&, httplib::Response& response) {
                ++betaRequests;
                response.set_content(appcast({ { "0.2.0", "0.2 beta" } }), "application/xml");
            });
    }

    // Waits for the worker's result and delivers it on this thread.
    void deliver()
    {
        // Fails the test if no work is posted by the worker, then runs everything queued on the
        // test thread.
        ASSERT_TRUE(scheduler.waitForWork());
        scheduler.runAll();
    }

    testing::LoopbackServer server;
    std::atomic<int> stableRequests = 0;
    std::atomic<int> betaRequests = 0;
    std::string stableFeed = appcast({ { "0.1.0", "0.1" } });

    InMemoryDefaults defaults;
    NotificationCenter notifications;
    UpdateChannelManager channels { defaults, notifications };
    // Points the feed base at the loopback server, so every checker built with this environment
    // fetches from it.
    FixedEnvironment environment { std::map<std::string, std::string, std::less<>> {
        { "SPARKLE_FEED_BASE_URL", server.url() } } };
    testing::ScriptedDialogs dialogs;
    testing::ManualScheduler scheduler;
    testing::LogRecorder logs;
    CurlTransport transport;
    std::vector<std::string> opened;
    PlatformServices platform { defaults, dialogs, scheduler, transport, environment, systemClock() };
    // The callback records each release link the user chooses to open. The running version 0.1.0
    // equals the stable feed's only item, so the stable feed never offers an update.
    UpdateChecker checker { platform, channels, [this](const std::string& link) { opened.push_back(link); }, "0.1.0" };
};

TEST_F(UpdateCheckerTest, AChannelChangeRunsOneBackgroundCheckOnTheBetaFeedAndOffersTheRelease)
{
    // With no last-check time stored, start leads straight to a fetch, which deliver() completes.
    checker.start(notifications);
    EXPECT_TRUE(logs.contains("Update checks on the stable channel"));
    deliver();
    EXPECT_EQ(stableRequests, 1);
    EXPECT_TRUE(logs.contains("No updates available"));
    EXPECT_TRUE(dialogs.alerts.empty());
    // A finished check stores its time under lastCheckTimeKey.
    EXPECT_TRUE(defaults.real(UpdateChecker::lastCheckTimeKey));

    AppSettings settings(defaults, channels, environment);
    // Changing the channel through AppSettings leads the checker to queue a check on the beta
    // feed; the scripted answer 0 to the alert opens the release link.
    settings.updateChannel = UpdateChannel::beta;
    dialogs.answerAlert(0);
    // runAll handles the channel change, and deliver then waits for the beta fetch to finish.
    scheduler.runAll();
    deliver();
    EXPECT_EQ(betaRequests, 1);
    // The stable count stays at 1: the channel change did not fetch the old feed again.
    EXPECT_EQ(stableRequests, 1);
    EXPECT_TRUE(logs.contains("Update feed: " + server.url("/api/updates/appcast-beta.xml")));
    EXPECT_TRUE(logs.contains("Update found: 0.2 beta (0.2.0)"));
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "A new version of Tidelumine is available!");
    EXPECT_THAT(opened, ElementsAre("https://example.org/r/0.2.0?a=1&b=2"));
    EXPECT_TRUE(dialogs.scriptFinished());
}

TEST_F(UpdateCheckerTest, BrokenFeedsAndRefusedConnectionsStaySilentInTheBackground)
{
    // An HTML page where XML is expected fails to parse; in the background this is only logged.
    stableFeed = "<html>oops</html>";
    checker.checkForUpdatesInBackground();
    deliver();
    EXPECT_TRUE(logs.anyStartsWith("Update check failed: "));

    // A server stopped right after it starts leaves a URL whose connections are refused.
    testing::LoopbackServer closed;
    const std::string refused = closed.url();
    closed.server().stop();
    FixedEnvironment nowhere { std::map<std::string, std::string, std::less<>> {
        { "SPARKLE_FEED_BASE_URL", refused } } };
    UpdateChecker offline { PlatformServices { defaults, dialogs, scheduler, transport, nowhere, systemClock() },
        channels, {}, "0.1.0" };
    offline.checkForUpdatesInBackground();
    deliver();
    EXPECT_TRUE(dialogs.alerts.empty());

    // Asked for by the user, the same failure is reported.
    dialogs.answerAlert(0);
    // checkForUpdates is the check the user asks for, so the same refused connection now ends in
    // an error alert.
    offline.checkForUpdates();
    deliver();
    EXPECT_EQ(dialogs.alerts.back().message, "Update Error!");
}

// A check that throws on its thread (memory running out while the feed is read) is a failed check.
TEST_F(UpdateCheckerTest, ACheckThatThrowsIsReportedAsFailed)
{
    // A transport whose every send throws, so the failure comes as an exception on the worker
    // rather than as an HTTP error result.
    struct ThrowingTransport final : HttpTransport {
        Result<HttpResponse, HttpError> send(const HttpRequest&, std::stop_token) override
        {
            throw std::runtime_error("out of room for the feed");
        }
    } throwing;
    UpdateChecker failing { PlatformServices { defaults, dialogs, scheduler, throwing, environment, systemClock() },
        channels, {}, "0.1.0" };
    dialogs.answerAlert(0);
    failing.checkForUpdates();
    deliver();
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts.back().message, "Update Error!");
    EXPECT_TRUE(logs.anyStartsWith("Update check failed: ")) << "the reason is logged";
}

TEST_F(UpdateCheckerTest, TheCycleWaitsADayFromTheLastCheckAndAResetDropsTheOldTimer)
{
    // Seconds since the epoch as a double, the form in which the last-check time is stored.
    const double now = std::chrono::duration<double>(systemClock().systemNow().time_since_epoch()).count();
    // With a check one hour ago, start must schedule the next one rather than fetch now.
    defaults.set(UpdateChecker::lastCheckTimeKey, now - 3600.0);
    checker.start(notifications);
    scheduler.runAll();
    EXPECT_EQ(stableRequests, 0);
    // The single pending item is the timer for the next check.
    EXPECT_EQ(scheduler.pendingCount(), 1u);

    // After the reset, moving the clock a full day forward fires nothing, so the old timer is
    // gone.
    checker.resetUpdateCycle();
    scheduler.advance(std::chrono::hours(24));
    EXPECT_EQ(stableRequests, 0);

    dialogs.answerAlert(0);
    checker.checkForUpdates();
    deliver();
    // The current version equals the stable feed's newest, so the check the user asked for reports
    // no update.
    EXPECT_EQ(dialogs.alerts.back().message, "You're up to date!");
}

// The build's default addresses route nowhere: nothing is asked of them, in the background or when
// the user asks, who is told at once that no update server is set.
TEST_F(UpdateCheckerTest, AFeedThatRoutesNowhereIsNeverAskedAndTheUserIsToldAtOnce)
{
    // Records every URL it is asked to send; it stays empty because nothing is sent.
    testing::UnreachableTransport counting;
    FixedEnvironment unset { std::map<std::string, std::string, std::less<>> {
        { "SPARKLE_FEED_BASE_URL", "https://updates.tidelumine.invalid" } } };
    UpdateChecker unreachable { PlatformServices { defaults, dialogs, scheduler, counting, unset, systemClock() },
        channels, {}, "0.1.0" };
    unreachable.start(notifications);
    dialogs.answerAlert(0);
    unreachable.checkForUpdates();
    // No deliver() is needed: the answer comes without any request, so running the queue is
    // enough.
    scheduler.runAll();
    EXPECT_TRUE(counting.urls().empty());
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "No Update Server");
    EXPECT_TRUE(logs.contains("No update server is set: updates are not checked"));

    // An .invalid host routes nowhere whatever its scheme, user, port, case or trailing dot, and
    // so does the bare name invalid; hosts that only contain the word still route somewhere.
    for (const auto* nowhere : { "https://updates.tidelumine.invalid", "http://user@Feed.INVALID.:8080/x", "invalid" })
        EXPECT_TRUE(routesNowhere(nowhere)) << nowhere;
    for (const auto* somewhere :
        { "https://invalid.example.org", "http://127.0.0.1:8787", "https://a.invalidated.org" })
        EXPECT_FALSE(routesNowhere(somewhere)) << somewhere;
}

} // namespace
} // namespace tl
