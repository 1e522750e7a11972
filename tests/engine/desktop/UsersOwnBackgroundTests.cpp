/*
 * Checks that refreshing an installed GNOME slideshow for a new day updates the desktop setting
 * only where that setting shows the install, and otherwise leaves both the user's choice and the
 * files it points at alone. The Installed fixture installs a seven-frame slideshow for a June day
 * into a scratch folder. refreshAndExpectOwnFilesMoveOn then refreshes that install for a December
 * day and checks what the record, listing and slideshow hold afterwards.
 */
#include "DesktopTestSupport.h"
#include "engine/desktop/DesktopInstall.h"
#include "engine/desktop/InstalledWallpapers.h"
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
    InstalledWallpaper installed;

    Installed()
    {
        const WallpaperSource source { "Solstice", { 7, test::solsticeProject(kAmsterdam) },
            test::flatImages({ 5, 30, 90, 230, 150, 60, 10 }) };
        EXPECT_TRUE(installDesktopWallpaper(source, { kAmsterdam, { 2026, 6, 21 }, TimeZone::fixed(7200) },
            scratch.path, { DesktopFamily::gnome, "GNOME" }, background));
        // at(0) throws if nothing was installed, so a failed install ends the test with that
        // exception instead of going on with an empty install.
        installed = installedWallpapers(scratch.path).at(0);
    }

    // Refreshes for midwinter and says what the install's files now hold.
    void refreshAndExpectOwnFilesMoveOn()
    {
        const auto refreshed
            = refreshInstalledWallpaper(installed, { 2026, 12, 21 }, TimeZone::fixed(3600), background);
        ASSERT_TRUE(refreshed) << refreshed.error().text;
        const InstalledWallpaper now = installedWallpapers(scratch.path).at(0);
        EXPECT_EQ(now.record.refreshed, (CivilDay { 2026, 12, 21 }));
        // The listing must name the new slideshow file, and the slideshow must carry month 12 from
        // the December day.
        EXPECT_NE(test::readBytes(now.record.listing).find(now.record.slideshow.string()), std::string::npos);
        EXPECT_NE(test::readBytes(now.record.slideshow).find("<month>12</month>"), std::string::npos);
    }
};

TEST(UsersOwnBackground, TheInstallsOwnSettingIsRefreshedInBothKeys)
{
    Installed home;
    EXPECT_TRUE(isShownBy(home.background.current, home.installed));
    home.refreshAndExpectOwnFilesMoveOn();
    const fs::path newer = installedWallpapers(home.scratch.path).at(0).record.slideshow;
    // Both the light and the dark key move to the new slideshow's file.
    EXPECT_EQ(fileOfUri(home.background.current.uri), newer);
    EXPECT_EQ(fileOfUri(home.background.current.darkUri), newer);
}

TEST(UsersOwnBackground, AStillFrameOfTheInstallChosenInSettingsStaysChosen)
{
    Installed home;
    // Frame 3 of the install sits in both keys, so the setting names one of the install's images
    // but not its slideshow, and isShownBy is false.
    const GnomePictures chosen { test::RecordingBackground::uriOf(home.installed.record.images.at(3)),
        test::RecordingBackground::uriOf(home.installed.record.images.at(3)), "zoom" };
    home.background.current = chosen;
    EXPECT_FALSE(isShownBy(chosen, home.installed));
    home.refreshAndExpectOwnFilesMoveOn();
    EXPECT_EQ(home.background.current, chosen);
    EXPECT_TRUE(home.background.restored.empty());
}

TEST(UsersOwnBackground, TheUsersOwnDarkPictureBesideTheSlideshowStaysAndSoDoesTheSlideshowItShows)
{
    Installed home;
    GnomePictures chosen = home.background.current;
    // Only the dark key changes, to a picture outside the install, which is enough for the setting
    // to no longer count as shown by it.
    chosen.darkUri = "file:///home/user/night.jpg";
    home.background.current = chosen;
    EXPECT_FALSE(isShownBy(chosen, home.installed));
    home.refreshAndExpectOwnFilesMoveOn();
    EXPECT_EQ(home.background.current, chosen);
    EXPECT_TRUE(home.background.restored.empty());
    // The light key still names the earlier slideshow, which therefore stays.
    EXPECT_TRUE(fs::exists(*fileOfUri(chosen.uri)));
}

} // namespace
} // namespace tl
