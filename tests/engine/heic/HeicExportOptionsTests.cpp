/*
 * Tests the export options and the working folders they lead to. Both option enums must round-trip
 * through their exact raw texts, and custom canvas text must parse strictly and independently of
 * the locale. makePreprocessConfig turns the switches into a preprocess config, or none when
 * nothing would be done. The folder tests cover how working folder names are chosen and a start-up
 * sweep checked against a live export in a forked child process.
 */
#include "engine/heic/HeicExportOptions.h"
#include "engine/heic/HeicGenerator.h"
#include "engine/preprocess/ExportWorkingFolder.h"
#include "platform/Uuid.h"
#include "support/GermanLocale.h"
#include "support/HangLimit.h"

#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Sets only the custom width and height, with 2160 as the default height, so each test varies one
// field.
std::optional<PixelSize> customSize(const std::string& width, const std::string& height = "2160")
{
    HeicExportOptions options;
    options.customWidth = width;
    options.customHeight = height;
    return options.customCanvasSize();
}

// Each table row is checked in the declared order of its all-values array, both to raw text and
// back; the failing texts show that matching is exact, with no case folding, trimming or alternate
// names.
TEST(ExportOptionRawValues, EveryCaseRoundTripsAndOnlyExactTextsParse)
{
    const std::pair<HeicUpscaleStrategy, const char*> strategies[] = {
        { HeicUpscaleStrategy::autoScale, "auto" },
        { HeicUpscaleStrategy::fast, "fast" },
        { HeicUpscaleStrategy::max, "max" },
        { HeicUpscaleStrategy::scale2, "scale2" },
        { HeicUpscaleStrategy::scale4, "scale4" },
        { HeicUpscaleStrategy::off, "off" },
    };
    ASSERT_EQ(allHeicUpscaleStrategies.size(), std::size(strategies));
    for (std::size_t i = 0; i < std::size(strategies); ++i) {
        const auto& [strategy, raw] = strategies[i];
        EXPECT_EQ(allHeicUpscaleStrategies[i], strategy);
        EXPECT_EQ(rawValue(strategy), raw);
        EXPECT_EQ(heicUpscaleStrategy(raw), strategy);
    }
    const std::pair<HeicCanvasPreset, const char*> presets[] = {
        { HeicCanvasPreset::matchSource, "matchSource" },
        { HeicCanvasPreset::apple8k, "apple8k" },
        { HeicCanvasPreset::apple6k, "apple6k" },
        { HeicCanvasPreset::custom, "custom" },
    };
    ASSERT_EQ(allHeicCanvasPresets.size(), std::size(presets));
    for (std::size_t i = 0; i < std::size(presets); ++i) {
        const auto& [preset, raw] = presets[i];
        EXPECT_EQ(allHeicCanvasPresets[i], preset);
        EXPECT_EQ(rawValue(preset), raw);
        EXPECT_EQ(heicCanvasPreset(raw), preset);
    }
    for (const char* text : { "Auto", "autoScale", "", "off " })
        EXPECT_FALSE(heicUpscaleStrategy(text)) << text;
    for (const char* text : { "Apple8k", "matchsource", "8k", "" })
        EXPECT_FALSE(heicCanvasPreset(text)) << text;
}

TEST(CustomCanvas, AcceptsWholeNumbersAroundWhiteSpace)
{
    // Surrounding spaces, tabs and newlines are accepted, and a leading zero still reads as a
    // whole number: "0800" gives 800.
    EXPECT_EQ(customSize(" 3840 ", "2160\n"), (PixelSize { 3840, 2160 }));
    EXPECT_EQ(customSize("\t0800"), (PixelSize { 800, 2160 }));
}

TEST(CustomCanvas, RefusesAnythingThatIsNotAPositiveFiniteSize)
{
    // Refused: units, blank text, zero, decimal commas and points, signs, infinities, NaN,
    // overflow, exponents, hex, an embedded NUL in the 5-byte "38\0" "40", and "99999". Both "0.4"
    // and "0.6" fail, so fractions are never rounded to a whole size.
    for (const std::string& width : std::vector<std::string> { "3840px", "", "  ", "0", "1,5", "-100", "inf",
             "infinity", "1e400", "nan", "0.4", "99999",
             std::string("38\0"
                         "40",
                 5),
             "0x", "--1", "1.5e3", "\t800.6", "0.6", "0x10" })
        EXPECT_FALSE(customSize(width)) << '"' << width << '"';
    // An invalid height alone is enough to refuse the size.
    EXPECT_FALSE(customSize("3840", "tall"));
}

TEST(CustomCanvas, ReadsTheSameUnderACommaLocale)
{
    // Switches to a comma-decimal locale for its lifetime; the test is skipped when that locale
    // cannot be set.
    const test::GermanLocale german;
    if (!german.active()) GTEST_SKIP() << german.why();
    const auto comma = customSize("1,5");
    const auto point = customSize("1500");
    // Under the comma locale "1,5" is still refused and "1500" still reads as 1500, so parsing
    // does not follow the process locale.
    EXPECT_FALSE(comma);
    EXPECT_EQ(point, (PixelSize { 1500, 2160 }));
}

TEST(CustomCanvas, MessageShowsOnlyForAnInvalidCustomCanvasBeingUsed)
{
    HeicExportOptions options;
    options.customWidth = "-100";
    options.canvasPreset = HeicCanvasPreset::custom;
    // The message needs all three: resize on, the custom preset chosen and an invalid size;
    // turning off either of the first two hides it.
    EXPECT_EQ(options.customSizeError(), "Enter a valid custom canvas size.");
    options.resizeEnabled = false;
    EXPECT_FALSE(options.customSizeError());
    options.resizeEnabled = true;
    options.canvasPreset = HeicCanvasPreset::apple6k;
    EXPECT_FALSE(options.customSizeError());
}

// An upscaler that offers only scale 4 and reports success without doing anything; it gives
// makePreprocessConfig a non-null tool.
class TestUpscaler : public ImageUpscalingTool {
public:
    std::set<int> supportedScales() const override { return { 4 }; }
    Result<void, UpscaleError> upscale(
        const fs::path&, const fs::path&, int, std::stop_token, const TileProgress&) override
    {
        return {};
    }
};

TEST(PreprocessConfig, FollowsTheSwitches)
{
    const auto upscaler = std::make_shared<TestUpscaler>();
    HeicExportOptions off;
    off.upscaleEnabled = false;

    auto ditherOnly = off;
    ditherOnly.resizeEnabled = false;
    ditherOnly.enableDither = true;
    // With resize off and dither on, the config carries dither alone: no target size, strategy off
    // and no upscaler.
    const auto dither = ditherOnly.makePreprocessConfig(upscaler);
    ASSERT_TRUE(dither);
    EXPECT_FALSE(dither->targetSize);
    EXPECT_EQ(dither->upscaleStrategy, HeicUpscaleStrategy::off);
    EXPECT_FALSE(dither->upscaler);
    EXPECT_TRUE(dither->enableDither);

    auto upscaleWithoutTool = off;
    upscaleWithoutTool.resizeEnabled = false;
    upscaleWithoutTool.upscaleEnabled = true;
    // Upscaling needs a tool: with none there is no config, and with one the strategy is
    // autoScale.
    EXPECT_FALSE(upscaleWithoutTool.makePreprocessConfig(nullptr));
    const auto upscaling = upscaleWithoutTool.makePreprocessConfig(upscaler);
    ASSERT_TRUE(upscaling);
    EXPECT_EQ(upscaling->upscaler, upscaler);
    EXPECT_EQ(upscaling->upscaleStrategy, HeicUpscaleStrategy::autoScale);

    auto sixK = off;
    sixK.canvasPreset = HeicCanvasPreset::apple6k;
    const auto canvas = sixK.makePreprocessConfig(upscaler);
    ASSERT_TRUE(canvas);
    // The apple6k preset gives a 6016x3384 target, with no upscaler while upscaling is off.
    EXPECT_EQ(canvas->targetSize, (PixelSize { 6016, 3384 }));
    EXPECT_FALSE(canvas->upscaler);

    auto source = off;
    source.canvasPreset = HeicCanvasPreset::matchSource;
    // Matching the source with upscaling and dither off leaves nothing to do, so there is no
    // config.
    EXPECT_FALSE(source.makePreprocessConfig(upscaler));

    auto badCustom = off;
    badCustom.canvasPreset = HeicCanvasPreset::custom;
    badCustom.customWidth = "wide";
    // An invalid custom size gives no config unless dither is on; then the config keeps dither and
    // drops the target size.
    EXPECT_FALSE(badCustom.makePreprocessConfig(upscaler));
    badCustom.enableDither = true;
    const auto ditherInstead = badCustom.makePreprocessConfig(upscaler);
    ASSERT_TRUE(ditherInstead);
    EXPECT_FALSE(ditherInstead->targetSize);
}

TEST(PreprocessFolder, TemporaryFoldersAreFreshAndKeptFoldersNeverShareAName)
{
    HeicExportOptions options;
    // Temporary working folders go in the system temp folder under the TidelumineAIPreprocess-
    // prefix, with a new name on each call.
    const fs::path first = options.preprocessOutputDirectory();
    EXPECT_EQ(first.parent_path(), fs::temp_directory_path());
    EXPECT_EQ(first.filename().string().rfind("TidelumineAIPreprocess-", 0), 0u);
    EXPECT_NE(first, options.preprocessOutputDirectory());

    // XDG_DATA_HOME points at a random temp folder for the kept-folder calls, and the saved copy
    // restores it before any check, so a failed expectation never leaves the variable changed.
    const fs::path data = fs::temp_directory_path() / ("tl-data-" + Uuid::random().text());
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    options.keepPreprocessedFrames = true;
    const fs::path kept = options.preprocessOutputDirectory();
    // Creating the kept folder takes its name, so the next call must choose another.
    fs::create_directories(kept);
    const fs::path next = options.preprocessOutputDirectory();
    if (previous)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    fs::remove_all(data);

    EXPECT_EQ(kept.parent_path(), data / "Tidelumine AI" / "Preprocessed");
    EXPECT_EQ(kept.filename().string().size(), 15u); // yyyyMMdd-HHmmss
    // Same second: the name is taken, so a suffix follows; a second later there is a new stamp.
    EXPECT_TRUE(next == fs::path(kept.string() + "-2") || next.filename() != kept.filename());
}

// An export running in another copy of the program, its working folder `folder`: a child process
// whose export is at work once this is made, and that ends mid-run, leaving the folder as a killed
// export would, when end() is called.
class ExportInAnotherProcess {
public:
    // Two pipes link parent and child. The child writes 'y' on ready once its upscaler has begun a
    // pass, or 'n' if the export returns first. The parent waits up to hangLimit for that byte and
    // counts the export as running only on 'y'.
    ExportInAnotherProcess(const fs::path& folder, const fs::path& source)
    {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        child_ = ::fork();
        // exportUntilReleased never returns, so the child never runs the parent's code below.
        if (child_ == 0) {
            // The child keeps only its own ends: holding `release`'s write end, it would never read its end.
            ::close(ready[0]);
            ::close(release[1]);
            exportUntilReleased(folder, source, ready[1], release[0]);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // The parent keeps only release's write end; closing it is the child's signal to end.
        release_ = release[1];
        pollfd answer { .fd = ready[0], .events = POLLIN, .revents = 0 };
        char state = 'n';
        running_ = ::poll(&answer, 1, static_cast<int>(testing::hangLimit.count())) == 1
            && ::read(ready[0], &state, 1) == 1 && state == 'y';
        ::close(ready[0]);
    }
    ~ExportInAnotherProcess() { end(); }
    ExportInAnotherProcess(const ExportInAnotherProcess&) = delete;
    ExportInAnotherProcess& operator=(const ExportInAnotherProcess&) = delete;

    bool running() const { return running_; }
    void end()
    {
        // A child that never reported running is killed so waitpid cannot hang; otherwise closing
        // release lets it exit mid-export.
        if (child_ > 0 && !running_) ::kill(child_, SIGKILL);
        if (release_ >= 0) ::close(std::exchange(release_, -1));
        int status = 0;
        if (child_ > 0) ::waitpid(std::exchange(child_, -1), &status, 0);
    }

private:
    // The upscaler waits for a stop, so generate stays inside upscaling. The watcher spins until a
    // pass has begun, reports 'y', blocks until release is closed, then _exits the whole process
    // without destructors or cleanup. That leaves the working folder and its record as a killed
    // export would.
    [[noreturn]] static void exportUntilReleased(const fs::path& folder, const fs::path& source, int ready, int release)
    {
        const auto upscaler = std::make_shared<test::TestUpscaler>();
        upscaler->waitForStop = true;
        std::thread watcher([&] {
            while (upscaler->passes < 1)
                std::this_thread::yield();
            char ignored;
            // The read returns once the parent closes `release`.
            const bool released = ::write(ready, "y", 1) == 1 && ::read(release, &ignored, 1) == 0;
            ::_exit(released ? 0 : 1);
        });
        // The folder is the export's output directory with frames not kept, so it is the export's
        // own working folder.
        const HeicPreprocessConfig config { .targetSize = {},
            .upscaleStrategy = HeicUpscaleStrategy::autoScale,
            .enableDither = false,
            .upscaler = upscaler,
            .outputDirectory = folder,
            .keepPreprocessedFrames = false };
        (void)HeicGenerator().generate(
            { test::frameImage(source, 0) }, WallpaperMode::time, folder.parent_path() / "out.heic", config);
        // The export ended before it was at work: it failed.
        ::_exit(::write(ready, "n", 1) == 1 ? 2 : 3);
    }

    pid_t child_ = -1;
    int release_ = -1;
    bool running_ = false;
};

// The sweep at start removes only working folders whose record proves them this program's and whose
// export has ended; a folder of the name without that record stays however old it is, and one an
// export in another process still holds stays for as long as it runs.
TEST(PreprocessFolder, TheStartSweepRemovesOnlyWorkingFoldersOfEndedExportsByTheirRecord)
{
    const test::ScratchFolder temporary;
    const fs::path unmarked = temporary.path / ("TidelumineAIPreprocess-" + Uuid::random().text());
    fs::create_directories(unmarked / "frames");
    test::writeBytes(unmarked / "frames" / "0.png", "prepared frame");
    // Dated two days back with no record, this folder must survive the sweep however old it is.
    fs::last_write_time(unmarked, fs::file_time_type::clock::now() - std::chrono::hours(48));
    const fs::path source = temporary.path / "dawn.png";
    ASSERT_TRUE(cv::imwrite(source.string(), cv::Mat(16, 16, CV_8UC3, cv::Scalar(20, 90, 200))));
    const fs::path working = temporary.path / ("TidelumineAIPreprocess-" + Uuid::random().text());
    ExportInAnotherProcess exportRun(working, source);
    ASSERT_TRUE(exportRun.running());

    // A link of the name to a folder whose marker no one holds is not followed.
    const fs::path elsewhere = temporary.path / "elsewhere";
    fs::create_directory(elsewhere);
    // The marker holds its expected first line, yet the sweep must neither follow the link nor
    // touch the folder it points to.
    test::writeBytes(elsewhere / exportWorkingFolderKind.markerName, std::string(exportWorkingFolderKind.markerFirstLine));
    const fs::path link = temporary.path / ("TidelumineAIPreprocess-" + Uuid::random().text());
    fs::create_directory_symlink(elsewhere, link);

    // First sweep, while the child still runs its export: the working folder must stay.
    removeAbandonedFolders(temporary.path, exportWorkingFolderKind);
    EXPECT_TRUE(fs::is_directory(working)) << "its export still runs";
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(elsewhere / exportWorkingFolderKind.markerName));

    exportRun.end();
    ASSERT_TRUE(fs::is_directory(working)) << "a killed export leaves its folder";
    // After the child has ended, the same sweep removes the working folder, and the unmarked
    // folder's frame is still intact.
    removeAbandonedFolders(temporary.path, exportWorkingFolderKind);
    EXPECT_FALSE(fs::exists(working)) << "its export ended";
    EXPECT_EQ(test::readBytes(unmarked / "frames" / "0.png"), "prepared frame");
}

} // namespace
} // namespace tl
