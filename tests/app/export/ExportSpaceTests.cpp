// The room an export asks of the disk, against what real exports of three kinds of frames take.

#include "app/export/ExportSpace.h"
#include "app/export/ExportWork.h"

#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Pictures of 1280 × 720 as users bring them: a flat one, a smooth sky and noise as PNG files, a
// photograph (light and shade with fine grain) as a JPEG file.
cv::Mat framePixels(const std::string& kind, int seed)
{
    cv::Mat pixels(720, 1280, CV_8UC3, cv::Scalar(90 + seed, 120, 150));
    if (kind == "flat") return pixels;
    cv::Mat noise(pixels.size(), CV_8UC3);
    cv::theRNG().state = static_cast<std::uint64_t>(seed) + 1;
    cv::randu(noise, 0, 256);
    if (kind == "noise") return noise;
    cv::Mat shade;
    cv::GaussianBlur(noise, shade, { 0, 0 }, 24);
    cv::normalize(shade, shade, 0, 255, cv::NORM_MINMAX);
    if (kind == "smooth") {
        // A sky: a gradient from the horizon up, with soft light over it.
        for (int row = 0; row < pixels.rows; ++row)
            pixels.row(row).setTo(cv::Scalar(200 - row / 6, 150 - row / 8, 90 + seed * 10));
        cv::addWeighted(pixels, 0.85, shade, 0.15, 0, pixels);
        return pixels;
    }
    cv::Mat grain;
    cv::GaussianBlur(noise, grain, { 0, 0 }, 1.2);
    cv::addWeighted(shade, 0.8, grain, 0.2, 0, pixels);
    return pixels;
}

TEST(ExportSpace, TheDiskIsAskedForWhatFlatSmoothPhotographicAndNoiseFramesTakeAndTheCodedFrameFile)
{
    if (!test::canEncodeHeic()) GTEST_SKIP() << "no HEVC encoder";
    const test::ScratchFolder scratch;
    HeicExportOptions options;
    options.upscaleEnabled = false;
    options.canvasPreset = HeicCanvasPreset::custom;
    options.customWidth = "640";
    options.customHeight = "360";
    for (const std::string kind : { "flat", "smooth", "photographic", "noise" }) {
        std::vector<WallpaperImage> images;
        for (int i = 0; i < 2; ++i) {
            const fs::path file
                = scratch.path / (kind + std::to_string(i) + (kind == "photographic" ? ".jpg" : ".png"));
            ASSERT_TRUE(cv::imwrite(file.string(), framePixels(kind, i)));
            WallpaperImage image;
            image.fileName = file.filename().string();
            image.sourcePath = file.string();
            image.timeOfDay = 6 + 4 * i;
            images.push_back(image);
        }
        for (const bool dither : { false, true }) {
            options.enableDither = dither;
            const fs::path output = scratch.path / (kind + (dither ? "-dithered" : "") + ".heic");
            const ExportJob job { .images = images, .mode = WallpaperMode::time, .output = output, .options = options };
            const ExportEnd end = runExportWork(job, output, engineExportServices(), [](const std::string&) {}, {}, {});
            ASSERT_EQ(end.kind, ExportEnd::Kind::succeeded) << kind << ": " << end.message;
            const auto written = fs::file_size(output);
            const auto estimate = estimatedWallpaperBytes(images, options);
            const std::string row = kind + (dither ? " dithered" : "") + ": " + std::to_string(written)
                + " bytes written, " + std::to_string(estimate) + " estimated";
            EXPECT_GE(estimate, written) << row;
            // A flat frame costs its file's few kilobytes more than the run took.
            EXPECT_LE(estimate, 4 * written + 128 * 1024) << row << ": far above what the run took";
            // The coded frames stay in their file beside the wallpaper until the container is whole.
            EXPECT_EQ(neededExportBytes(images, WallpaperMode::time, options), 2 * estimate) << row;
            EXPECT_EQ(neededExportBytes(images, WallpaperMode::appearance, options), estimate) << row;
        }
    }
}

} // namespace
} // namespace tl
