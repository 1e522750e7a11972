/*
 * Tests HeicGenerator end to end. Each test writes synthetic photos into a scratch folder and
 * calls generate with a mode, an output path, an optional preprocessing config, a progress
 * callback and a stop token. It then reads the container back through test helpers to check the
 * image count, the per-image metadata, the decoded pixels, the colour boxes and the progress
 * messages. The fixture skips every test when no HEVC encoder is available, and it owns the
 * scratch folder, the output and work paths, and one generator reused across the calls within a
 * test. Failure cases check the error text and the log lines, and check that the previous output
 * file survives with no working folder or .tmp file left beside it.
 */
#include "engine/heic/HeicGenerator.h"

#include "DesktopMetadataReader.h"
#include "ExportTestSupport.h"
#include "engine/tween/LinearLightBlend.h"
#include "platform/Log.h"
#include "support/ConstrainedDisk.h"

#include <gtest/gtest.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// gtest builds a fresh fixture for each test, so every test gets its own scratch folder and
// generator.
class HeicGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp marks the test as skipped and its body never runs, so no test body
        // needs its own encoder check.
        if (!test::canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
    }

    // Writes a seeded synthetic photo of the given size into the scratch folder and returns its
    // path. A failed write is recorded as a non-fatal failure, and the path is still returned.
    fs::path photo(const std::string& name, int width, int height, int seed) const
    {
        const fs::path path = scratch.path / name;
        EXPECT_TRUE(cv::imwrite(path.string(), test::syntheticPhoto(width, height, seed)));
        return path;
    }

    HeicPreprocessConfig config(
        std::shared_ptr<ImageUpscalingTool> upscaler, std::optional<PixelSize> target = {}) const
    {
        // Builds a preprocessing config with the auto-scale strategy, the given upscaler and the
        // fixture's work folder. The optional target size defaults to empty, and both boolean
        // fields are false in every test.
        return { target, HeicUpscaleStrategy::autoScale, false, std::move(upscaler), workFolder, false };
    }

    static std::string solarText(const test::HeicReading& reading)
    {
        // Reads the first metadata block of the first image; .at() throws rather than reading past
        // the end when there is none. An absent solar attribute yields an empty string, so the
        // comparison fails with a readable value.
        const auto& block = reading.metadataPerImage.at(0).at(0);
        const auto value = test::xmpAttribute(block.data, "apple_desktop:solar");
        return value ? test::describeBinaryPlist(test::decodeBase64(*value)) : "";
    }

    static double meanDifference(const cv::Mat& rgb, const cv::Mat& bgr)
    {
        cv::Mat expected;
        cv::cvtColor(bgr, expected, cv::COLOR_BGR2RGB);
        // Gives the mean absolute difference per channel value: the L1 norm over all pixels
        // divided by the pixel count times three. The file comes in as BGR from OpenCV and is
        // converted first. The tests accept anything under 4 on the 0 to 255 scale as lossy coding
        // noise.
        return cv::norm(rgb, expected, cv::NORM_L1) / static_cast<double>(rgb.total() * 3);
    }

    test::ScratchFolder scratch;
    // Both paths are built from scratch.path in their initialisers, which works only because
    // scratch is declared above them.
    const fs::path output = scratch.path / "wallpaper.heic";
    const fs::path workFolder = scratch.path / "work";
    HeicGenerator generator;
};

TEST_F(HeicGeneratorTest, TimeModeFileCarriesTheSolarTableOnThePrimaryImageOnly)
{
    // The altitudes are -6, 30.5 and none. The expected table below shows the missing altitude
    // written as real(0), with each entry keeping its timeline index i.
    const std::vector<WallpaperImage> images { test::frameImage(photo("a.png", 96, 64, 1), -6),
        test::frameImage(photo("b.png", 96, 64, 2), 30.5), test::frameImage(photo("c.png", 96, 64, 3), std::nullopt) };
    test::ProgressLog progress;
    ASSERT_TRUE(generator.generate(images, WallpaperMode::time, output, std::nullopt, progress.callback()));

    const auto reading = test::readHeic(output);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->imageCount, 3);
    EXPECT_TRUE(reading->primaryIsFirst);
    // Only the primary, first image carries metadata: one mime block holding the RDF/XML packet.
    // The other two images have none.
    ASSERT_EQ(reading->metadataPerImage[0].size(), 1u);
    EXPECT_EQ(reading->metadataPerImage[0][0].type, "mime");
    EXPECT_EQ(reading->metadataPerImage[0][0].contentType, "application/rdf+xml");
    EXPECT_TRUE(reading->metadataPerImage[1].empty());
    EXPECT_TRUE(reading->metadataPerImage[2].empty());
    EXPECT_EQ(solarText(*reading),
        "{si:[{a:real(-6),i:int(0),o:int(0),z:real(78)},{a:real(30.5),i:int(1),o:int(1),z:real(151)},"
        "{a:real(0),i:int(2),o:int(1),z:real(0)}]}");
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(meanDifference(reading->pixels[i], cv::imread(*images[i].sourcePath)), 4) << "frame " << i;
        const auto& box = reading->colour[i];
        // Every frame must have the same colour box, compared as one tuple so that a mismatch
        // prints all four values.
        EXPECT_EQ(std::tie(box.primaries, box.transfer, box.matrix, box.fullRange), std::make_tuple(1, 13, 6, 1));
    }

    // The coding line's time left and its repeats each second depend on the machine's pace.
    std::vector<std::string> messages;
    for (const auto& report : progress.reports) {
        EXPECT_EQ(report.total, 3);
        // find returns npos when a message has no time estimate, and substr(0, npos) then keeps
        // the whole message. Equal consecutive lines are folded into one below.
        const std::string line
            = std::to_string(report.current) + " " + report.message.substr(0, report.message.find(" · about "));
        if (messages.empty() || messages.back() != line) messages.push_back(line);
    }
    // current climbs from 0 to 3 against a total of 3, one step for each coded frame.
    EXPECT_EQ(messages,
        (std::vector<std::string> { "0 Starting generation...", "0 Creating time-based wallpaper...",
            "0 Encoded image 0/3", "1 Encoded image 1/3", "2 Encoded image 2/3", "3 Encoded image 3/3",
            "3 Solar wallpaper created with 3 images" }));
}

TEST_F(HeicGeneratorTest, FileTypeBoxListsEachBrandOnceAndStaysSmall)
{
    std::vector<WallpaperImage> images;
    // Four frames at altitudes 0, 10, 20 and 30.
    for (int i = 0; i < 4; ++i)
        images.push_back(test::frameImage(photo("f" + std::to_string(i) + ".png", 64, 64, i), i * 10.0));
    ASSERT_TRUE(generator.generate(images, WallpaperMode::time, output, std::nullopt));
    const std::string bytes = test::readBytes(output);
    // A box starts with a 4-byte big-endian size followed by its 4-character type, so the file
    // must open with the file type box.
    ASSERT_EQ(bytes.substr(4, 4), "ftyp");
    // Only the last byte of the size field is read; the bound below keeps the whole box under 50
    // bytes.
    const auto size = static_cast<std::size_t>(static_cast<unsigned char>(bytes[3]));
    EXPECT_LE(size, 50u);
    std::set<std::string> brands;
    // Brands follow the 8-byte header, the major brand and the minor version, so they start at
    // offset 16 and step by 4 bytes. set::insert returns false on a repeat. For a 28-byte box the
    // brands sit at offsets 16, 20 and 24.
    for (std::size_t at = 16; at < size; at += 4)
        EXPECT_TRUE(brands.insert(bytes.substr(at, 4)).second) << bytes.substr(at, 4);
    EXPECT_TRUE(brands.contains("heic"));
    // The file must still open as HEIF after the brand checks.
    EXPECT_TRUE(test::readHeic(output));
}

TEST_F(HeicGeneratorTest, AppearanceModeWritesTheFirstLightThenTheFirstDarkImage)
{
    auto lightA = test::frameImage(photo("la.png", 64, 48, 1), std::nullopt);
    auto dark = test::frameImage(photo("d.png", 64, 48, 5), std::nullopt);
    auto lightB = test::frameImage(photo("lb.png", 64, 48, 3), std::nullopt);
    // lightA keeps its flag unset, dark is marked dark, and lightB is marked light explicitly.
    dark.isLight = false;
    lightB.isLight = true;
    // The input order is dark, lightA, lightB; the output must be two images, the first light one
    // and then the dark one.
    ASSERT_TRUE(generator.generate({ dark, lightA, lightB }, WallpaperMode::appearance, output, std::nullopt));
    const auto reading = test::readHeic(output);
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->imageCount, 2);
    const auto value = test::xmpAttribute(reading->metadataPerImage[0].at(0).data, "apple_desktop:apr");
    ASSERT_TRUE(value);
    // The appearance plist maps light to index 0 and dark to index 1.
    EXPECT_EQ(test::describeBinaryPlist(test::decodeBase64(*value)), "{d:int(1),l:int(0)}");
    EXPECT_TRUE(reading->metadataPerImage[1].empty());
    // Absent flags count as light and keep their order; a second light image never stands in for
    // the dark one while the project has one.
    EXPECT_LT(meanDifference(reading->pixels[0], cv::imread(*lightA.sourcePath)), 4);
    EXPECT_LT(meanDifference(reading->pixels[1], cv::imread(*dark.sourcePath)), 4);

    // Without a dark image the second light one is the pair's other half.
    dark.isLight = true;
    ASSERT_TRUE(generator.generate({ lightA, lightB, dark }, WallpaperMode::appearance, output, std::nullopt));
    const auto allLight = test::readHeic(output);
    ASSERT_TRUE(allLight);
    EXPECT_LT(meanDifference(allLight->pixels[1], cv::imread(*lightB.sourcePath)), 4);
}

TEST_F(HeicGeneratorTest, TweensAreBlendedAgainFromTheUpscaledKeyFrames)
{
    const auto upscaler = std::make_shared<test::TestUpscaler>(std::set { 2 });
    // The tween's own file is deliberately something else: it must not be used.
    const std::vector<WallpaperImage> images { test::frameImage(photo("k1.png", 64, 40, 1), 0),
        test::frameImage(photo("t.png", 64, 40, 9), 10, true), test::frameImage(photo("k2.png", 64, 40, 4), 40) };
    test::ProgressLog progress;
    ASSERT_TRUE(generator.generate(images, WallpaperMode::time, output, config(upscaler), progress.callback()));
    // Only the two key frames go through the upscaler; the tween's own file is never upscaled.
    EXPECT_EQ(upscaler->passes, 2);

    const auto reading = test::readHeic(output);
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->imageCount, 3);
    // Timeline order survives the key-frames-first preparation.
    EXPECT_EQ(solarText(*reading).substr(0, 52), "{si:[{a:real(0),i:int(0),o:int(1),z:real(90)},{a:rea");
    EXPECT_NE(solarText(*reading).find("{a:real(10),i:int(1)"), std::string::npos);
    const auto upscaled = [&](const WallpaperImage& image) {
        cv::Mat larger;
        // The expected key frames are the sources doubled with linear interpolation, so 64x40
        // becomes 128x80. They are then blended in linear light at 0.25.
        cv::resize(cv::imread(*image.sourcePath), larger, {}, 2, 2, cv::INTER_LINEAR);
        return larger;
    };
    EXPECT_EQ(reading->pixels[1].size(), cv::Size(128, 80));
    // Altitude 10 between 0 and 40: a quarter of the way.
    EXPECT_LT(meanDifference(reading->pixels[1], blendLinearLight(upscaled(images[0]), upscaled(images[2]), 0.25)), 4);

    // Two key frames of one tile each (a tile weighs eight frames' own work), one tween blended and
    // three frames coded: 22 steps of 100, counted once the key frames are planned.
    for (const auto& report : progress.reports) {
        // Reports made before the plan is known carry a different total and must show no progress.
        if (report.total != 2200) {
            EXPECT_EQ(report.current, 0) << report.message;
        }
        // No report may run past its own total.
        EXPECT_LE(report.current, report.total) << report.message;
    }
    EXPECT_EQ(progress.reports.back().total, 2200);
    EXPECT_EQ(progress.messagesStartingWith("Regenerating tweens"),
        std::vector<std::string> { "Regenerating tweens (1/1)..." });
    // The work folder is removed after a successful run too.
    EXPECT_FALSE(fs::exists(workFolder));
}

TEST_F(HeicGeneratorTest, KeyFramesOfDifferentSizesStillBlendTheirTweens)
{
    const auto upscaler = std::make_shared<test::TestUpscaler>(std::set { 2 });
    const std::vector<WallpaperImage> images { test::frameImage(photo("k1.png", 64, 40, 1), 0),
        test::frameImage(photo("t.png", 64, 40, 2), 5, true), test::frameImage(photo("k2.png", 80, 60, 3), 20) };
    const auto result = generator.generate(images, WallpaperMode::time, output, config(upscaler));
    ASSERT_TRUE(result) << result.error().description();
    const auto reading = test::readHeic(output);
    ASSERT_TRUE(reading);
    // The tween comes out at 128x80, double the size of the first key frame.
    EXPECT_EQ(reading->pixels[1].size(), cv::Size(128, 80));
}

TEST_F(HeicGeneratorTest, ConfigurationFailuresNameTheirCause)
{
    const auto upscaler = std::make_shared<test::TestUpscaler>();
    const auto tween = test::frameImage(photo("t.png", 32, 32, 1), 5, true);
    // Two tweens with no key frame fail validation, and no work folder is left behind.
    auto onlyTweens = generator.generate({ tween, tween }, WallpaperMode::time, output, config(upscaler));
    ASSERT_FALSE(onlyTweens);
    EXPECT_EQ(onlyTweens.error().description(), "Invalid configuration: No key frames found (only tweens)");
    EXPECT_FALSE(fs::exists(workFolder));

    // An empty list and a one-image appearance run fail on validation alone.
    EXPECT_EQ(generator.generate({}, WallpaperMode::time, output, std::nullopt).error().description(),
        "Invalid configuration: No images provided");
    EXPECT_EQ(generator.generate({ tween }, WallpaperMode::appearance, output, std::nullopt).error().description(),
        "Invalid configuration: Appearance mode requires at least 2 images");
    // A path inside the scratch folder that is never written.
    auto missing = test::frameImage(scratch.path / "gone.png", 0);
    std::vector<std::string> lines;
    {
        // LogCapture sends every log line to the lambda while it is in scope; the block ends the
        // capture before the comparison below.
        LogCapture capture([&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(generator.generate({ missing }, WallpaperMode::time, output, std::nullopt).error().description(),
            "Failed to load image: " + *missing.sourcePath);
    }
    // Exactly one log line is expected: the error naming the missing file.
    EXPECT_EQ(lines, std::vector<std::string> { "ERROR: Image file not found: " + *missing.sourcePath });
    // No output file is created when loading fails.
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(HeicGeneratorTest, FailedOrCancelledRunsLeaveTheExistingFileAndNoWorkingFolder)
{
    // A placeholder stands for an earlier wallpaper that no failed run may replace.
    test::writeBytes(output, "the previous wallpaper");
    const fs::path broken = scratch.path / "broken.png";
    // These bytes cannot be decoded as an image, so loading fails on the second frame.
    test::writeBytes(broken, "not a picture at all");
    const std::vector<WallpaperImage> unreadable { test::frameImage(photo("a.png", 32, 32, 1), 0),
        test::frameImage(broken, 5) };
    const auto failed = generator.generate(unreadable, WallpaperMode::time, output, std::nullopt);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().description(), "Failed to load image: " + broken.string());

    const auto upscaler = std::make_shared<test::TestUpscaler>();
    upscaler->waitForStop = true;
    std::vector<WallpaperImage> images;
    for (int i = 0; i < 6; ++i)
        images.push_back(test::frameImage(photo("p" + std::to_string(i) + ".png", 32, 32, i), i * 1.0));
    std::stop_source stop;
    // Requests the stop once the upscaler has counted three passes; the jthread joins when it goes
    // out of scope.
    std::jthread canceller([&] {
        while (upscaler->passes < 3)
            std::this_thread::yield();
        stop.request_stop();
    });
    const auto cancelled
        = generator.generate(images, WallpaperMode::time, output, config(upscaler), {}, stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
    EXPECT_EQ(upscaler->passes, 3) << "frames after the stop request must not start";

    // Neither failure touched the old file, left a working folder, or left a .tmp file beside the
    // output.
    EXPECT_EQ(test::readBytes(output), "the previous wallpaper");
    EXPECT_FALSE(fs::exists(workFolder));
    for (const auto& entry : fs::directory_iterator(scratch.path))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(HeicGeneratorTest, AStopAskedOnceEveryFrameIsCodedLeavesTheOldWallpaper)
{
    test::writeBytes(output, "the previous wallpaper");
    const std::vector<WallpaperImage> images { test::frameImage(photo("a.png", 64, 64, 1), 0),
        test::frameImage(photo("b.png", 64, 64, 2), 90) };
    std::stop_source stop;
    test::ProgressLog progress;
    std::optional<Result<void, EngineError>> result;
    {
        // The last line before the container is written.
        LogCapture capture([&](const std::string& line) {
            // The stop is requested from inside the log call, after every frame is coded and
            // before the container is written.
            if (line.starts_with("[HeicGenerator] Writing 2 coded frames")) stop.request_stop();
        });
        result = generator.generate(
            images, WallpaperMode::time, output, std::nullopt, progress.callback(), stop.get_token());
    }
    ASSERT_TRUE(stop.stop_requested()) << "the container was never about to be written";
    // The final encode report appears exactly once, which shows that coding had finished when the
    // stop was asked.
    EXPECT_EQ(progress.messagesStartingWith("Encoded image 2/2").size(), 1u) << "asked before every frame was coded";
    ASSERT_FALSE(*result);
    EXPECT_TRUE(result->error().isCancelled());
    // Even a cancellation at this late point keeps the old file.
    EXPECT_EQ(test::readBytes(output), "the previous wallpaper");
}

TEST_F(HeicGeneratorTest, AFullDiskFailsTheExportAndKeepsTheOldWallpaper)
{
    const std::vector<WallpaperImage> images { test::frameImage(photo("a.png", 256, 256, 1), 0),
        test::frameImage(photo("b.png", 256, 256, 2), 90) };
    // Seeds the target with the old contents and expects the write to fail with the given system
    // message. It then checks that the old contents and no .tmp sibling remain.
    const auto expectFailedWrite = [&](const fs::path& target, const std::string& reason) {
        test::writeBytes(target, "the previous wallpaper");
        const auto written = generator.generate(images, WallpaperMode::time, target, std::nullopt);
        ASSERT_FALSE(written) << reason;
        EXPECT_EQ(written.error().description(), "Failed to write output file " + target.string() + ": " + reason);
        EXPECT_EQ(test::readBytes(target), "the previous wallpaper") << reason;
        for (const auto& entry : fs::directory_iterator(target.parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << reason << entry.path();
    };
    {
        // The container is larger than this, so the write stops part-way.
        const testing::FileSizeLimit limit(8 * 1024);
        // While this limit is in scope, any write past 8 KiB fails with File too large.
        expectFailedWrite(output, "File too large");
    }
    testing::SmallDisk disk(24 * 1024);
    // The size-limit case above has already run by the time this skip happens.
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    // A 24 KiB filesystem fills up part-way through the write, giving No space left on device.
    expectFailedWrite(disk.path() / "wallpaper.heic", "No space left on device");
}

TEST_F(HeicGeneratorTest, OddAndOversizedFramesAreStillWritten)
{
    // One frame has odd sides; the other is 8194 pixels wide.
    const std::vector<WallpaperImage> images { test::frameImage(photo("odd.png", 101, 75, 1), 0),
        test::frameImage(photo("wide.png", 8194, 64, 2), 0) };
    std::vector<std::string> warnings;
    {
        LogCapture capture([&](const std::string& line) {
            // rfind at position 0 tests for the Warning: prefix.
            if (line.rfind("Warning: ", 0) == 0) warnings.push_back(line);
        });
        const auto result = generator.generate(images, WallpaperMode::time, output, std::nullopt);
        ASSERT_TRUE(result) << result.error().description();
    }
    // Only the oversized frame warns, and the warning names its 8194x64 size.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("8194x64"), std::string::npos);
    const auto reading = test::readHeic(output);
    ASSERT_TRUE(reading);
    // The odd frame loses one row and one column, so 101x75 becomes 100x74, while the wide frame
    // keeps its size.
    EXPECT_EQ(reading->pixels[0].size(), cv::Size(100, 74));
    EXPECT_EQ(reading->pixels[1].size(), cv::Size(8194, 64));
}

} // namespace
} // namespace tl
