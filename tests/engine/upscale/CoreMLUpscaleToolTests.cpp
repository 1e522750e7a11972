/*
 * Checks the tiled upscaler with two test models loaded from fixtures: one whose output must equal
 * nearest-neighbour 4x of its input, so any tile's result is predictable, and one that darkens the
 * border pixels of each tile. upscaleTiled works on an image in memory and takes an optional
 * progress callback; upscale reads an input file, checks the factor, runs the tiles and writes a
 * PNG. The model's statistics count its passes, one per tile run, which the tests use to count
 * tiles and to show that a failure or stop ran none, or fewer than all.
 */
#include "engine/upscale/CoreMLUpscaleTool.h"
#include "tests/engine/upscale/UpscaleTestSupport.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

namespace tl {
namespace {

using test::loadFixture;
using test::randomImage;
using test::ScratchFolder;
using test::writeImage;

// Reference output: each input pixel becomes a 4x4 block, which the nearest4x model must reproduce
// for any tile.
cv::Mat nearest4x(const cv::Mat& image)
{
    cv::Mat expected;
    cv::resize(image, expected, {}, 4, 4, cv::INTER_NEAREST);
    return expected;
}

// With this model 4 is the only supported factor.
TEST(CoreMLUpscaleToolTest, SupportsExactlyFourTimes)
{
    const CoreMLUpscaleTool tool(loadFixture("nearest4x.onnx"));
    EXPECT_EQ(tool.supportedScales(), std::set<int> { 4 });
}

// One size case: input width and height and the number of model passes expected for them.
struct SizeCase {
    int width;
    int height;
    std::uint64_t passes; // repeated origins are run once
};

// Lets gtest print a case as WxH in failure messages.
void PrintTo(const SizeCase& size, std::ostream* stream)
{
    *stream << size.width << "x" << size.height;
}

class TiledSizeTest : public testing::TestWithParam<SizeCase> { };

// A nearest-neighbour model makes every tile's result predictable, so the whole canvas must
// equal nearest 4x of the input: a misplaced, missing or half-painted tile shows up as a difference.
TEST_P(TiledSizeTest, CoversTheCanvasWithEveryTileInPlace)
{
    // 512x512 is one tile; 1024x576 has the three column origins and two row origins listed in the
    // ordering test below, 3 x 2 = 6 passes.
    const auto [width, height, passes] = GetParam();
    const auto model = loadFixture("nearest4x.onnx");
    ASSERT_TRUE(model);
    const CoreMLUpscaleTool tool(model);
    const cv::Mat input = randomImage(width, height);

    // The result must equal nearest 4x of the whole input exactly, so every tile landed in the
    // right place.
    const auto upscaled = tool.upscaleTiled(input, {});
    ASSERT_TRUE(upscaled) << upscaled.error().description();
    EXPECT_TRUE(test::identical(upscaled.value(), nearest4x(input)));
    // The pass count must equal the expected tile count, so no origin ran twice.
    EXPECT_EQ(model->statistics().passes, passes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TiledSizeTest,
    testing::Values(SizeCase { 512, 512, 1 }, SizeCase { 1024, 576, 6 }, SizeCase { 992, 512, 2 },
        SizeCase { 1920, 1080, 12 }, SizeCase { 613, 997, 6 }),
    [](const auto& param) { return std::to_string(param.param.width) + "x" + std::to_string(param.param.height); });

// A side shorter than a tile is extended to one tile and cut back afterwards: the result is four
// times the picture, every pixel in place, and runs as many tiles as tilesOf counts.
class SmallSizeTest : public testing::TestWithParam<SizeCase> { };

TEST_P(SmallSizeTest, PicturesSmallerThanATileAreUpscaledToo)
{
    const auto [width, height, passes] = GetParam();
    const auto model = loadFixture("nearest4x.onnx");
    ASSERT_TRUE(model);
    const CoreMLUpscaleTool tool(model);
    // A four-channel input: the output is compared with its BGR conversion, so alpha is dropped
    // and three channels come out.
    const cv::Mat input = randomImage(width, height, CV_8UC4);
    std::vector<std::pair<int, int>> reported;

    // Each completed tile reports (done, total); there must be one report per pass, ending at
    // (passes, passes).
    const auto upscaled
        = tool.upscaleTiled(input, {}, [&](int done, int total) { reported.emplace_back(done, total); });
    ASSERT_TRUE(upscaled) << upscaled.error().description();
    cv::Mat bgr;
    cv::cvtColor(input, bgr, cv::COLOR_BGRA2BGR);
    EXPECT_TRUE(test::identical(upscaled.value(), nearest4x(bgr)));
    EXPECT_EQ(model->statistics().passes, passes);
    // UpscaleTiles::count must agree with the passes the model actually ran for the same size.
    EXPECT_EQ(UpscaleTiles::count(width, height), static_cast<int>(passes));
    ASSERT_EQ(reported.size(), passes);
    EXPECT_EQ(reported.back(), std::make_pair(static_cast<int>(passes), static_cast<int>(passes)));
}

// Even a 1x1 picture runs one whole tile.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallSizeTest,
    testing::Values(
        SizeCase { 640, 400, 2 }, SizeCase { 511, 1000, 3 }, SizeCase { 300, 200, 1 }, SizeCase { 1, 1, 1 }),
    [](const auto& param) { return std::to_string(param.param.width) + "x" + std::to_string(param.param.height); });

// The edge-marker model darkens the outermost pixels of each tile. With tiles painted in order
// and later ones winning, a column of the input shows a dark edge exactly where the last tile
// covering it starts or ends: the last covering tile is the one with the largest origin at or
// before it.
bool onEdgeOfLastCoveringTile(int position, const std::vector<int>& origins)
{
    // last starts at 0, so a position before every listed origin counts as covered by the tile at
    // 0.
    int last = 0;
    for (const int origin : origins) {
        if (origin <= position) last = std::max(last, origin);
    }
    // A tile spans origin to origin + 511. With columns {0, 480, 512}, x = 511 has last origin 480
    // and is no edge of that tile, so the first tile's right edge there is painted over; x = 512
    // is the left edge of the tile at 512.
    return position == last || position == last + 511;
}

TEST(CoreMLUpscaleToolTest, LaterTilesOverwriteEarlierOnesInRowMajorOrder)
{
    const CoreMLUpscaleTool tool(loadFixture("edge_marker4x.onnx"));
    // A uniform grey of 180 makes any darkened pixel show as a value below 180 in channel 1.
    const cv::Mat input(576, 1024, CV_8UC3, cv::Scalar::all(180));
    const auto upscaled = tool.upscaleTiled(input, {});
    ASSERT_TRUE(upscaled);
    cv::Mat reduced;
    // Shrinking by nearest back to the input size maps each output block to one input pixel.
    cv::resize(upscaled.value(), reduced, input.size(), 0, 0, cv::INTER_NEAREST);

    // The tile origins this test expects for a 1024x576 input, per axis.
    const std::vector<int> columns { 0, 480, 512 };
    const std::vector<int> rows { 0, 64 };
    for (int y = 0; y < input.rows; ++y) {
        for (int x = 0; x < input.cols; ++x) {
            const bool edge = onEdgeOfLastCoveringTile(x, columns) || onEdgeOfLastCoveringTile(y, rows);
            const int value = reduced.at<cv::Vec3b>(y, x)[1];
            // A pixel must be dark exactly when it lies on a column or row edge of its last
            // covering tile; ASSERT stops at the first mismatch.
            ASSERT_EQ(value < 180, edge) << "at " << x << "," << y << " value " << value;
        }
    }
}

TEST(CoreMLUpscaleToolTest, UpscalesFileToPngFile)
{
    ScratchFolder folder;
    const cv::Mat input = randomImage(1024, 576);
    const auto inputFile = writeImage(folder.path / "input.png", input);
    const auto outputFile = folder.path / "output.png";
    // An existing file at the output path must be replaced, not kept or appended to.
    std::ofstream(outputFile) << "an older file to be replaced";

    CoreMLUpscaleTool tool(loadFixture("nearest4x.onnx"));
    // The fourth argument is the stop token, left empty here.
    const auto result = tool.upscale(inputFile, outputFile, 4, {}, {});
    ASSERT_TRUE(result) << result.error().description();

    const cv::Mat written = cv::imread(outputFile.string(), cv::IMREAD_UNCHANGED);
    EXPECT_TRUE(test::identical(written, nearest4x(input)));
    // Only input.png and output.png may remain: the folder holds exactly two entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 2);
}

TEST(CoreMLUpscaleToolTest, FailuresNameTheirCauseAndWriteNothing)
{
    ScratchFolder folder;
    const auto notAnImage = folder.path / "notes.png";
    std::ofstream(notAnImage) << "plain text";
    const auto square = writeImage(folder.path / "square.png", randomImage(512, 512));
    const auto missing = folder.path / "missing.png";
    const auto output = folder.path / "output.png";

    struct FailureCase {
        std::filesystem::path input;
        int scale;
        std::string message;
    };
    // A missing file with factor 2 reports the factor, not the file, so the factor is checked
    // before the input is read.
    const FailureCase cases[] = {
        { missing, 2, "Unsupported upscale factor: 2x." },
        { square, 8, "Unsupported upscale factor: 8x." },
        { notAnImage, 4, "Failed to load input image: " + notAnImage.string() },
        { missing, 4, "Failed to load input image: " + missing.string() },
    };
    const auto model = loadFixture("nearest4x.onnx");
    CoreMLUpscaleTool tool(model);
    for (const auto& failure : cases) {
        const auto result = tool.upscale(failure.input, output, failure.scale, {}, {});
        ASSERT_FALSE(result) << failure.message;
        EXPECT_EQ(result.error().description(), failure.message);
        // No failing case may leave an output file behind.
        EXPECT_FALSE(std::filesystem::exists(output)) << failure.message;
    }
    // No case got as far as running the model.
    EXPECT_EQ(model->statistics().passes, 0u);
}

TEST(CoreMLUpscaleToolTest, ConcurrentPassesGiveTheSameBytesAsSequentialOnes)
{
    ScratchFolder folder;
    const auto model = loadFixture("edge_marker4x.onnx");
    CoreMLUpscaleTool tool(model);
    std::vector<std::filesystem::path> inputs;
    for (int index = 0; index < 3; ++index) {
        // Three sizes: 600x530, 697x571 and 794x612.
        cv::Mat image = randomImage(600 + 97 * index, 530 + 41 * index);
        inputs.push_back(writeImage(folder.path / ("input" + std::to_string(index) + ".png"), image));
    }
    const auto outputOf
        = [&](const std::string& run, int index) { return folder.path / (run + std::to_string(index) + ".png"); };

    // Serial runs, one image after another, give the reference bytes.
    for (int index = 0; index < 3; ++index)
        ASSERT_TRUE(tool.upscale(inputs[index], outputOf("serial", index), 4, {}, {}));
    {
        // The jthreads join when this block ends, so the parallel outputs are complete before they
        // are read.
        std::vector<std::jthread> workers;
        for (int index = 0; index < 3; ++index) {
            workers.emplace_back(
                [&, index] { EXPECT_TRUE(tool.upscale(inputs[index], outputOf("parallel", index), 4, {}, {})); });
        }
    }
    const auto bytes = [](const std::filesystem::path& file) {
        std::ifstream stream(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    };
    for (int index = 0; index < 3; ++index) {
        const auto serial = bytes(outputOf("serial", index));
        EXPECT_FALSE(serial.empty());
        // Each parallel file must be byte-for-byte the serial one, and not empty.
        EXPECT_EQ(serial, bytes(outputOf("parallel", index))) << "image " << index;
    }
}

TEST(CoreMLUpscaleToolTest, StopBetweenTilesEndsThePassAsCancelledWithoutOutput)
{
    ScratchFolder folder;
    const auto input = writeImage(folder.path / "input.png", randomImage(1920, 1080));
    const auto output = folder.path / "output.png";
    const auto model = loadFixture("nearest4x.onnx");
    CoreMLUpscaleTool tool(model);

    std::stop_source alreadyStopped;
    // A token stopped before the call must end it as cancelled before any model pass.
    alreadyStopped.request_stop();
    const auto early = tool.upscale(input, output, 4, alreadyStopped.get_token(), {});
    ASSERT_FALSE(early);
    EXPECT_TRUE(early.error().isCancelled());
    EXPECT_EQ(model->statistics().passes, 0u);

    std::stop_source source;
    std::atomic<bool> finished = false;
    // The canceller waits until the first tile has run, then asks for a stop; finished lets it
    // leave if upscale returns before any pass has been counted.
    std::jthread canceller([&] {
        while (model->statistics().passes == 0 && !finished)
            std::this_thread::yield();
        source.request_stop();
    });
    const auto stopped = tool.upscale(input, output, 4, source.get_token(), {});
    finished = true;
    canceller.join();
    ASSERT_FALSE(stopped);
    EXPECT_TRUE(stopped.error().isCancelled());
    // A 1920x1080 input takes 12 passes, so fewer shows the stop took effect between tiles; no
    // output file may be written.
    EXPECT_LT(model->statistics().passes, 12u);
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace
} // namespace tl
