/*
 * Checks that an install, a refresh and a removal under one data folder exclude each other across
 * processes. A forked child takes the desktop work lock and holds it until it is told by pipe to
 * let go. While it holds the lock, all three operations fail and leave the files and keys
 * untouched. Once the child releases the lock, the refresh and the removal both go through.
 */
#include "DesktopTestSupport.h"
#include "desktop/DesktopInstall.h"
#include "desktop/DesktopWorkLock.h"
#include "desktop/InstalledWallpapers.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

// Another process holding the desktop work lock under `dataHome` until released.
class OtherProcess {
public:
    explicit OtherProcess(const fs::path& dataHome)
    {
        // held_ carries the child's answer back and release_ tells it to let go. If either pipe
        // fails, no child is made and holds() stays false.
        if (::pipe(held_) != 0 || ::pipe(release_) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            // The child reports 'y' only when the lock was taken and reports itself held. It then
            // blocks on release_, keeping the lock while the parent's test runs.
            const auto lock = lockDesktopWork(dataHome);
            const char sign = lock && lock.value()->held() ? 'y' : 'n';
            char ignored = 0;
            const bool told = ::write(held_[1], &sign, 1) == 1;
            const bool waited = ::read(release_[0], &ignored, 1) >= 0;
            ::_exit(told && waited ? 0 : 1);
        }
        char sign = 0;
        // Blocks until the child reports, so the test goes on only once the lock is known to be
        // taken or refused.
        holds_ = child_ > 0 && ::read(held_[0], &sign, 1) == 1 && sign == 'y';
    }
    ~OtherProcess() { release(); }

    bool holds() const { return holds_; }
    // Writes one byte to wake the child, then reaps it. child_ is set to -1 so the destructor's
    // call does nothing after an explicit release.
    void release()
    {
        if (child_ <= 0) return;
        const char go = 'g';
        (void)!::write(release_[1], &go, 1);
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
    }

private:
    int held_[2] = { -1, -1 };
    int release_[2] = { -1, -1 };
    pid_t child_ = -1;
    bool holds_ = false;
};

TEST(DesktopWorkLock, AnInstallARefreshAndARemovalWaitForAnotherProcessAndThenSayItIsRunning)
{
    const test::ScratchFolder scratch;
    const fs::path data = scratch.path / "data";
    const WallpaperSource source { "Day", { 2, SolarSchedule { { { 0, { 30, 120 } }, { 1, { -10, 300 } } } } },
        test::flatImages({ 200, 20 }) };
    const SolarDay day { { 52.37, 4.90 }, { 2026, 6, 21 }, TimeZone::fixed(7200) };
    const RunningDesktop gnome { DesktopFamily::gnome, "GNOME" };
    test::RecordingBackground background;
    ASSERT_TRUE(installDesktopWallpaper(source, day, data, gnome, background));
    const auto before = test::filesIn(data / "backgrounds");
    const GnomePictures shown = background.current;

    OtherProcess other(data);
    ASSERT_TRUE(other.holds());
    const auto installed
        = installDesktopWallpaper(source, { day.place, { 2026, 12, 21 }, day.zone }, data, gnome, background);
    ASSERT_FALSE(installed);
    // The install's error names another install as the reason, rather than failing silently.
    EXPECT_NE(installed.error().text.find("Another install"), std::string::npos) << installed.error().text;
    EXPECT_FALSE(refreshInstalledWallpapers(data, { 2026, 12, 21 }, day.zone, background));
    EXPECT_FALSE(removeInstalledWallpaper(data, "Day", background, nullptr));
    EXPECT_EQ(test::filesIn(data / "backgrounds"), before);
    EXPECT_EQ(background.current, shown);

    other.release();
    // After release, the refresh finds the one installed wallpaper and refreshes it without
    // failure.
    const auto refreshed = refreshInstalledWallpapers(data, { 2026, 12, 21 }, day.zone, background);
    ASSERT_TRUE(refreshed) << refreshed.error().text;
    EXPECT_EQ(refreshed.value().count, 1u);
    EXPECT_EQ(refreshed.value().failed, 0u);
    EXPECT_TRUE(removeInstalledWallpaper(data, "Day", background, nullptr));
}

} // namespace
} // namespace tl
