/*
 * Tests for writing a Plasma wallpaper package. `writePlasmaPackage` takes a `WallpaperSource` (a
 * name, a layout and a callback giving each frame's pixels) and a target folder. The tests read
 * back `metadata.json` and the PNGs under `contents/images` and `contents/images_dark`. Every test
 * image is flat grey, so `levelOf` can tell which source frame landed in each slot. The cases
 * cover the package layout, which frames fill the light and dark slots, rewriting an earlier
 * package, stepping aside from a folder the program did not write, and keeping a hostile name
 * inside the wallpapers folder.
 */
#include "DesktopTestSupport.h"
#include "desktop/PlasmaPackage.h"
#include "platform/ImageDecoding.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

// Lists a folder's entries in `directory_iterator` order, which is unspecified; the checks compare
// the result only with one-element vectors, so the order never matters.
std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.push_back(entry.path());
    return files;
}

// Returns -1 when decoding gives an empty matrix, so a missing or unreadable file fails the
// equality check instead of reading a pixel that is not there. Otherwise it returns the first
// channel of pixel (0,0), which on a flat grey image is the grey level.
int levelOf(const fs::path& file)
{
    const cv::Mat pixels = decodeImageFile(file);
    return pixels.empty() ? -1 : pixels.at<cv::Vec3b>(0, 0)[0];
}

TEST(PlasmaPackage, HasTheLayoutPlasmasPictureWallpaperReads)
{
    const test::ScratchFolder scratch;
    // `AppearancePair {1, 0}`: the checks below show index 1 (level 200) going to `images` and
    // index 0 (level 30) going to `images_dark`.
    const WallpaperSource source { "My Scene", { 2, AppearancePair { 1, 0 } }, test::flatImages({ 30, 200 }) };
    const auto written = writePlasmaPackage(source, userPlasmaFolder(scratch.path, source.name));
    ASSERT_TRUE(written) << written.error().text;
    const fs::path package = scratch.path / "wallpapers" / "My Scene";
    EXPECT_EQ(written.value().package, package);
    EXPECT_TRUE(written.value().notes.empty());

    const auto metadata = nlohmann::json::parse(test::readBytes(package / "metadata.json"));
    EXPECT_EQ(metadata.at("KPlugin").at("Id"), "My Scene");
    EXPECT_EQ(metadata.at("KPlugin").at("Name"), "My Scene");
    // Each picture's file name is its width x height; the test images give 48x27.
    EXPECT_EQ(filesIn(package / "contents" / "images"), std::vector { package / "contents/images/48x27.png" });
    EXPECT_EQ(
        filesIn(package / "contents" / "images_dark"), std::vector { package / "contents/images_dark/48x27.png" });
    EXPECT_EQ(levelOf(package / "contents/images/48x27.png"), 200);
    EXPECT_EQ(levelOf(package / "contents/images_dark/48x27.png"), 30);
}

TEST(PlasmaPackage, TimeModeOffersTheFramesWithTheSunHighestAndLowestWhateverTheirBrightness)
{
    const test::ScratchFolder scratch;
    // The sun's highest frame is darker than another: a mean brightness would pick frame 3.
    const SolarSchedule schedule { { { 0, { -20, 0 } }, { 1, { 40, 180 } }, { 2, { 5, 90 } }, { 3, { -40, 10 } } } };
    // Frame 1 has the highest altitude (40), so image 1 (level 120) fills the light slot. Frame 3
    // has the lowest (-40), so image 3 (level 250) fills the dark slot. Image 4 belongs to no
    // frame.
    WallpaperSource source { "Day", { 5, schedule }, test::flatImages({ 40, 120, 90, 250, 255 }) };
    source.imageNames = { "night.png", "noon.png", "morning.png", "midnight.png", "spare.png" };
    const auto written = writePlasmaPackage(source, scratch.path / "Day");
    ASSERT_TRUE(written) << written.error().text;
    EXPECT_EQ(levelOf(scratch.path / "Day/contents/images/48x27.png"), 120);
    EXPECT_EQ(levelOf(scratch.path / "Day/contents/images_dark/48x27.png"), 250);
    ASSERT_EQ(written.value().notes.size(), 1u);
    EXPECT_NE(written.value().notes[0].find("\"noon.png\", taken with the sun highest"), std::string::npos)
        << written.value().notes[0];
    EXPECT_NE(written.value().notes[0].find("\"midnight.png\", with the sun lowest"), std::string::npos);

    // Clock times: the frames nearest noon and midnight.
    const auto clock
        = writePlasmaPackage({ "Clock", { 3, TimeOfDaySchedule { { { 0, 0.25 }, { 1, 0.55 }, { 2, 0.97 } } } },
                                 test::flatImages({ 100, 30, 200 }) },
            scratch.path / "Clock");
    ASSERT_TRUE(clock);
    // Worked numbers: 0.55 is nearest noon (0.5), giving image 1 at level 30. 0.97 is nearest
    // midnight, giving image 2 at level 200.
    EXPECT_EQ(levelOf(scratch.path / "Clock/contents/images/48x27.png"), 30);
    EXPECT_EQ(levelOf(scratch.path / "Clock/contents/images_dark/48x27.png"), 200);

    // The fields Plasma's own packages carry; kpackagetool fails without the authors.
    const auto metadata = nlohmann::json::parse(test::readBytes(scratch.path / "Day/metadata.json"));
    EXPECT_EQ(metadata.at("KPackageStructure"), "Wallpaper/Images");
    EXPECT_FALSE(metadata.at("KPlugin").at("Authors").at(0).at("Name").get<std::string>().empty());
}

TEST(PlasmaPackage, ReplacesItsOwnEarlierPackageButNeverAFolderItDidNotWrite)
{
    const test::ScratchFolder scratch;
    fs::create_directories(scratch.path / "Scene");
    test::writeBytes(scratch.path / "Scene" / "keep.txt", "the user's");
    const WallpaperSource first { "Scene", { 2, AppearancePair { 0, 1 } }, test::flatImages({ 100, 20 }) };
    // "Scene" already holds a file the program did not write, so the package goes beside it, at
    // "Scene-2".
    const auto beside = writePlasmaPackage(first, scratch.path / "Scene");
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside.value().package, scratch.path / "Scene-2");
    EXPECT_EQ(test::readBytes(scratch.path / "Scene" / "keep.txt"), "the user's");

    const WallpaperSource larger { "Scene", { 2, AppearancePair { 0, 1 } },
        [](std::size_t) -> Result<cv::Mat, DesktopError> { return cv::Mat(10, 16, CV_8UC3, cv::Scalar::all(7)); } };
    // Rewriting its own "Scene-2" with a frame 16 wide and 10 tall replaces the earlier 48x27
    // picture; only 16x10.png remains.
    const auto again = writePlasmaPackage(larger, scratch.path / "Scene-2");
    ASSERT_TRUE(again);
    EXPECT_EQ(again.value().package, scratch.path / "Scene-2");
    EXPECT_EQ(filesIn(scratch.path / "Scene-2/contents/images"),
        std::vector { scratch.path / "Scene-2/contents/images/16x10.png" });

    // A name that would climb out of the wallpapers folder stays inside it.
    EXPECT_EQ(userPlasmaFolder(scratch.path, "../../etc/x"), scratch.path / "wallpapers" / "-..-etc-x");
}

} // namespace
} // namespace tl
