/*
 * Tests the settings store, the update channel manager, server address resolution and the
 * notification center. They run against in-memory defaults and fixed environments. The fixture
 * records every channel-change notification as an (old, new) pair, so each test can check exactly
 * which changes were announced.
 */
#include "app/AppSettings.h"
#include "app/update/ServerAddresses.h"
#include "support/LogRecorder.h"

#include <gmock/gmock.h>

#include <any>
#include <thread>

namespace tl {
namespace {

using ::testing::ElementsAre;

// An environment holding just one variable, for checking how a set or empty value is read.
FixedEnvironment variable(const std::string& name, const std::string& value)
{
    return FixedEnvironment(std::map<std::string, std::string, std::less<>> { { name, value } });
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest()
    {
        // Each post must carry both channels in its info. A missing key or a wrong type throws
        // inside the observer and fails the test.
        observation = notifications.observe(
            std::string(UpdateChannelManager::channelChangedNotification), [this](const NotificationUserInfo& info) {
                posted.emplace_back(std::any_cast<UpdateChannel>(info.at("oldChannel")),
                    std::any_cast<UpdateChannel>(info.at("newChannel")));
            });
    }

    InMemoryDefaults defaults;
    NotificationCenter notifications;
    UpdateChannelManager channels { defaults, notifications };
    FixedEnvironment environment;
    testing::LogRecorder logs;
    std::vector<std::pair<UpdateChannel, UpdateChannel>> posted;
    Observation observation;
};

// Creating the store writes both server values to defaults but leaves the channel key absent, so
// the channel still reads as stable. No change is announced.
TEST_F(SettingsTest, FirstLaunchWritesBothServerValuesButNotTheChannel)
{
    AppSettings settings(defaults, channels, environment);
    EXPECT_EQ(settings.updateChannel.get(), UpdateChannel::stable);
    EXPECT_FALSE(settings.useCustomServer.get());
    EXPECT_EQ(settings.customServerURL.get(), "");
    EXPECT_EQ(defaults.boolean(AppSettings::useCustomServerKey), false);
    EXPECT_EQ(defaults.string(AppSettings::serverURLOverrideKey), "");
    EXPECT_FALSE(defaults.value(UpdateChannelManager::channelKey));
    EXPECT_TRUE(posted.empty());
}

TEST_F(SettingsTest, ChannelChangesAreStoredAnnouncedOnceAndLogged)
{
    AppSettings settings(defaults, channels, environment);
    // Assigning the channel already in effect is neither announced nor logged.
    settings.updateChannel = UpdateChannel::stable;
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(logs.anyStartsWith("Update channel changed"));

    settings.updateChannel = UpdateChannel::beta;
    EXPECT_THAT(posted, ElementsAre(std::pair { UpdateChannel::stable, UpdateChannel::beta }));
    EXPECT_EQ(defaults.string(UpdateChannelManager::channelKey), "beta");
    EXPECT_TRUE(logs.contains("Update channel changed: stable → beta"));

    settings.useCustomServer = true;
    settings.customServerURL = "http://localhost:8080";
    posted.clear();
    // The reset announces beta to stable and clears both server values, even though the custom
    // server had just been turned on.
    settings.resetToDefaults();
    EXPECT_THAT(posted, ElementsAre(std::pair { UpdateChannel::beta, UpdateChannel::stable }));
    EXPECT_EQ(defaults.boolean(AppSettings::useCustomServerKey), false);
    EXPECT_EQ(defaults.string(AppSettings::serverURLOverrideKey), "");
}

// Only the exact lowercase text "beta" selects beta. An absent, capitalized or unknown value reads
// as stable. The feed URL is the base followed by a fixed path, with a "-beta" suffix for beta.
TEST_F(SettingsTest, OnlyTheExactBetaTextReadsAsBetaAndTheFeedPathFollows)
{
    const std::vector<std::tuple<std::optional<std::string>, UpdateChannel, std::string>> cases {
        { std::nullopt, UpdateChannel::stable, "https://u.example/api/updates/appcast.xml" },
        { "beta", UpdateChannel::beta, "https://u.example/api/updates/appcast-beta.xml" },
        { "Beta", UpdateChannel::stable, "https://u.example/api/updates/appcast.xml" },
        { "nightly", UpdateChannel::stable, "https://u.example/api/updates/appcast.xml" },
    };
    for (const auto& [stored, channel, feed] : cases) {
        SCOPED_TRACE(stored.value_or("<absent>"));
        if (stored) {
            // The value is written straight into defaults, bypassing the store, so this checks how
            // currentChannel() reads each raw value.
            defaults.set(UpdateChannelManager::channelKey, *stored);
        } else {
            defaults.remove(UpdateChannelManager::channelKey);
        }
        EXPECT_EQ(channels.currentChannel(), channel);
        EXPECT_EQ(channels.feedURL("https://u.example"), feed);
    }
    // The base is used as given, trailing slash and all.
    EXPECT_EQ(channels.feedURL("https://u.example/"), "https://u.example//api/updates/appcast.xml");
}

TEST_F(SettingsTest, ServerAddressPrefersATypedCustomAddressThenTheEnvironmentThenTheRelease)
{
    AppSettings settings(defaults, channels, environment);
    settings.useCustomServer = true;
    settings.customServerURL = " http://10.0.0.2:8080 ";
    // A custom address in effect is returned exactly as typed, surrounding spaces included.
    EXPECT_EQ(settings.serverURL(), " http://10.0.0.2:8080 ");

    // An empty custom address falls back to the release server, and the fallback is logged.
    settings.customServerURL = "";
    const std::string release = settings.serverURL();
    EXPECT_TRUE(logs.contains("Using the release server: " + release));
    EXPECT_FALSE(release.ends_with("/"));

    const FixedEnvironment empty = variable("API_SERVER_URL", "");
    // An empty variable counts as unset, so the release server wins.
    EXPECT_EQ(resolvedServerURL(empty), release);
    const FixedEnvironment set = variable("API_SERVER_URL", "http://127.0.0.1:9");
    EXPECT_EQ(resolvedServerURL(set), "http://127.0.0.1:9");
    EXPECT_TRUE(logs.contains("Using API_SERVER_URL from the environment: http://127.0.0.1:9"));

    // An empty feed base variable also falls back to the value the fixture's empty environment
    // gives.
    EXPECT_EQ(updateFeedBaseURL(variable("SPARKLE_FEED_BASE_URL", "")), updateFeedBaseURL(environment));
    EXPECT_EQ(updateFeedBaseURL(variable("SPARKLE_FEED_BASE_URL", "http://h")), "http://h");
}

TEST(NotificationCenterTest, PostsReachObserversOfThatNameUntilTheyAreCancelled)
{
    NotificationCenter center;
    int first = 0;
    int other = 0;
    auto observation = center.observe("A", [&](const NotificationUserInfo&) { ++first; });
    const auto unrelated = center.observe("B", [&](const NotificationUserInfo&) { ++other; });
    center.post("A");
    // A post from another thread still reaches the observer, so by this point first is 2.
    std::thread([&] { center.post("A"); }).join();
    observation.cancel();
    // Posted after cancel, so it is not counted. The observer of "B" never runs, since nothing
    // posts that name.
    center.post("A");
    EXPECT_EQ(first, 2);
    EXPECT_EQ(other, 0);
}

} // namespace
} // namespace tl
