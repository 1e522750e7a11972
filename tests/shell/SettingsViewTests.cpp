/*
 * Tests the settings window and its Updates and Advanced pages against a real AppSettings built
 * over in-memory defaults, a notification center and a fixed environment that supplies the server
 * address. The fixture subscribes to the channel-changed notification and records each announced
 * channel in `posted`, so a test can check both what was stored and how often it was announced.
 * Tests drive the widgets by clicking and typing, then read back the stored setting and the label
 * texts.
 */
#include "app/AppSettings.h"
#include "shell/SettingsPages.h"
#include "shell/SettingsView.h"
#include "support/LogRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <any>
#include <regex>

namespace tl {
namespace {

// Gathers the text of every QLabel anywhere below `root`, since findChildren searches all
// descendants, so a test can check what a page shows without knowing its layout.
QStringList labelTexts(const QWidget& root)
{
    QStringList texts;
    for (const auto* label : root.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

class SettingsViewTest : public ::testing::Test {
protected:
    SettingsViewTest()
    {
        // at() throws on a missing "newChannel" entry and any_cast throws when it holds another
        // type, so a malformed announcement fails the test instead of being recorded.
        observation = notifications.observe(
            std::string(UpdateChannelManager::channelChangedNotification), [this](const NotificationUserInfo& info) {
                posted.push_back(std::any_cast<UpdateChannel>(info.at("newChannel")));
            });
    }

    InMemoryDefaults defaults;
    NotificationCenter notifications;
    // Members initialise in declaration order, so defaults and notifications exist before the
    // channel manager, and it and the environment exist before settings.
    UpdateChannelManager channels { defaults, notifications };
    // With no custom server, the server in effect is this address, which the Advanced tests expect
    // to see.
    FixedEnvironment environment { std::map<std::string, std::string, std::less<>> {
        { "API_SERVER_URL", "https://env.example" } } };
    testing::LogRecorder logs;
    AppSettings settings { defaults, channels, environment };
    std::vector<UpdateChannel> posted;
    // Declared last, so it is destroyed first, before `posted` and the notification center it
    // observes.
    Observation observation;
};

// A build without the update check has no Updates tab.
TEST_F(SettingsViewTest, TheTabsOpenOnGeneralEachTime)
{
    // No build number is given, so the General tab shows "Unknown".
    SettingsView view(settings, BundleInfo { "id", "1.4.0", std::nullopt });
    EXPECT_EQ(view.size(), QSize(500, 350));
    // The compile-time switch decides whether the Updates tab is built at all.
    const QStringList expected = TIDELUMINE_UPDATE_CHECK ? QStringList { "General", "Updates", "Advanced" }
                                                         : QStringList { "General", "Advanced" };
    QStringList shown;
    for (int i = 0; i < view.tabs().count(); ++i)
        shown << view.tabs().tabText(i);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(view.tabs().tabIcon(view.tabs().count() - 1).isNull());

    // Selecting Advanced, then hiding and showing again, checks that reopening always lands on
    // General rather than the last tab used.
    view.show();
    view.selectTab(SettingsView::SettingsTab::advanced);
    view.hide();
    view.show();
    EXPECT_EQ(view.selectedTab(), SettingsView::SettingsTab::general);

    const QStringList general = labelTexts(*view.tabs().widget(0));
    EXPECT_TRUE(general.contains("1.4.0"));
    EXPECT_TRUE(general.contains("Unknown")); // no build number from the build system
    EXPECT_TRUE(general.contains("Version:"));
    EXPECT_TRUE(general.contains("Build:"));
}

// Every build names itself, so a user can say which one runs: the commit count and short hash of
// its checkout, or the day of the build without one.
TEST_F(SettingsViewTest, GeneralShowsThisBuildsNumber)
{
    // The pattern takes either a commit count and 4 to 40 hex digits joined by a point, such as
    // "412.3fa9c1d", or eight digits starting with 20.
    const auto bundle = mainBundle();
    ASSERT_TRUE(bundle.buildNumber.has_value());
    EXPECT_TRUE(std::regex_match(*bundle.buildNumber, std::regex(R"(([0-9]+\.[0-9a-f]{4,40})|(20[0-9]{6}))")))
        << *bundle.buildNumber;
    SettingsView view(settings, bundle);
    const QStringList general = labelTexts(*view.tabs().widget(0));
    EXPECT_TRUE(general.contains(QString::fromStdString(*bundle.buildNumber)));
    EXPECT_FALSE(general.contains("Unknown"));
}

TEST_F(SettingsViewTest, ChoosingAChannelStoresAndAnnouncesItOnce)
{
    UpdatesSettingsView updates(settings);
    // Buttons in the group are keyed by the channel's enum value cast to int.
    QAbstractButton* beta = updates.channels().button(static_cast<int>(UpdateChannel::beta));
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->text(), "Beta");
    // Stable is checked before anything is chosen.
    EXPECT_TRUE(updates.channels().button(static_cast<int>(UpdateChannel::stable))->isChecked());

    beta->click();
    beta->click(); // the channel already set: nothing more
    EXPECT_EQ(settings.updateChannel.get(), UpdateChannel::beta);
    EXPECT_EQ(posted, std::vector<UpdateChannel> { UpdateChannel::beta });
    EXPECT_TRUE(labelTexts(updates).contains("Early access to new features (may be unstable)"));
}

TEST_F(SettingsViewTest, TheAddressRowFollowsTheSwitchAndTheServerInEffectFollowsTheTyping)
{
    // The address rows stay hidden while the switch is off.
    AdvancedSettingsView advanced(settings);
    EXPECT_TRUE(advanced.customServerRows()->isHidden());
    EXPECT_EQ(advanced.serverURL()->placeholderText(), "https://...");
    EXPECT_EQ(advanced.currentServer()->text(), "https://env.example");

    advanced.useCustomServer()->click();
    EXPECT_TRUE(settings.useCustomServer.get());
    EXPECT_FALSE(advanced.customServerRows()->isHidden());
    // Switched on with an empty address: still the environment's server.
    EXPECT_EQ(advanced.currentServer()->text(), "https://env.example");

    // The page is shown before typing, since keyClicks sends key events to the line edit.
    advanced.show();
    QTest::keyClicks(advanced.serverURL(), "https://my");
    EXPECT_EQ(settings.customServerURL.get(), "https://my");
    EXPECT_EQ(advanced.currentServer()->text(), "https://my");
    advanced.serverURL()->clear();
    QTest::keyClicks(advanced.serverURL(), "  ");
    EXPECT_EQ(advanced.currentServer()->text(), "  "); // blanks are an address, as typed
}

TEST_F(SettingsViewTest, ResetFromBetaReturnsToStableAndHidesTheAddress)
{
    // Setting the channel to beta announces it, so `posted` is cleared below to count only what
    // the reset announces.
    settings.updateChannel = UpdateChannel::beta;
    settings.useCustomServer = true;
    settings.customServerURL = std::string("https://custom.example");
    posted.clear();
    // Both pages share one settings object, so a reset on the Advanced page must also reach the
    // Updates page's buttons.
    UpdatesSettingsView updates(settings);
    AdvancedSettingsView advanced(settings);
    EXPECT_EQ(advanced.serverURL()->text(), "https://custom.example");

    // One reset puts the channel back to stable with a single announcement, turns the custom
    // server off and shows the environment's server again.
    advanced.resetButton()->click();
    EXPECT_EQ(posted, std::vector<UpdateChannel> { UpdateChannel::stable });
    EXPECT_TRUE(updates.channels().button(static_cast<int>(UpdateChannel::stable))->isChecked());
    EXPECT_TRUE(advanced.customServerRows()->isHidden());
    EXPECT_FALSE(advanced.useCustomServer()->isChecked());
    EXPECT_EQ(advanced.currentServer()->text(), "https://env.example");
}

} // namespace
} // namespace tl
