/*
 * Tests how refreshing and removing a GNOME install treats a background setting the user may have
 * changed since the install. The Installed fixture installs a seven-frame Amsterdam solstice
 * slideshow into a scratch folder, with a RecordingBackground standing for the desktop setting.
 * Each test then edits the recorded setting and refreshes for midwinter, checking whether the
 * setting follows the new slideshow or stays as the user left it. isShownBy decides whether a
 * setting still shows an install, and nextSlideshowSuffix picks which of two alternating slideshow
 * names the next refresh writes.
 */
#include "DesktopTestSupport.h"
#include "desktop/DesktopInstall.h"
#include "desktop/InstalledWallpapers.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

const Location kAmsterdam { 52.37, 4.90 };

struct Installed {
    test::ScratchFolder scratch;
    test::RecordingBackground background;
    // A copy of the first listed install, taken once at construction; later refreshes do not
    // update it, so code that needs the current record reads installedWallpapers again.
    InstalledWallpaper installed;

    Installed()
    {
        // Seven images for the seven-frame projection; each number is the level of one flat frame,
        // so every frame's file differs from the others.
        const WallpaperSource source { "Solstice", { 7, test::solsticeProject(kAmsterdam) },
            test::flatImages({ 5, 30, 90, 230, 150, 60, 10 }) };
        EXPECT_TRUE(installDesktopWallpaper(source, { kAmsterdam, { 2026, 6, 21 }, TimeZone::fixed(7200) },
            scratch.path, { DesktopFamily::gnome, "GNOME" }, background));
        // at(0) throws if the install left nothing to list, which ends the test instead of reading
        // an empty record.
        installed = installedWallpapers(scratch.path).at(0);
    }

    // Refreshes for midwinter and says what the install's files now hold.
    void refreshAndExpectOwnFilesMoveOn()
    {
        // The install was made for 21 June at UTC+2; refreshing for 21 December at UTC+1 must
        // produce a new slideshow that starts in month 12.
        const auto refreshed
            = refreshInstalledWallpaper(installed, { 2026, 12, 21 }, TimeZone::fixed(3600), background);
        ASSERT_TRUE(refreshed) << refreshed.error().text;
        const InstalledWallpaper now = installedWallpapers(scratch.path).at(0);
        EXPECT_EQ(now.record.refreshed, (CivilDay { 2026, 12, 21 }));
        // The listing must name the new slideshow's full path, or GNOME's picker would still offer
        // the old one.
        EXPECT_NE(test::readBytes(now.record.listing).find(now.record.slideshow.string()), std::string::npos);
        EXPECT_NE(test::readBytes(now.record.slideshow).find("<month>12</month>"), std::string::npos);
    }
};

TEST(UsersOwnBackground, TheInstallsOwnSettingIsRefreshedInBothKeys)
{
    Installed home;
    // Straight after the install the setting names the install's slideshow in both keys.
    EXPECT_TRUE(isShownBy(home.background.current, home.installed));
    home.refreshAndExpectOwnFilesMoveOn();
    const fs::path newer = installedWallpapers(home.scratch.path).at(0).record.slideshow;
    EXPECT_EQ(fileOfUri(home.background.current.uri), newer);
    EXPECT_EQ(fileOfUri(home.background.current.darkUri), newer);
}

// A single frame of the install, chosen in both keys, is not the slideshow, so isShownBy is false
// and a refresh must neither move the setting nor restore an earlier background.
TEST(UsersOwnBackground, AStillFrameOfTheInstallChosenInSettingsStaysChosen)
{
    Installed home;
    const GnomePictures chosen { test::RecordingBackground::uriOf(home.installed.record.images.at(3)),
        test::RecordingBackground::uriOf(home.installed.record.images.at(3)), "zoom" };
    home.background.current = chosen;
    EXPECT_FALSE(isShownBy(chosen, home.installed));
    home.refreshAndExpectOwnFilesMoveOn();
    EXPECT_EQ(home.background.current, chosen);
    EXPECT_TRUE(home.background.restored.empty());
}

// Only the dark key is the user's own picture. The light key still names the old slideshow, so a
// refresh leaves both keys as they are and must keep the old slideshow file that the light key
// points to.
TEST(UsersOwnBackground, TheUsersOwnDarkPictureBesideTheSlideshowStaysAndSoDoesTheSlideshowItShows)
{
    Installed home;
    GnomePictures chosen = home.background.current;
    chosen.darkUri = "file:///home/user/night.jpg";
    home.background.current = chosen;
    EXPECT_FALSE(isShownBy(chosen, home.installed));
    home.refreshAndExpectOwnFilesMoveOn();
    EXPECT_EQ(home.background.current, chosen);
    EXPECT_TRUE(home.background.restored.empty());
    // The light key still names the earlier slideshow, which therefore stays.
    EXPECT_TRUE(fs::exists(*fileOfUri(chosen.uri)));
}

TEST(UsersOwnBackground, ALightAndDarkPairIsShownOnlyWhileBothKeysNameItsPictures)
{
    const test::ScratchFolder scratch;
    test::RecordingBackground background;
    // Two frames with AppearancePair { 1, 0 } form a light and dark pair; the empty SolarDay is
    // enough because a pair has no times of day.
    const WallpaperSource pair { "Pair", { 2, AppearancePair { 1, 0 } }, test::flatImages({ 25, 230 }) };
    ASSERT_TRUE(installDesktopWallpaper(pair, {}, scratch.path, { DesktopFamily::gnome, "GNOME" }, background));
    const InstalledWallpaper installed = installedWallpapers(scratch.path).at(0);
    EXPECT_TRUE(isShownBy(background.current, installed));
    GnomePictures mine = background.current;
    mine.darkUri = "file:///home/user/night.jpg";
    // Once one key names a picture outside the install, the pair no longer counts as shown.
    EXPECT_FALSE(isShownBy(mine, installed));
}

TEST(UsersOwnBackground, RemovalKeepsAStillFrameChosenBeforeAReinstallWhenNothingEarlierIsKnown)
{
    Installed home;
    const GnomePictures chosen { test::RecordingBackground::uriOf(home.installed.record.images.at(3)),
        test::RecordingBackground::uriOf(home.installed.record.images.at(3)), "zoom" };
    // The user's still frame is put back before each step below, so every install and removal
    // starts from it, whatever the previous call left in the setting.
    home.background.current = chosen;
    // Installed again, the frame the user chose is what it replaced: no earlier background is known.
    home.background.refusal = "refused";
    // With the background refusing, this install attempt must fail.
    ASSERT_FALSE(installDesktopWallpaper(
        { "Solstice", { 7, test::solsticeProject(kAmsterdam) }, test::flatImages({ 5, 30, 90, 230, 150, 60, 10 }) },
        { kAmsterdam, { 2026, 6, 22 }, TimeZone::fixed(7200) }, home.scratch.path, { DesktopFamily::gnome, "GNOME" },
        home.background));
    home.background.refusal.reset();
    const WallpaperSource again { "Solstice", { 7, test::solsticeProject(kAmsterdam) },
        test::flatImages({ 5, 30, 90, 230, 150, 60, 10 }) };
    home.background.current = chosen;
    ASSERT_TRUE(installDesktopWallpaper(again, { kAmsterdam, { 2026, 6, 22 }, TimeZone::fixed(7200) },
        home.scratch.path, { DesktopFamily::gnome, "GNOME" }, home.background));
    home.background.current = chosen;
    // The background the install replaced is one of its own frames, so removal must refuse, say
    // why in its error text and leave both the setting and the frame's file in place.
    const auto removed = removeInstalledWallpaper(home.scratch.path, "Solstice", home.background, nullptr);
    ASSERT_FALSE(removed);
    EXPECT_NE(removed.error().text.find("no earlier one is known"), std::string::npos) << removed.error().text;
    EXPECT_EQ(home.background.current, chosen);
    EXPECT_TRUE(fs::exists(*fileOfUri(chosen.uri)));
}

TEST(UsersOwnBackground, TheNextSlideshowNameIsTheOneTheSettingDoesNotShow)
{
    const fs::path folder = "/data/backgrounds/Day";
    const fs::path a = folder / "Day-a.xml";
    const fs::path b = folder / "Day-b.xml";
    const auto shown = [](const fs::path& light, const fs::path& dark) {
        return std::optional(GnomePictures { "file://" + light.string(), "file://" + dark.string(), "zoom" });
    };
    // With no setting known, the suffix simply alternates from the record: a gives -b, b gives -a,
    // and an empty record starts with -a.
    EXPECT_EQ(nextSlideshowSuffix(folder, "Day", a, std::nullopt), "-b");
    EXPECT_EQ(nextSlideshowSuffix(folder, "Day", b, std::nullopt), "-a");
    EXPECT_EQ(nextSlideshowSuffix(folder, "Day", {}, std::nullopt), "-a");
    // The record is behind the setting: the name the setting shows is not written over.
    EXPECT_EQ(nextSlideshowSuffix(folder, "Day", a, shown(b, b)), "-a");
    // One key naming b is enough to protect b, even when the other key names an unrelated file.
    EXPECT_EQ(nextSlideshowSuffix(folder, "Day", a, shown("/elsewhere.jpg", b)), "-a");
    // Both named (one in each key): the record decides.
    EXPECT_EQ(nextSlideshowSuffix(folder, "Day", a, shown(a, b)), "-b");
    EXPECT_EQ(nextSlideshowSuffix(folder, "Day", b, shown(a, b)), "-a");
}

} // namespace
} // namespace tl
