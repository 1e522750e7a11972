/*
 * Drives ui::DesktopBackgroundController through injected services and checks what it asks, tells,
 * records and writes. The fixture stands in for each service. Place lookups read inspectorPlace
 * and answer, and prompts are counted in asked. Alerts go to told, each background the controller
 * makes records its targets in set, and progress reports go to progress. Each test builds a
 * controller for a FixedEnvironment naming the desktop, calls setProjectAsDesktopBackground, then
 * pumps the event loop until an outcome arrives. Gate lets a test hold a GNOME install inside
 * setGnomePictures to watch the progress it reports meanwhile.
 */
#include "UiTestSupport.h"
#include "support/TestImageFiles.h"
#include "ui/desktop/DesktopBackgroundController.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <condition_variable>
#include <mutex>

namespace tl {
namespace {

namespace fs = std::filesystem;
using tl::testing::processEventsUntil;

// Lets a test hold the install at the point where it sets the background, as a slow one would be.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    // Starts open, so installs pass at once; a test closes it by setting it directly before any
    // install starts, while no other thread reads it yet.
    bool closed = false;

    void pass()
    {
        std::unique_lock lock(mutex);
        // Blocks the install's thread until closed is false; the predicate also covers spurious
        // wake-ups.
        opened.wait(lock, [this] { return !closed; });
    }
    void open()
    {
        {
            // The flag changes under the lock, so a waiter cannot test it and then miss the
            // notification that follows.
            const std::lock_guard lock(mutex);
            closed = false;
        }
        opened.notify_all();
    }
};

// Records the path each setter gets, in call order, into the fixture's vector; reading the current
// GNOME pictures yields an empty value and restoring them succeeds.
class RecordingBackground final : public DesktopBackground {
public:
    RecordingBackground(std::vector<fs::path>& set, Gate& gate)
        : set_(set)
        , gate_(gate)
    {
    }
    Result<GnomePictures, DesktopSettingError> gnomePictures() override { return GnomePictures {}; }
    Result<void, DesktopSettingError> restoreGnomePictures(const GnomePictures&) override { return {}; }
    Result<void, DesktopSettingError> setGnomePictures(const fs::path& picture, const fs::path&) override
    {
        // A closed gate holds the install here, so the picture reaches set only after gate.open().
        gate_.pass();
        set_.push_back(picture);
        return {};
    }
    Result<void, DesktopSettingError> setPlasmaPackage(const fs::path& package) override
    {
        // Plasma installs never pass the gate; only GNOME ones can be held.
        set_.push_back(package);
        return {};
    }

private:
    // Both refer to fixture members, which outlive every controller a test body makes.
    std::vector<fs::path>& set_;
    Gate& gate_;
};

class DesktopBackgroundControllerTest : public tl::testing::AppStateTest {
protected:
    DesktopBackgroundControllerTest()
    {
        std::vector<WallpaperImage> images;
        // Two frames, each a 16 by 9 PNG in the temporary folder: frame0 bright (230), frame1 dark
        // (20).
        for (int i = 0; i < 2; ++i) {
            const fs::path file = folder.path() / ("frame" + std::to_string(i) + ".png");
            cv::imwrite(file.string(), cv::Mat(9, 16, CV_8UC3, cv::Scalar::all(i == 0 ? 230 : 20)));
            // frame0 gets the larger first value, 40 against -20; the Plasma case expects its
            // outcome text to name frame0 as taken with the sun highest.
            WallpaperImage image { Uuid::random(), file.filename().string(), i == 0 ? 40.0 : -20.0,
                i == 0 ? 180.0 : 0.0 };
            image.sourcePath = file.string();
            images.push_back(image);
        }
        state.images.set(images);
        state.mode = WallpaperMode::time;
    }

    std::unique_ptr<ui::DesktopBackgroundController> controller(const FixedEnvironment& environment)
    {
        ui::DesktopBackgroundController::Services services;
        // Each service reads the fixture's members when called, so a test can change
        // inspectorPlace or answer between installs on one controller.
        services.inspectorLocation = [this] { return inspectorPlace; };
        services.askLocation = [this] {
            // An empty answer stands for a declined prompt.
            ++asked;
            return answer;
        };
        services.tell = [this](const Alert& alert) { told.push_back(alert); };
        // A new recorder for each background made, all writing to the same set and held by the
        // same gate.
        services.makeBackground = [this] { return std::make_unique<RecordingBackground>(set, gate); };
        services.showProgress = [this](const std::optional<ui::DesktopBackgroundController::InstallProgress>& now) {
            progress.push_back(now ? std::optional(std::pair(now->done, now->total)) : std::nullopt);
        };
        // Only the address is kept; each test declares its environment before its controller, so
        // the environment is destroyed after it.
        services.environment = &environment;
        return std::make_unique<ui::DesktopBackgroundController>(state, std::move(services));
    }

    FixedEnvironment desktop(const char* name) const
    {
        // XDG_DATA_HOME points into the temporary folder, so a test can see whether an install
        // wrote anything there.
        return FixedEnvironment(std::map<std::string, std::string, std::less<>> {
            { "XDG_CURRENT_DESKTOP", name }, { "XDG_DATA_HOME", (folder.path() / "data").string() } });
    }

    tl::testing::TemporaryFolder folder;
    std::optional<Location> inspectorPlace;
    std::optional<Location> answer;
    int asked = 0;
    std::vector<Alert> told;
    std::vector<fs::path> set;
    Gate gate;
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> progress; // done, total; none once ended
};

TEST_F(DesktopBackgroundControllerTest, AsksForAPlaceOnlyWhenTheTimesNeedOneAndTellsTheOutcome)
{
    const FixedEnvironment gnome = desktop("GNOME");
    auto installer = controller(gnome);

    // Declining the prompt installs nothing and changes nothing.
    installer->setProjectAsDesktopBackground();
    // The prompt ran once, and its empty answer ended the install before any background was set or
    // the data folder made.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(installer->isRunning());
    EXPECT_TRUE(told.empty() && set.empty());
    EXPECT_FALSE(fs::exists(folder.path() / "data"));

    answer = Location { 52.37, 4.90 };
    installer->setProjectAsDesktopBackground();
    EXPECT_EQ(asked, 2);
    // The outcome arrives through the event loop rather than within the call.
    ASSERT_TRUE(processEventsUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told[0].message, "The desktop background is set.");
    ASSERT_EQ(set.size(), 1u);
    // On GNOME the recorded target is an XML file the install wrote.
    EXPECT_EQ(set[0].extension(), ".xml");
    EXPECT_TRUE(fs::exists(set[0]));

    // The inspector's place is used without asking; Plasma needs none at all.
    inspectorPlace = Location { 40, -3 };
    installer->setProjectAsDesktopBackground();
    ASSERT_TRUE(processEventsUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(asked, 2);

    // Plasma runs on a second controller with no inspector place while answer is still set, so
    // asked staying at 2 shows no prompt was made.
    const FixedEnvironment plasma = desktop("KDE");
    inspectorPlace.reset();
    auto onPlasma = controller(plasma);
    onPlasma->setProjectAsDesktopBackground();
    ASSERT_TRUE(processEventsUntil([&] { return told.size() == 3; }));
    EXPECT_EQ(asked, 2);
    // Plasma gets a package folder under the data home rather than an XML file.
    EXPECT_EQ(set.back(), folder.path() / "data" / "wallpapers" / "Dynamic Wallpaper");
    EXPECT_NE(told.back().informativeText.find("\"frame0.png\", taken with the sun highest"), std::string::npos)
        << told.back().informativeText;
}

TEST_F(DesktopBackgroundControllerTest, AnotherDesktopIsNamedAndAFailureIsNeverReportedAsSuccess)
{
    // No desktop, or one whose background cannot be set: said at once, before a place is asked or a file written.
    for (const char* name : { "", "XFCE" }) {
        SCOPED_TRACE(name);
        // An empty name leaves XDG_CURRENT_DESKTOP out of the environment rather than setting it
        // to an empty string.
        const FixedEnvironment environment = *name ? desktop(name)
                                                   : FixedEnvironment(std::map<std::string, std::string, std::less<>> {
                                                       { "XDG_DATA_HOME", (folder.path() / "data").string() } });
        told.clear();
        auto installer = controller(environment);
        installer->setProjectAsDesktopBackground();
        // Checked straight after the call with no events pumped: the refusal is told
        // synchronously.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].message, "The desktop background cannot be set here.");
        EXPECT_NE(
            told[0].informativeText.find(*name ? "\"XFCE\"" : "XDG_CURRENT_DESKTOP is not set"), std::string::npos)
            << told[0].informativeText;
        EXPECT_FALSE(installer->isRunning());
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(progress.empty() && set.empty());
        EXPECT_FALSE(fs::exists(folder.path() / "data"));
    }
    told.clear();

    // An image whose file is gone: the user is told, nothing claims success.
    answer = Location { 52.37, 4.90 };
    // With frame1's file gone the install fails after the place is known; frame0 is still present.
    fs::remove(folder.path() / "frame1.png");
    const FixedEnvironment gnome = desktop("GNOME");
    auto broken = controller(gnome);
    broken->setProjectAsDesktopBackground();
    ASSERT_TRUE(processEventsUntil([&] { return told.size() == 1; }));
    EXPECT_EQ(told[0].message, "The desktop background could not be set.");
    EXPECT_NE(told[0].informativeText.find("frame1.png"), std::string::npos);
    EXPECT_TRUE(set.empty());
}

TEST_F(DesktopBackgroundControllerTest, AProgressStateShowsAtOnceAndFollowsTheFramesWhileTheInstallRuns)
{
    const FixedEnvironment gnome = desktop("GNOME");
    inspectorPlace = Location { 52.37, 4.90 };
    auto installer = controller(gnome);
    // Closed before the install starts, so its worker blocks in setGnomePictures once the frames
    // are written.
    gate.closed = true;
    installer->setProjectAsDesktopBackground();
    ASSERT_FALSE(progress.empty());
    // The first report, 0 of 0, comes within the call, before the worker writes a frame.
    EXPECT_EQ(progress.front(), std::pair(std::size_t { 0 }, std::size_t { 0 })) << "busy before anything is written";
    // Both frames are written while the install is held before it sets the background.
    ASSERT_TRUE(processEventsUntil([&] { return progress.back() == std::pair(std::size_t { 2 }, std::size_t { 2 }); }));
    EXPECT_TRUE(told.empty());
    gate.open();
    ASSERT_TRUE(processEventsUntil([&] { return !told.empty(); }));
    // Once the install ends, the last entry is the empty one that ends the progress state.
    EXPECT_EQ(progress.back(), std::nullopt);
    EXPECT_EQ(told[0].message, "The desktop background is set.");
}

TEST_F(DesktopBackgroundControllerTest, TheOutcomeSaysTheTimesAreKeptUpToDateAndHowToStopIt)
{
    // A home of the test's own, with no systemd user manager: the refresh runs at log-in, by the
    // command line found on PATH.
    const fs::path bin = folder.path() / "bin";
    fs::create_directories(bin);
    test::writeBytes(bin / "tidelumine-cli", "#!/bin/sh\n");
    // The stub is made executable so that a lookup on PATH, which holds only this folder, finds
    // it.
    fs::permissions(bin / "tidelumine-cli", fs::perms::owner_all);
    const FixedEnvironment gnome(std::map<std::string, std::string, std::less<>> { { "XDG_CURRENT_DESKTOP", "GNOME" },
        { "XDG_DATA_HOME", (folder.path() / "data").string() }, { "HOME", folder.path().string() },
        { "XDG_RUNTIME_DIR", (folder.path() / "run").string() }, { "PATH", bin.string() } });
    inspectorPlace = Location { 52.37, 4.90 };
    auto installer = controller(gnome);
    installer->setProjectAsDesktopBackground();
    ASSERT_TRUE(processEventsUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told[0].message, "The desktop background is set.");
    const std::string& text = told[0].informativeText;
    EXPECT_NE(text.find("Its times will be kept up to date"), std::string::npos) << text;
    EXPECT_NE(text.find("tidelumine-cli desktop --remove \"Dynamic Wallpaper\""), std::string::npos) << text;
    // The log-in refresh is an autostart entry under the test's own HOME.
    EXPECT_TRUE(fs::exists(folder.path() / ".config/autostart/tidelumine-wallpaper-refresh.desktop"));
}

} // namespace
} // namespace tl
