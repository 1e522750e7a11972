/*
 * Tests that refreshing an installed GNOME solar slideshow matches a fresh install made for the
 * new day. A refresh writes under a new name, moves the setting only while it shows the install,
 * keeps the user's fit and removes the older slideshow once it is safe to. Further tests cover a
 * record that lagged behind the setting, listing and removal with the earlier background put back,
 * and the daily refresh schedule, which is either an autostart entry or a systemd user timer. The
 * tests fix the local zone to Amsterdam's rules, and FakeHome records commands instead of running
 * them.
 */
#include "DesktopTestSupport.h"
#include "desktop/DesktopInstall.h"
#include "desktop/InstalledWallpapers.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

const Location kAmsterdam { 52.37, 4.90 };
// A POSIX TZ rule: UTC+1 in winter and UTC+2 in summer, with changes on the last Sunday of March
// and of October, so the refresh days include both clock changes.
constexpr const char* kAmsterdamZone = "CET-1CEST,M3.5.0,M10.5.0/3";
const RunningDesktop kGnome { DesktopFamily::gnome, "GNOME" };

WallpaperSource solstice(std::string name = "Solstice")
{
    return { std::move(name), { 7, test::solsticeProject(kAmsterdam) },
        test::flatImages({ 5, 30, 90, 230, 150, 60, 10 }) };
}

// The slideshow's text with its folder's path taken out, so installs in two places compare.
std::string slideshowIn(const fs::path& slideshow)
{
    std::string text = test::readBytes(slideshow);
    const std::string folder = slideshow.parent_path().string();
    // Searching again from at + 6, the length of "FOLDER", skips the text just put in. An empty
    // folder would match at every position, so the loop does not run in that case.
    for (auto at = text.find(folder); !folder.empty() && at != std::string::npos; at = text.find(folder, at + 6))
        text.replace(at, folder.size(), "FOLDER");
    return text;
}

fs::path installedSlideshow(const fs::path& dataHome)
{
    const auto installs = installedWallpapers(dataHome);
    // The path stays empty unless exactly one install is listed, so the ASSERT on older catches
    // both none and several.
    return installs.size() == 1 ? installs[0].record.slideshow : fs::path();
}

TEST(WallpaperRefresh, AJuneInstallRefreshedForAnotherDayHasTheTimesOfAnInstallMadeForThatDay)
{
    const test::ScopedLocalZone zone(kAmsterdamZone);
    const test::ScratchFolder scratch;
    test::RecordingBackground background;
    const fs::path june = scratch.path / "june";
    ASSERT_TRUE(installDesktopWallpaper(
        solstice(), { kAmsterdam, { 2026, 6, 21 }, TimeZone::current() }, june, kGnome, background));
    // The user's own fit, which each refresh must keep.
    background.current.options = "scaled";

    // Midwinter, and the two days on which Amsterdam's clocks change.
    for (const CivilDay day : { CivilDay { 2026, 12, 21 }, CivilDay { 2026, 3, 29 }, CivilDay { 2026, 10, 25 } }) {
        SCOPED_TRACE(dayText(day));
        const fs::path older = installedSlideshow(june);
        ASSERT_FALSE(older.empty());
        // The frames' pictures are gone: a refresh never decodes them.
        const InstalledWallpaper installed = installedWallpapers(june).at(0);
        for (const auto& [index, image] : installed.record.images)
            test::writeBytes(image, "not a picture");
        const auto refreshed = refreshInstalledWallpaper(installed, day, TimeZone::current(), background);
        ASSERT_TRUE(refreshed) << refreshed.error().text;

        const fs::path fresh = scratch.path / ("fresh-" + dayText(day));
        // A separate recorder keeps the fresh install from changing the setting under test.
        test::RecordingBackground other;
        ASSERT_TRUE(
            installDesktopWallpaper(solstice(), { kAmsterdam, day, TimeZone::current() }, fresh, kGnome, other));
        const fs::path newer = installedSlideshow(june);
        // The two slideshows are compared with their folders taken out, so the refreshed times
        // must equal the fresh install's times for that day.
        EXPECT_EQ(slideshowIn(newer), slideshowIn(installedSlideshow(fresh)));

        // A new name, which GNOME reads afresh, named by the setting and the listing; the older one gone.
        EXPECT_NE(newer.filename(), older.filename());
        EXPECT_EQ(fileOfUri(background.current.uri), newer);
        EXPECT_EQ(fileOfUri(background.current.darkUri), newer);
        EXPECT_EQ(background.current.options, "scaled") << "the user's own fit stays";
        EXPECT_NE(
            test::readBytes(june / "gnome-background-properties/Solstice.xml").find(newer.string()), std::string::npos);
        EXPECT_FALSE(fs::exists(older));
        EXPECT_EQ(installedWallpapers(june)[0].record.refreshed, day);
        // Slides still point into the June install's own folder, not into a new one.
        EXPECT_EQ(fs::path(test::firstSlideFile(newer)).parent_path(), june / "backgrounds/Solstice");
    }
}

TEST(WallpaperRefresh, TheSettingIsLeftAloneWhenItShowsAnotherBackgroundAndTheOlderTimesStayWhileItCannotBeRead)
{
    const test::ScopedLocalZone zone(kAmsterdamZone);
    const test::ScratchFolder scratch;
    test::RecordingBackground background;
    ASSERT_TRUE(installDesktopWallpaper(
        solstice(), { kAmsterdam, { 2026, 6, 21 }, TimeZone::current() }, scratch.path, kGnome, background));

    const GnomePictures chosen { "file:///home/user/cat.jpg", "file:///home/user/cat.jpg", "centered" };
    background.current = chosen;
    const fs::path first = installedSlideshow(scratch.path);
    // The setting shows the user's cat, so the refresh must leave it and make no GNOME call beyond
    // the install's. The first slideshow can then be deleted, since nothing shows it.
    ASSERT_TRUE(refreshInstalledWallpaper(
        installedWallpapers(scratch.path)[0], { 2026, 12, 21 }, TimeZone::current(), background));
    EXPECT_EQ(background.current, chosen);
    EXPECT_EQ(background.gnomeCalls.size(), 1u);
    EXPECT_FALSE(fs::exists(first));

    // While the setting cannot be read, the refresh cannot tell whether the previous slideshow is
    // shown, so it must keep that slideshow beside the new one.
    background.unreadable = true;
    const fs::path second = installedSlideshow(scratch.path);
    ASSERT_TRUE(refreshInstalledWallpaper(
        installedWallpapers(scratch.path)[0], { 2026, 12, 22 }, TimeZone::current(), background));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_TRUE(fs::exists(installedSlideshow(scratch.path)));
}

TEST(WallpaperRefresh, WhenTheRecordCouldNotFollowTheSettingTheNextTimesGoUnderTheNameTheSettingDoesNotShow)
{
    const test::ScopedLocalZone zone(kAmsterdamZone);
    const test::ScratchFolder scratch;
    test::RecordingBackground background;
    ASSERT_TRUE(installDesktopWallpaper(
        solstice(), { kAmsterdam, { 2026, 6, 21 }, TimeZone::current() }, scratch.path, kGnome, background));
    const InstalledWallpaper installed = installedWallpapers(scratch.path).at(0);
    const fs::path recordFile = installRecordFile(installed.folder);
    const std::string record = test::readBytes(recordFile);

    // The setting moves to the new slideshow, but the record cannot be written after it.
    fs::remove(recordFile);
    // A folder in the record file's place makes writing the record fail after the setting has
    // already moved to the new slideshow.
    fs::create_directories(recordFile / "in the way");
    ASSERT_FALSE(refreshInstalledWallpaper(installed, { 2026, 12, 21 }, TimeZone::current(), background));
    const auto shown = fileOfUri(background.current.uri);
    ASSERT_TRUE(shown);
    ASSERT_NE(*shown, installed.record.slideshow);
    fs::remove_all(recordFile);
    test::writeBytes(recordFile, record);

    // GNOME keeps the times it read for the path it shows, so the next ones must go elsewhere.
    const auto refreshed = refreshInstalledWallpaper(
        installedWallpapers(scratch.path).at(0), { 2026, 12, 22 }, TimeZone::current(), background);
    ASSERT_TRUE(refreshed) << refreshed.error().text;
    const auto now = fileOfUri(background.current.uri);
    ASSERT_TRUE(now);
    EXPECT_NE(*now, *shown);
    EXPECT_EQ(fileOfUri(background.current.darkUri), now);
    EXPECT_EQ(installedSlideshow(scratch.path), *now);
    EXPECT_NE(test::readBytes(*now).find("<day>22</day>"), std::string::npos);
}

TEST(WallpaperRefresh, InstallsAreListedAndRemovedWithTheirListingAndTheEarlierBackgroundComesBack)
{
    const test::ScopedLocalZone zone(kAmsterdamZone);
    test::FakeHome home;
    test::RecordingBackground background;
    const GnomePictures earliest = background.current;
    const SolarDay day { kAmsterdam, { 2026, 6, 21 }, TimeZone::current() };
    fs::create_directories(home.data / "backgrounds/Mine");
    test::writeBytes(home.data / "backgrounds/Mine/photo.jpg", "the user's");

    ASSERT_TRUE(
        installDesktopWallpaper(solstice("Other"), day, home.data, kGnome, background, {}, { &home.schedule, {} }));
    const GnomePictures other = background.current;
    const auto first
        = installDesktopWallpaper(solstice(), day, home.data, kGnome, background, {}, { &home.schedule, {} });
    ASSERT_TRUE(first);
    // Installing the same wallpaper again keeps the background from before the first install.
    ASSERT_TRUE(installDesktopWallpaper(solstice(), day, home.data, kGnome, background, {}, { &home.schedule, {} }));
    EXPECT_EQ(first.value().messages.back(),
        "To stop this and put the earlier background back, run: tidelumine-cli "
        "desktop --remove \"Solstice\"");
    // With no user manager planted, no command runs and the schedule falls back to an autostart
    // entry that calls the program with desktop --refresh.
    EXPECT_TRUE(home.commands.empty());
    EXPECT_EQ(
        home.schedule.state(), "at log-in, by the autostart entry \"" + home.schedule.autostartFile().string() + "\"");
    EXPECT_NE(test::readBytes(home.schedule.autostartFile())
                  .find("Exec=\"" + home.folders.program->string() + "\" desktop --refresh"),
        std::string::npos);

    const auto installs = installedWallpapers(home.data);
    ASSERT_EQ(installs.size(), 2u);
    EXPECT_EQ(installs[0].record.name, "Other");
    EXPECT_EQ(installs[1].record.name, "Solstice");
    EXPECT_EQ(installs[1].record.place, kAmsterdam);
    EXPECT_EQ(installs[1].record.refreshed, day.day);

    // Mine is the user's folder and not an install, so removing it must fail.
    EXPECT_FALSE(removeInstalledWallpaper(home.data, "Mine", background, &home.schedule));
    const auto removed = removeInstalledWallpaper(home.data, "Solstice", background, &home.schedule);
    ASSERT_TRUE(removed) << removed.error().text;
    EXPECT_EQ(background.current, other);
    EXPECT_FALSE(fs::exists(home.data / "backgrounds/Solstice"));
    EXPECT_FALSE(fs::exists(home.data / "gnome-background-properties/Solstice.xml"));
    // The autostart entry stays while Other is still installed. Removing Other, the last install,
    // restores the earliest background and removes the entry, and the user's photo is untouched
    // throughout.
    EXPECT_TRUE(fs::exists(home.schedule.autostartFile()));

    ASSERT_TRUE(removeInstalledWallpaper(home.data, "Other", background, &home.schedule));
    EXPECT_EQ(background.current, earliest);
    EXPECT_FALSE(fs::exists(home.schedule.autostartFile()));
    EXPECT_EQ(home.schedule.state(), "none");
    EXPECT_EQ(test::readBytes(home.data / "backgrounds/Mine/photo.jpg"), "the user's");
}

TEST(WallpaperRefresh, ASystemdUserManagerGetsAnEnabledTimerAndNoFileOfAnotherIsReplaced)
{
    test::FakeHome home;
    home.plantUserManager();
    // Starting the refresh with a user manager present reloads systemd and enables the timer at
    // once. Persistent=true makes systemd run a 00:05 start that was missed, such as while the
    // machine was off, when it next can.
    const auto kept = home.schedule.startDailyRefresh();
    ASSERT_TRUE(kept) << kept.error().text;
    using Command = std::vector<std::string>;
    EXPECT_EQ(home.commands,
        (std::vector<Command> { { "systemctl", "--user", "daemon-reload" },
            { "systemctl", "--user", "enable", "--now", "tidelumine-wallpaper-refresh.timer" } }));
    const std::string timer = test::readBytes(home.schedule.timerFile());
    EXPECT_NE(timer.find("OnCalendar=*-*-* 00:05:00\nPersistent=true\n"), std::string::npos) << timer;
    fs::create_directories(home.folders.configHome / "systemd/user/timers.target.wants");
    // Recorded commands do not run systemctl, so the test makes the wants link itself, and state
    // reads "enabled" from that link.
    fs::create_symlink(home.schedule.timerFile(),
        home.folders.configHome / "systemd/user/timers.target.wants/tidelumine-wallpaper-refresh.timer");
    EXPECT_EQ(home.schedule.state().rfind("daily systemd user timer, enabled", 0), 0u);

    home.commands.clear();
    ASSERT_TRUE(home.schedule.stopDailyRefresh());
    EXPECT_EQ(home.commands.front(),
        (Command { "systemctl", "--user", "disable", "--now", "tidelumine-wallpaper-refresh.timer" }));
    // Stopping disables the timer and removes the timer, the service and the wants link.
    EXPECT_FALSE(fs::exists(home.schedule.timerFile()) || fs::exists(home.schedule.serviceFile()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(
        home.folders.configHome / "systemd/user/timers.target.wants/tidelumine-wallpaper-refresh.timer")));

    // Once a user manager runs, the timer takes over from the autostart entry; a link of the timer's
    // name that the user made to another unit stays.
    test::FakeHome later;
    ASSERT_TRUE(later.schedule.startDailyRefresh());
    ASSERT_TRUE(fs::exists(later.schedule.autostartFile()));
    later.plantUserManager();
    // Once a user manager appears, starting again replaces the autostart entry with the timer.
    ASSERT_TRUE(later.schedule.startDailyRefresh());
    EXPECT_FALSE(fs::exists(later.schedule.autostartFile()));
    const fs::path link
        = later.folders.configHome / "systemd/user/timers.target.wants/tidelumine-wallpaper-refresh.timer";
    fs::create_directories(link.parent_path());
    fs::create_symlink("/usr/lib/systemd/user/other.timer", link);
    // The link has the timer's name but points to another unit, so stopping must leave it.
    ASSERT_TRUE(later.schedule.stopDailyRefresh());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));

    // A unit of the same name the user wrote is neither replaced nor removed.
    test::writeBytes(home.schedule.timerFile(), "[Timer]\nOnCalendar=hourly\n");
    // A timer file the user wrote makes start fail. Stop still succeeds and leaves the file's text
    // as it was.
    EXPECT_FALSE(home.schedule.startDailyRefresh());
    ASSERT_TRUE(home.schedule.stopDailyRefresh());
    EXPECT_EQ(test::readBytes(home.schedule.timerFile()), "[Timer]\nOnCalendar=hourly\n");
}

} // namespace
} // namespace tl
