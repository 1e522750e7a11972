/*
 * Checks the tween pipeline: eased timing of in-between frames, a blend that mixes two images in
 * linear light, entry points that load two images and return or write blended frames, and the
 * lookup of the key frames around a tween in a timeline. File tests run in a fresh scratch folder
 * through TweenFilesTest, which writes PNG inputs there. Progress callbacks receive (done, total),
 * and a stop token can end a run, which then fails with a cancelled error.
 */
#include "engine/tween/TweenGenerator.h"

#include "engine/tween/LinearLightBlend.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Row count-1 holds the factors for frames 1..count; they equal smoothstep(i / (count + 1)) = 3t²
// - 2t³. For count 2, frame 1 has t = 1/3, giving 3/9 - 2/27 = 7/27 = 0.259259259.
TEST(TweenTiming, SmoothstepFactorsForSmallCounts)
{
    const std::vector<std::vector<double>> expected {
        { 0.5 },
        { 0.259259259, 0.740740741 },
        { 0.15625, 0.5, 0.84375 },
        { 0.104, 0.352, 0.648, 0.896 },
    };
    for (std::size_t count = 1; count <= expected.size(); ++count)
        for (std::size_t i = 1; i <= count; ++i)
            EXPECT_NEAR(TweenGenerator::easedTime(static_cast<int>(i), static_cast<int>(count)),
                expected[count - 1][i - 1], 1e-9);
}

TEST(LinearLightBlend, MixesInLinearLightAndKeepsTheEndsExactly)
{
    const cv::Mat black(2, 3, CV_8UC3, cv::Scalar::all(0));
    const cv::Mat white(2, 3, CV_8UC3, cv::Scalar::all(255));
    // Half of white's linear light, encoded back to 8-bit sRGB, is about 188, well above the 128 a
    // plain average of codes would give.
    EXPECT_EQ(blendLinearLight(black, white, 0.5).at<cv::Vec3b>(1, 2), cv::Vec3b(188, 188, 188));

    cv::Mat a(17, 13, CV_8UC4), b(17, 13, CV_8UC4);
    // Random four-channel images; factors 0 and 1 must return each input exactly, with a largest
    // per-element difference of 0.
    cv::randu(a, 0, 256);
    cv::randu(b, 0, 256);
    EXPECT_EQ(cv::norm(blendLinearLight(a, b, 0), a, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(blendLinearLight(a, b, 1), b, cv::NORM_INF), 0);
    // A factor a hair above 0 must still give the first image back: every code survives the round trip.
    cv::Mat ramp(1, 256, CV_8UC3);
    // The ramp holds every 8-bit code once; blending an image with itself keeps its linear light,
    // so the output matches only if every code converts to linear and back without loss.
    for (int i = 0; i < 256; ++i)
        ramp.at<cv::Vec3b>(0, i) = cv::Vec3b::all(static_cast<std::uint8_t>(i));
    EXPECT_EQ(cv::norm(blendLinearLight(ramp, ramp, 0.3), ramp, cv::NORM_INF), 0);
    // Alpha is coverage, not light: it mixes linearly.
    const cv::Mat clear(1, 1, CV_8UC4, cv::Scalar(0, 0, 0, 0));
    const cv::Mat opaque(1, 1, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    // Half of 0 and 255 in alpha is 127.5, which must come out as 128.
    EXPECT_EQ(blendLinearLight(clear, opaque, 0.5).at<cv::Vec4b>(0, 0)[3], 128);
}

// Each test gets its own scratch folder and generator; write saves a PNG there, expects the write
// to succeed and returns the file's path.
class TweenFilesTest : public ::testing::Test {
protected:
    test::ScratchFolder scratch;
    TweenGenerator generator;

    std::string write(const std::string& name, const cv::Mat& pixels) const
    {
        const fs::path path = scratch.path / name;
        EXPECT_TRUE(cv::imwrite(path.string(), pixels));
        return path.string();
    }
};

TEST_F(TweenFilesTest, WritesNumberedFilesInOrderStretchedToTheSourceSize)
{
    // Source 64x40 black, target 30x30 white: every frame must have the source's size, so the
    // target is resized to fit.
    const std::string source = write("dawn.png", cv::Mat(40, 64, CV_8UC3, cv::Scalar::all(0)));
    const std::string target = write("dusk.png", cv::Mat(30, 30, CV_8UC3, cv::Scalar::all(255)));
    std::vector<std::pair<int, int>> reports;
    // Ten frames go to scratch/out as sunset_tween_1.png to sunset_tween_10.png, returned in frame
    // order; every progress call is recorded.
    const auto paths = generator.generateTweenFiles(source, target, 10, scratch.path / "out", "sunset",
        [&](int done, int total) { reports.emplace_back(done, total); });
    ASSERT_TRUE(paths) << paths.error().description();
    ASSERT_EQ(paths.value().size(), 10u);
    for (int k = 1; k <= 10; ++k)
        EXPECT_EQ(
            paths.value()[k - 1], (scratch.path / "out" / ("sunset_tween_" + std::to_string(k) + ".png")).string());
    EXPECT_EQ(reports.back(), std::make_pair(10, 10));
    // paths[4] is frame 5; its centre pixel should be about 176 in 8-bit, allowing 1 for rounding.
    const cv::Mat middle = cv::imread(paths.value()[4]);
    EXPECT_EQ(middle.size(), cv::Size(64, 40));
    // Frame 5 of 10 sits at smoothstep(5/11) = 0.4305 in linear light.
    EXPECT_NEAR(middle.at<cv::Vec3b>(20, 32)[0], 176, 1);
}

TEST_F(TweenFilesTest, RefusesBadCountsBeforeReadingAndMissingFiles)
{
    // A count of 0 is refused with invalidImageCount even though both files are missing, so the
    // count is checked before any load.
    const auto noCount = generator.generateTweenImages("/missing/a.png", "/missing/b.png", 0);
    ASSERT_FALSE(noCount);
    EXPECT_EQ(*noCount.error().as<TweenGeneratorError>(), TweenGeneratorError::invalidImageCount);

    const std::string real = write("real.png", cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(9)));
    // With a valid count, one missing file gives the load error text.
    const auto missing = generator.generateTweenImages(real, (scratch.path / "nope.png").string(), 1);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().description(), "Failed to load images for tweening");
}

TEST_F(TweenFilesTest, StopRequestEndsBeforeTheNextFrame)
{
    const std::string a = write("a.png", cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(0)));
    const std::string b = write("b.png", cv::Mat(8, 8, CV_8UC3, cv::Scalar::all(90)));
    std::stop_source stop;
    int frames = 0;
    // The callback asks for a stop after the second frame; the run must end cancelled with no
    // third frame reported, so the token is read between frames.
    const auto result = generator.generateTweenImages(
        a, b, 5,
        [&](int, int) {
            if (++frames == 2) stop.request_stop();
        },
        stop.get_token());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().isCancelled());
    EXPECT_EQ(frames, 2);
}

TEST_F(TweenFilesTest, BlendedExportFrameKeepsEndsAndRefusesMismatchedSizes)
{
    cv::Mat dark(36, 64, CV_8UC3), bright(36, 64, CV_8UC3);
    cv::randu(dark, 0, 100);
    cv::randu(bright, 150, 256);
    const WallpaperImage tween { Uuid::random(), "t.png" };
    const HeicFrameSource earlier { {}, write("k1.png", dark), {} };
    const HeicFrameSource later { {}, write("k2.png", bright), {} };
    // Factors 0 and 1 must reproduce the earlier and later key images exactly; the frame index
    // sets the file name, zero-padded to four digits as in tween_0012.png.
    const auto first = generator.writeBlendedFrame(tween, earlier, later, 0, 0, scratch.path);
    const auto last = generator.writeBlendedFrame(tween, earlier, later, 1, 12, scratch.path);
    ASSERT_TRUE(first && last);
    EXPECT_EQ(first.value().url, scratch.path / "tween_0000.png");
    EXPECT_EQ(last.value().url, scratch.path / "tween_0012.png");
    EXPECT_EQ(first.value().size, (PixelSize { 64, 36 }));
    // The result keeps the tween image's id and reports the written size, width first.
    EXPECT_EQ(first.value().image.id, tween.id);
    EXPECT_EQ(cv::norm(cv::imread(first.value().url.string()), dark, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(cv::imread(last.value().url.string()), bright, cv::NORM_INF), 0);

    const HeicFrameSource other { {}, write("k3.png", cv::Mat(34, 60, CV_8UC3, cv::Scalar::all(1))), {} };
    // Key images of 64x36 and 60x34 are refused; the message gives each size as a rectangle with
    // origin 0, width and height.
    const auto mismatch = generator.writeBlendedFrame(tween, earlier, other, 0.5, 1, scratch.path);
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().description(),
        "Image processing failed: Source images have different sizes: (0.0, 0.0, 64.0, 36.0) vs (0.0, 0.0, 60.0, "
        "34.0)");
    const auto unreadable
        = generator.writeBlendedFrame(tween, { {}, scratch.path / "gone.png", {} }, later, 0.5, 1, scratch.path);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(unreadable.error().description(), "Failed to load image: " + (scratch.path / "gone.png").string());
}

// A timeline entry with a random id, marked tween or key by the flag.
WallpaperImage timelineImage(bool tween)
{
    WallpaperImage image { Uuid::random(), "x.png" };
    image.isTween = tween;
    return image;
}

TEST(KeyFrameLookup, WalksToTheNearestKeyAndWrapsAround)
{
    // [tween A, key B, tween C, key D]
    const std::vector<WallpaperImage> images { timelineImage(true), timelineImage(false), timelineImage(true),
        timelineImage(false) };
    // Binds a to d by reference to the four timeline entries.
    const auto& [a, b, c, d] = std::tie(images[0], images[1], images[2], images[3]);
    const std::vector<HeicFrameSource> frames { { b, "b.png", {} }, { d, "d.png", {} } };
    // Reduces a lookup to the found key frame's file name, or none.
    const auto keyOf = [](const std::optional<HeicFrameSource>& frame) { return frame ? frame->url.string() : "none"; };

    // From a tween, previous walks backwards, here wrapping past the start to d, and next walks
    // forwards to b.
    EXPECT_EQ(keyOf(TweenGenerator::previousKeyFrame(a.id, images, frames)), "d.png");
    EXPECT_EQ(keyOf(TweenGenerator::nextKeyFrame(a.id, images, frames)), "b.png");
    EXPECT_EQ(keyOf(TweenGenerator::previousKeyFrame(c.id, images, frames)), "b.png");
    EXPECT_EQ(keyOf(TweenGenerator::nextKeyFrame(c.id, images, frames)), "d.png");
    EXPECT_EQ(keyOf(TweenGenerator::nextKeyFrame(d.id, images, frames)), "b.png");
    // From a key image the search starts at its neighbour: previous of b skips b and wraps to d.
    EXPECT_EQ(keyOf(TweenGenerator::previousKeyFrame(b.id, images, frames)), "d.png");
    // A lone key image finds itself by wrapping.
    EXPECT_EQ(keyOf(TweenGenerator::previousKeyFrame(b.id, { b }, { { b, "b.png", {} } })), "b.png");

    // An id not in the timeline finds nothing.
    EXPECT_EQ(keyOf(TweenGenerator::previousKeyFrame(Uuid::random(), images, frames)), "none");
    // From c the nearest key forward is d, which has no frame here; the lookup gives none rather
    // than going on to b.
    EXPECT_EQ(keyOf(TweenGenerator::nextKeyFrame(c.id, images, { { b, "b.png", {} } })), "none");
    // A timeline with no key image finds nothing.
    EXPECT_EQ(keyOf(TweenGenerator::nextKeyFrame(a.id, { a }, {})), "none");
}

} // namespace
} // namespace tl
