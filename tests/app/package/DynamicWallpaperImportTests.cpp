// Opening a dynamic HEIC as a new project's timeline.

#include "app/package/DynamicWallpaperImport.h"
#include "engine/heic/HeicGenerator.h"

#include "support/DynamicHeicFiles.h"
#include "support/TestImageFiles.h"

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Fixture for the import tests. SetUp skips every test when no HEVC encoder is present, and each
// test gets its own scratch folder, a HEIC path in it, and a frames folder that the importer
// writes decoded pictures into.
class DynamicWallpaperImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
        fs::create_directories(frames);
    }

    // Each picture is random values in a band 60 levels wide starting at seed × 40, then blurred,
    // so frames of different seeds have clearly different means. For example, seed 1 draws from 40
    // up to 100 and averages near 70, which lets the test match a decoded frame to its source by
    // mean colour alone.
    static cv::Mat picture(int seed)
    {
        cv::Mat bgr(48, 64, CV_8UC3);
        cv::randu(bgr, cv::Scalar::all(seed * 40), cv::Scalar::all(seed * 40 + 60));
        cv::GaussianBlur(bgr, bgr, { 5, 5 }, 0);
        return bgr;
    }

    // Declared before heic and frames because their initializers read scratch.path, and members
    // are built in declaration order.
    test::ScratchFolder scratch;
    const fs::path heic = scratch.path / "Dunes.heic";
    const fs::path frames = scratch.path / "frames";
};

TEST_F(DynamicWallpaperImportTest, ClockTimesBecomeTheSunsPlaceOnTheSpringEquinox)
{
    const std::vector<cv::Mat> pictures { picture(0), picture(1), picture(2), picture(3) };
    // Each pair gives a frame index and a fraction of the day: 0.25 is six in the morning, 0.5
    // noon, 0.75 six in the evening, and 0.0 midnight.
    ASSERT_TRUE(test::writeDynamicHeic(pictures, heic,
        test::desktopElementXmp("h24", test::timeOfDayRecord({ { 0, 0.25 }, { 1, 0.5 }, { 2, 0.75 }, { 3, 0.0 } }))));

    // At longitude 0 with the clock on UTC, clock noon falls close to solar noon, so the expected
    // positions need no longitude shift.
    const ClockPlace place { { 52.37, 0.0 }, TimeZone::utc() };
    const auto imported = importDynamicWallpaper(heic, frames, place);
    ASSERT_TRUE(imported) << imported.error().message;
    const auto& images = imported.value().images;
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(imported.value().mode, WallpaperMode::time);
    // At the equinox the sun rises in the east at six, culminates in the south at 90° minus the
    // latitude at noon, sets in the west at six and stands lowest at midnight (give or take the few
    // minutes the equation of time moves them by in March).
    EXPECT_NEAR(*images[0].altitude, 0, 1.5);
    EXPECT_NEAR(*images[0].azimuth, 90, 3);
    // At 52.37° N, 90 − 52.37 gives a noon altitude of 37.63°.
    EXPECT_NEAR(*images[1].altitude, 90 - 52.37, 0.5);
    EXPECT_NEAR(*images[1].azimuth, 180, 3);
    EXPECT_NEAR(*images[2].altitude, 0, 1.5);
    EXPECT_NEAR(*images[2].azimuth, 270, 3);
    EXPECT_NEAR(*images[3].altitude, -(90 - 52.37), 0.5);
    ASSERT_TRUE(imported.value().notice);
    EXPECT_NE(imported.value().notice->find("52.37° N, 0.00° E on the spring equinox"), std::string::npos);
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Frames are named from the HEIC's stem with a two-digit, one-based index: Dunes-01.png
        // through Dunes-04.png.
        EXPECT_EQ(images[i].fileName, "Dunes-0" + std::to_string(i + 1) + ".png");
        const cv::Mat written = cv::imread(*images[i].sourcePath);
        // HEIC coding is lossy, so frames are compared by mean colour within 1.5 levels rather
        // than pixel by pixel.
        EXPECT_LT(cv::norm(cv::mean(written) - cv::mean(pictures[i])), 1.5) << "frame " << i;
    }

    // With no known place the clock is read at the place the timeline's hours come from, so the
    // frames sort by the hours the file gives.
    const auto unplaced = importDynamicWallpaper(heic, frames, std::nullopt);
    ASSERT_TRUE(unplaced);
    // The noon frame lands near 50°, not the 37.63° above, which shows the fallback place is not
    // the one given before.
    EXPECT_NEAR(*unplaced.value().images[1].altitude, 50, 0.5);
    EXPECT_NE(unplaced.value().notice->find("(no location is known)"), std::string::npos);
}

TEST_F(DynamicWallpaperImportTest, ExportedProjectsOpenWithTheirPositionsAndRoles)
{
    std::vector<WallpaperImage> timeline;
    for (int i = 0; i < 3; ++i) {
        const fs::path file = scratch.path / ("key" + std::to_string(i) + ".png");
        ASSERT_TRUE(cv::imwrite(file.string(), picture(i)));
        WallpaperImage image { Uuid::random(), file.filename().string() };
        // The fractional digits check that stored positions round-trip within 1e-6, e.g.
        // −20.123456789 for the first frame.
        image.altitude = -20.123456789 + i * 30.5;
        image.azimuth = 75.000000123 + i * 100;
        image.sourcePath = file.string();
        timeline.push_back(image);
    }
    ASSERT_TRUE(HeicGenerator().generate(timeline, WallpaperMode::time, heic, std::nullopt));
    const auto solar = importDynamicWallpaper(heic, frames, std::nullopt);
    ASSERT_TRUE(solar);
    // No notice appears, because solar positions are read as stored and nothing is converted from
    // clock times.
    EXPECT_FALSE(solar.value().notice);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(*solar.value().images[i].altitude, *timeline[i].altitude, 1e-6);
        EXPECT_NEAR(*solar.value().images[i].azimuth, *timeline[i].azimuth, 1e-6);
    }

    timeline.resize(2);
    // The imported order puts the light frame first even though it was written second, so the
    // checks below expect the roles swapped by index.
    timeline[0].isLight = false;
    timeline[1].isLight = true;
    ASSERT_TRUE(HeicGenerator().generate(timeline, WallpaperMode::appearance, heic, std::nullopt));
    const auto appearance = importDynamicWallpaper(heic, frames, std::nullopt);
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance.value().mode, WallpaperMode::appearance);
    EXPECT_EQ(appearance.value().images[0].isLight, true);
    EXPECT_EQ(appearance.value().images[1].isLight, false);
}

TEST_F(DynamicWallpaperImportTest, FilesWithoutWallpaperDataOpenAsPlainFramesAndDamagedOnesAreRefused)
{
    // With no XMP at all, the frames open with no positions and a notice explaining why.
    ASSERT_TRUE(test::writeDynamicHeic({ picture(0), picture(1) }, heic, std::nullopt));
    const auto plain = importDynamicWallpaper(heic, frames, std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.value().images.size(), 2u);
    EXPECT_FALSE(plain.value().images[0].altitude);
    EXPECT_EQ(plain.value().notice,
        "This file has no dynamic-wallpaper information, so its images were opened as plain frames.");

    // A solar record whose payload cannot be read refuses the whole file rather than opening it as
    // plain frames.
    ASSERT_TRUE(test::writeDynamicHeic({ picture(0) }, heic, test::desktopElementXmp("solar", "AAAA")));
    const auto damaged = importDynamicWallpaper(heic, frames, std::nullopt);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().message, "The file's wallpaper metadata is damaged, so the file was not opened.");
}

} // namespace
} // namespace tl
