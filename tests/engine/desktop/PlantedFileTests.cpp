/*
 * Plants an 8 GiB sparse file or an unread FIFO where the daily schedule, the GNOME background
 * listing and an install's record are kept, and checks that each is refused without being read. It
 * then checks two more things: removing an install follows each file's real place and deletes only
 * what the install wrote, and a failed install sweeps a leftover staging folder only when that
 * folder carries the marker file. Every check goes through installDesktopWallpaper,
 * removeInstalledWallpaper, installedWallpapers or the FakeHome schedule, with RecordingBackground
 * recording the desktop setting calls.
 */
#include "DesktopTestSupport.h"
#include "engine/desktop/DesktopInstall.h"
#include "engine/desktop/InstalledWallpapers.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

const RunningDesktop kGnome { DesktopFamily::gnome, "GNOME" };
const SolarDay kJune { { 52.37, 4.90 }, { 2026, 6, 21 }, TimeZone::fixed(7200) };

// Two frames on a solar schedule with flat pixels from test::flatImages; the name picks the folder
// under backgrounds and the listing file, which is how "Night" installs beside "Day".
WallpaperSource dayWallpaper(std::string name = "Day")
{
    return { std::move(name), { 2, SolarSchedule { { { 0, { 30, 120 } }, { 1, { -10, 300 } } } } },
        test::flatImages({ 200, 20 }) };
}

// What anyone can put where this program keeps a small file: one far larger than any it writes
// (sparse, so it costs no disk) and a FIFO nobody writes to.
enum class Planted { huge, fifo };
void plant(const fs::path& file, Planted kind)
{
    fs::create_directories(file.parent_path());
    // Clears whatever an earlier round left in this place, so mkfifo doesn't fail on an existing
    // entry and a FIFO never stays where the huge file goes.
    fs::remove_all(file);
    if (kind == Planted::fifo) {
        // A failed ASSERT here returns only from plant; the calling test carries on and fails at
        // its own checks.
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
        return;
    }
    test::writeBytes(file, "");
    // 8 << 30 is 8,589,934,592 bytes; resizing the empty file sets that size without writing any
    // data.
    fs::resize_file(file, std::uintmax_t { 8 } << 30);
}

TEST(PlantedFile, HugeFilesAndFifosWhereTheScheduleAndTheInstallKeepTheirFilesAreRefusedUnread)
{
    for (const Planted kind : { Planted::huge, Planted::fifo }) {
        SCOPED_TRACE(kind == Planted::huge ? "huge" : "FIFO");
        test::FakeHome home;
        for (const fs::path& file : { home.schedule.timerFile(), home.schedule.autostartFile() }) {
            // The timer is written where a systemd user manager runs, the entry where none does.
            if (file == home.schedule.timerFile()) home.plantUserManager();
            // Without this, the user manager planted for the timer round would still be found, and
            // the autostart file would never be the one consulted.
            if (file == home.schedule.autostartFile()) fs::remove(*home.folders.runtimeFolder / "systemd/private");
            plant(file, kind);
            // state() must name the planted file as refused; opening a FIFO that nobody writes to
            // for reading would block, so reaching these checks at all shows it wasn't read.
            EXPECT_NE(home.schedule.state().find("is not a small regular file"), std::string::npos)
                << home.schedule.state();
            EXPECT_FALSE(home.schedule.startDailyRefresh());
            ASSERT_TRUE(home.schedule.stopDailyRefresh());
            // Stopping succeeds yet leaves the planted entry in place; symlink_status looks at the
            // entry itself, so a FIFO counts as existing.
            EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
            fs::remove(file);
        }

        test::RecordingBackground background;
        const fs::path listing = home.data / "gnome-background-properties/Day.xml";
        plant(listing, kind);
        // The listing is planted before installing, so the install meets it when it writes its
        // listing; the error must name that path, and no GNOME setting call may be recorded.
        const auto refused = installDesktopWallpaper(dayWallpaper(), kJune, home.data, kGnome, background);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().text.find(listing.string()), std::string::npos) << refused.error().text;
        EXPECT_TRUE(background.gnomeCalls.empty());
        fs::remove(listing);

        ASSERT_TRUE(installDesktopWallpaper(dayWallpaper(), kJune, home.data, kGnome, background));
        // A good install is in place and only its record is replaced, so an empty list shows the
        // record was refused rather than read.
        plant(installRecordFile(home.data / "backgrounds/Day"), kind);
        EXPECT_TRUE(installedWallpapers(home.data).empty());
    }
}

TEST(PlantedFile, RemovalTakesOnlyTheInstallsOwnFilesByTheirRealPlace)
{
    const test::ScratchFolder scratch;
    const fs::path data = scratch.path / "data";
    const fs::path pictures = scratch.path / "Pictures";
    test::RecordingBackground background;
    ASSERT_TRUE(installDesktopWallpaper(dayWallpaper(), kJune, data, kGnome, background));
    ASSERT_TRUE(installDesktopWallpaper(dayWallpaper("Night"), kJune, data, kGnome, background));
    const fs::path listings = data / "gnome-background-properties";

    // The listings folder swapped for a link to the user's pictures, and the record edited to name one.
    fs::create_directories(pictures);
    test::writeBytes(pictures / "x.png", "the user's");
    // The real listings folder is kept aside so it can be put back for the later parts.
    fs::rename(listings, scratch.path / "listings");
    fs::create_directory_symlink(pictures, listings);
    const fs::path record = installRecordFile(data / "backgrounds/Day");
    std::string text = test::readBytes(record);
    // The record's listing path now points to x.png through the linked folder, so a removal that
    // trusted the record and followed the link would delete the user's picture.
    text.replace(text.find(listings.string() + "/Day.xml"), (listings.string() + "/Day.xml").size(),
        listings.string() + "/x.png");
    test::writeBytes(record, text);
    // Removal still succeeds, leaves x.png as it was, and deletes the install's backgrounds/Day
    // folder.
    ASSERT_TRUE(removeInstalledWallpaper(data, "Day", background, nullptr));
    EXPECT_EQ(test::readBytes(pictures / "x.png"), "the user's");
    EXPECT_FALSE(fs::exists(data / "backgrounds/Day"));

    // A file of the user's own in the listing's place is not the install's listing.
    fs::remove(listings);
    fs::rename(scratch.path / "listings", listings);
    test::writeBytes(listings / "Night.xml", "<wallpapers>the user's</wallpapers>");
    ASSERT_TRUE(removeInstalledWallpaper(data, "Night", background, nullptr));
    EXPECT_EQ(test::readBytes(listings / "Night.xml"), "<wallpapers>the user's</wallpapers>");

    // The install's own listing goes with it.
    background.current = test::RecordingBackground().current;
    ASSERT_TRUE(installDesktopWallpaper(dayWallpaper(), kJune, data, kGnome, background));
    ASSERT_TRUE(removeInstalledWallpaper(data, "Day", background, nullptr));
    EXPECT_FALSE(fs::exists(listings / "Day.xml"));
}

TEST(PlantedFile, AKilledInstallsStagingIsSweptOnItsOwnerMarkAndAFailureNamesTheInstall)
{
    const test::ScratchFolder scratch;
    const fs::path backgrounds = scratch.path / "backgrounds";
    // Both folders have the staging name's form, but only leftover gets the marker file, so only
    // leftover may be swept.
    const fs::path leftover = backgrounds / ".tidelumine-0f4e2a9c-5b1d-4c3e-9a8f-7d6b5c4a3b2e.tmp";
    const fs::path unmarked = backgrounds / ".tidelumine-1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d.tmp";
    fs::create_directories(leftover);
    test::writeBytes(leftover / ".tidelumine-wallpaper", "");
    test::writeBytes(leftover / "1.png", "half");
    fs::create_directories(unmarked);
    test::writeBytes(unmarked / "keep.txt", "not this program's");

    test::RecordingBackground background;
    WallpaperSource broken = dayWallpaper();
    // An empty Mat as every frame's pixels makes the install fail.
    broken.pixels = [](std::size_t) -> Result<cv::Mat, DesktopError> { return cv::Mat(); };
    const auto failed = installDesktopWallpaper(broken, kJune, scratch.path, kGnome, background);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text.find((backgrounds / "Day").string()), std::string::npos) << failed.error().text;
    // The error names the install's final folder and never the staging folder.
    EXPECT_EQ(failed.error().text.find(".tidelumine-"), std::string::npos) << failed.error().text;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(test::readBytes(unmarked / "keep.txt"), "not this program's");
}

} // namespace
} // namespace tl
