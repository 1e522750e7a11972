#include "DesktopTestSupport.h"
#include "desktop/DesktopInstall.h"
#include "desktop/InstalledWallpapers.h"
#include "desktop/PlasmaPackage.h"
#include "desktop/SmallFile.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

const RunningDesktop kGnome { DesktopFamily::gnome, "GNOME" };
const SolarDay kJune { { 52.37, 4.90 }, { 2026, 6, 21 }, TimeZone::fixed(7200) };

WallpaperSource dayWallpaper(std::string name = "Day")
{
    return { std::move(name), { 2, SolarSchedule { { { 0, { 30, 120 } }, { 1, { -10, 300 } } } } },
        test::flatImages({ 200, 20 }) };
}

// What anyone can put where this program keeps a small file: one far larger than any it writes
// (sparse, so it costs no disk), a FIFO nobody writes to, and a link to a copy of what was there.
enum class Planted { huge, fifo, link };
void plant(const fs::path& file, Planted kind)
{
    fs::create_directories(file.parent_path());
    const fs::path copy = file.parent_path() / ("copy of " + file.filename().string());
    if (kind == Planted::link && fs::exists(fs::symlink_status(file))) fs::rename(file, copy);
    fs::remove_all(file);
    if (kind == Planted::link) {
        if (!fs::exists(copy)) test::writeBytes(copy, "");
        fs::create_symlink(copy, file);
    } else if (kind == Planted::fifo) {
        ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    } else {
        test::writeBytes(file, "");
        fs::resize_file(file, std::uintmax_t { 8 } << 30);
    }
}

const char* nameOf(Planted kind)
{
    return kind == Planted::huge ? "huge" : kind == Planted::fifo ? "FIFO" : "link";
}

TEST(PlantedFile, HugeFilesAndFifosWhereTheScheduleAndTheInstallKeepTheirFilesAreRefusedUnread)
{
    for (const Planted kind : { Planted::huge, Planted::fifo, Planted::link }) {
        SCOPED_TRACE(nameOf(kind));
        test::FakeHome home;
        for (const fs::path& file : { home.schedule.timerFile(), home.schedule.autostartFile() }) {
            // The timer is written where a systemd user manager runs, the entry where none does; a
            // link leads to a copy of the schedule's own file.
            if (file == home.schedule.timerFile()) home.plantUserManager();
            if (file == home.schedule.autostartFile()) fs::remove(*home.folders.runtimeFolder / "systemd/private");
            ASSERT_TRUE(home.schedule.startDailyRefresh());
            plant(file, kind);
            EXPECT_NE(home.schedule.state().find("is not a small regular file"), std::string::npos)
                << home.schedule.state();
            EXPECT_FALSE(home.schedule.startDailyRefresh());
            ASSERT_TRUE(home.schedule.stopDailyRefresh());
            EXPECT_TRUE(fs::exists(fs::symlink_status(file)));
            fs::remove(file);
        }

        test::RecordingBackground background;
        const fs::path listing = home.data / "gnome-background-properties/Day.xml";
        test::writeBytes(listing, "<wallpapers/>");
        plant(listing, kind);
        const auto refused = installDesktopWallpaper(dayWallpaper(), kJune, home.data, kGnome, background);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().text.find(listing.string()), std::string::npos) << refused.error().text;
        EXPECT_TRUE(background.gnomeCalls.empty());
        fs::remove(listing);

        ASSERT_TRUE(installDesktopWallpaper(dayWallpaper(), kJune, home.data, kGnome, background));
        plant(installRecordFile(home.data / "backgrounds/Day"), kind);
        EXPECT_TRUE(installedWallpapers(home.data).empty());
    }
}

TEST(PlantedFile, AFileLongerThanItsSizeSaysIsReadOnlyUpToTheBound)
{
    const test::ScratchFolder scratch;
    test::writeBytes(scratch.path / "ten", "0123456789");
    EXPECT_EQ(readSmallFile(scratch.path / "ten", 10).value(), "0123456789");
    EXPECT_FALSE(readSmallFile(scratch.path / "ten", 9));
    EXPECT_EQ(readSmallFile(scratch.path / "none", 9).value(), std::nullopt);
    // The system's own files say they are empty and are not: as a file that grew after it was looked at.
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    EXPECT_FALSE(readSmallFile("/proc/self/status", 64));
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

    // A record edited to name a listing outside the listings' folder is not this program's.
    const fs::path record = installRecordFile(data / "backgrounds/Day");
    const std::string recorded = test::readBytes(record);
    std::string elsewhere = recorded;
    elsewhere.replace(elsewhere.find(listings.string() + "/Day.xml"), (listings.string() + "/Day.xml").size(),
        (pictures / "x.png").string());
    test::writeBytes(record, elsewhere);
    EXPECT_EQ(installedWallpapers(data).size(), 1u);
    EXPECT_FALSE(removeInstalledWallpaper(data, "Day", background, nullptr));
    test::writeBytes(record, recorded);

    // The listings folder swapped for a link to the user's pictures, and the record edited to name one,
    // which even names the install (a copy of its listing the user kept).
    fs::create_directories(pictures);
    const std::string usersCopy = test::readBytes(listings / "Day.xml");
    test::writeBytes(pictures / "x.png", usersCopy);
    fs::rename(listings, scratch.path / "listings");
    fs::create_directory_symlink(pictures, listings);
    std::string text = test::readBytes(record);
    text.replace(text.find(listings.string() + "/Day.xml"), (listings.string() + "/Day.xml").size(),
        listings.string() + "/x.png");
    test::writeBytes(record, text);
    ASSERT_TRUE(removeInstalledWallpaper(data, "Day", background, nullptr));
    EXPECT_EQ(test::readBytes(pictures / "x.png"), usersCopy);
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
    const fs::path leftover = backgrounds / ".tidelumine-0f4e2a9c-5b1d-4c3e-9a8f-7d6b5c4a3b2e.tmp";
    const fs::path unmarked = backgrounds / ".tidelumine-1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d.tmp";
    fs::create_directories(leftover);
    test::writeBytes(leftover / ".tidelumine-wallpaper", "");
    test::writeBytes(leftover / "1.png", "half");
    fs::create_directories(unmarked);
    test::writeBytes(unmarked / "keep.txt", "not this program's");

    test::RecordingBackground background;
    WallpaperSource broken = dayWallpaper();
    broken.pixels = [](std::size_t) -> Result<cv::Mat, DesktopError> { return cv::Mat(); };
    const auto failed = installDesktopWallpaper(broken, kJune, scratch.path, kGnome, background);
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().text.find((backgrounds / "Day").string()), std::string::npos) << failed.error().text;
    EXPECT_EQ(failed.error().text.find(".tidelumine-"), std::string::npos) << failed.error().text;
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(test::readBytes(unmarked / "keep.txt"), "not this program's");

    // Plasma's packages are swept the same way.
    const fs::path packageLeftover = scratch.path / "wallpapers" / leftover.filename();
    fs::create_directories(packageLeftover);
    test::writeBytes(packageLeftover / ".tidelumine-wallpaper", "");
    ASSERT_TRUE(
        installDesktopWallpaper(dayWallpaper(), kJune, scratch.path, { DesktopFamily::plasma, "KDE" }, background));
    EXPECT_FALSE(fs::exists(packageLeftover));
}

} // namespace
} // namespace tl
