/*
 * Tests that writing GNOME slideshow folders and Plasma packages changes only the install's own
 * folder and leaves everything else in the target folder alone. When a write fails partway, as
 * with an unreadable frame, a full disk or a folder that cannot be made, an earlier install stays
 * whole. Planted symlinks are replaced rather than written through, relative folders turn into
 * absolute paths in the slideshow, and a staged folder will not commit over a folder the user put
 * in its place. Small helpers build two-turn time-of-day sources, including one that fails on its
 * second image.
 */
#include "DesktopTestSupport.h"
#include "desktop/DesktopInstall.h"
#include "desktop/GnomeBackground.h"
#include "desktop/PlasmaPackage.h"
#include "support/ConstrainedDisk.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

// Turn times are fractions of a day, so 0.25 and 0.75 put the two frames at 06:00 and 18:00.
const TimeOfDaySchedule kTwoTurns { { { 0, 0.25 }, { 1, 0.75 } } };

// The frames get levels level and level + 1, so sources built with different levels write
// different pixels.
WallpaperSource timedSource(std::string name, int level)
{
    return { std::move(name), { 2, kTwoTurns }, test::flatImages({ level, level + 1 }) };
}

// Fails on the second image, as an unreadable frame or a full disk would.
WallpaperSource failingSource(std::string name)
{
    ImagePixels good = test::flatImages({ 7, 8 });
    // Index 1 returns the error before the good images are consulted, while index 0 is passed
    // through. Any write therefore fails only after the first frame is done.
    return { std::move(name), { 2, kTwoTurns }, [good](std::size_t index) -> Result<cv::Mat, DesktopError> {
                if (index == 1) return DesktopError { DesktopError::Kind::badImage, "unreadable" };
                return good(index);
            } };
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted to make comparisons exact.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(WallpaperFolderSafety, InstallsIntoAUsersFolderReplaceOnlyTheirOwnFolderAndKeepTheOldOneWhenTheyFail)
{
    const test::ScratchFolder scratch;
    const fs::path mine = scratch.path / "Mine";
    fs::create_directories(mine / "photos");
    test::writeBytes(mine / "notes.txt", "keep me");
    test::writeBytes(mine / "photos" / "cat.jpg", "a cat");

    // Sunrise is written twice with Other in between, so the second write must replace only the
    // Sunrise folder. The sorted listing on the next lines also shows that no staging folder was
    // left behind.
    for (const char* name : { "Sunrise", "Other", "Sunrise" }) {
        const auto written = writeGnomeWallpaper(timedSource(name, 10), {}, gnomeFoldersInside(mine, name));
        ASSERT_TRUE(written) << written.error().text;
    }
    EXPECT_EQ(test::readBytes(mine / "notes.txt"), "keep me");
    EXPECT_EQ(test::readBytes(mine / "photos" / "cat.jpg"), "a cat");
    EXPECT_EQ(namesIn(mine), (std::vector<std::string> { "Other", "Sunrise", "notes.txt", "photos" }));
    // A Plasma package written over the same Sunrise folder must still leave the user's own files
    // alone.
    const auto plasma = writePlasmaPackage(timedSource("Sunrise", 10), mine / "Sunrise");
    ASSERT_TRUE(plasma) << plasma.error().text;
    EXPECT_EQ(test::readBytes(mine / "notes.txt"), "keep me");

    // A re-install that fails on its second frame leaves the first install whole.
    const fs::path data = scratch.path / "data";
    const auto first = writeGnomeWallpaper(timedSource("Day", 40), {}, userGnomeFolders(data, "Day"));
    ASSERT_TRUE(first) << first.error().text;
    const std::string slideshow = test::readBytes(first.value().picture);
    const std::vector<std::string> before = namesIn(data / "backgrounds" / "Day");
    // Re-installing Day fails on frame 1. The earlier slideshow's bytes, its folder listing and
    // its properties file must be unchanged, and no extra folder may remain under backgrounds.
    const auto failed = writeGnomeWallpaper(failingSource("Day"), {}, userGnomeFolders(data, "Day"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(test::readBytes(first.value().picture), slideshow);
    EXPECT_EQ(namesIn(data / "backgrounds" / "Day"), before);
    EXPECT_EQ(namesIn(data / "backgrounds"), std::vector<std::string> { "Day" });
    EXPECT_TRUE(fs::exists(first.value().propertiesFile));
    const auto failedPlasma = writePlasmaPackage(failingSource("Sunrise"), mine / "Sunrise");
    ASSERT_FALSE(failedPlasma);
    // The last file the earlier package wrote still exists after the failed package write.
    EXPECT_TRUE(fs::exists(plasma.value().written.back()));

    // A folder that cannot be made is named with the system's reason.
    const fs::path blocked = scratch.path / "blocked";
    // A plain file sits where gnomeFoldersInside needs a folder. The error names the path and
    // gives the system's message.
    test::writeBytes(blocked, "a file where a folder should be");
    const auto refused = writeGnomeWallpaper(timedSource("Day", 40), {}, gnomeFoldersInside(blocked, "Day"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "Could not write \"" + (blocked / "Day").string() + "\": Not a directory.");
}

TEST(WallpaperFolderSafety, AReinstallOnADiskThatFillsLeavesTheEarlierOneWholeAndSetAndNoPartOfItself)
{
    // A 2 MiB tmpfs makes a disk that fills. Mounting it needs root, so elsewhere the test is
    // skipped.
    testing::SmallDisk disk(2 * 1024 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    const fs::path data = disk.path() / "data";
    const RunningDesktop gnome { DesktopFamily::gnome, "GNOME" };
    test::RecordingBackground background;
    ASSERT_TRUE(installDesktopWallpaper(timedSource("Day", 40), {}, data, gnome, background));
    const auto before = test::filesIn(disk.path());
    const GnomePictures shown = background.current;

    // Frames of noise about a megabyte each as PNG: the first fits, a later one fills the disk.
    const TimeOfDaySchedule threeTurns { { { 0, 0.2 }, { 1, 0.5 }, { 2, 0.8 } } };
    // A 600 by 600 three-channel frame is about 1.08 MB raw, and uniform noise hardly compresses
    // as PNG, so each frame is about a megabyte. Seeding the RNG with index + 1 makes each frame
    // different but the same on every run.
    const WallpaperSource noisy { "Day", { 3, threeTurns }, [](std::size_t index) -> Result<cv::Mat, DesktopError> {
                                     cv::Mat noise(600, 600, CV_8UC3);
                                     cv::theRNG().state = index + 1;
                                     cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(256));
                                     return noise;
                                 } };
    std::size_t written = 0;
    const auto failed = installDesktopWallpaper(
        noisy, {}, data, gnome, background, [&](std::size_t done, std::size_t) { written = done; });
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text.find("No space left on device"), std::string::npos) << failed.error().text;
    EXPECT_GE(written, 1u) << "the disk filled before the first frame";
    // Every file on the disk is as it was before, and the setting still shows the first install.
    // The only GNOME call is the first install's.
    EXPECT_EQ(test::filesIn(disk.path()), before);
    EXPECT_EQ(background.current, shown);
    EXPECT_EQ(background.gnomeCalls.size(), 1u);
    EXPECT_TRUE(fs::exists(*fileOfUri(background.current.uri)));
}

TEST(WallpaperFolderSafety, APlantedLinkIsReplacedNotWrittenThroughAndRelativeFoldersBecomeAbsolute)
{
    const test::ScratchFolder scratch;
    fs::create_directories(scratch.path / "dotfiles");
    test::writeBytes(scratch.path / "dotfiles" / "listing.xml", "the user's own file");
    fs::create_directories(scratch.path / "data" / "gnome-background-properties");
    // The properties file's path is planted as a link to a user's file; the write must replace the
    // link and leave the target's bytes unchanged.
    fs::create_symlink(
        scratch.path / "dotfiles" / "listing.xml", scratch.path / "data" / "gnome-background-properties" / "Day.xml");
    const auto written
        = writeGnomeWallpaper(timedSource("Day", 40), {}, userGnomeFolders(scratch.path / "data", "Day"));
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(test::readBytes(scratch.path / "dotfiles" / "listing.xml"), "the user's own file");
    EXPECT_FALSE(fs::is_symlink(written.value().propertiesFile));
    EXPECT_NE(test::readBytes(written.value().propertiesFile).find("<wallpaper"), std::string::npos);

    // An existing folder, even ".", is written into, with paths the desktop can find from anywhere.
    const fs::path before = fs::current_path();
    // The working directory is put back before any ASSERT, since a failed ASSERT returns from the
    // test and would leave it inside the scratch folder.
    fs::current_path(scratch.path);
    const auto here = writeGnomeWallpaper(timedSource("Here", 40), {}, gnomeFoldersInside(".", "Here"));
    fs::current_path(before);
    ASSERT_TRUE(here) << here.error().text;
    EXPECT_EQ(here.value().picture, scratch.path / "Here" / "Here.xml");
    const std::string xml = test::readBytes(here.value().picture);
    // Slide entries carry the absolute folder, and none begins with "./".
    EXPECT_NE(xml.find("<file>" + (scratch.path / "Here").string() + "/"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("<file>./"), std::string::npos) << xml;
}

TEST(WallpaperFolderSafety, AFolderOfTheUsersPutInTheInstallsPlaceMeanwhileIsNeverSwappedOut)
{
    const test::ScratchFolder scratch;
    const fs::path place = scratch.path / "Day";
    ASSERT_TRUE(writeGnomeWallpaper(timedSource("Day", 40), {}, gnomeFoldersInside(scratch.path, "Day")));
    // A stage begins for the existing install's place. The user then replaces that place with a
    // folder of their own, and the commit must fail without touching mine.txt.
    auto staged = StagedWallpaperFolder::begin(place);
    ASSERT_TRUE(staged) << staged.error().text;
    ASSERT_EQ(staged.value().folder(), place);
    fs::remove_all(place);
    fs::create_directories(place);
    test::writeBytes(place / "mine.txt", "the user's");
    const auto committed = staged.value().commit();
    EXPECT_FALSE(committed);
    EXPECT_EQ(test::readBytes(place / "mine.txt"), "the user's");
}

} // namespace
} // namespace tl
