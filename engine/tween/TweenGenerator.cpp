/*
 * Makes tween frames between pictures by dissolving in linear light. decodePair loads and aligns a
 * source and a target for the eased multi-frame runs. Those runs either keep the frames in memory
 * as BGRA images or write each one to a PNG as soon as it is made. writeBlendedFrame and
 * writeBlendedPixels make a single export tween at a given factor. findKeyFrame, behind
 * previousKeyFrame and nextKeyFrame, finds the key images a tween blends between, wrapping around
 * the timeline.
 */
#include "engine/tween/TweenGenerator.h"

#include "engine/preprocess/FramePng.h"
#include "engine/preprocess/LanczosResampler.h"
#include "engine/tween/LinearLightBlend.h"
#include "platform/ImageDecoding.h"

#include <opencv2/imgproc.hpp>

#include <cstdio>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Both frames in one pixel layout: BGRA when either has alpha.
void matchChannels(cv::Mat& a, cv::Mat& b)
{
    // Only the 3-channel frame is converted, in place, so an existing alpha channel survives.
    if (a.channels() == b.channels()) return;
    cv::Mat& opaque = a.channels() == 3 ? a : b;
    cv::cvtColor(opaque, opaque, cv::COLOR_BGR2BGRA);
}

// The platform's way of printing a rectangle, e.g. (0.0, 0.0, 7680.0, 4320.0).
std::string extentText(const cv::Mat& pixels)
{
    return "(0.0, 0.0, " + std::to_string(pixels.cols) + ".0, " + std::to_string(pixels.rows) + ".0)";
}

std::string tweenFileName(int index)
{
    char name[32];
    // Zero-padded to four digits, so index 7 gives tween_0007.png; larger indices simply get more
    // digits.
    std::snprintf(name, sizeof name, "tween_%04d.png", index);
    return name;
}

struct DecodedPair {
    cv::Mat source;
    cv::Mat target;
};

Result<DecodedPair, EngineError> decodePair(const std::string& sourcePath, const std::string& targetPath, int count)
{
    // The count is checked before any file is touched.
    if (count < 1) return EngineError(TweenGeneratorError::invalidImageCount);
    std::error_code error;
    // The error code keeps is_regular_file from throwing, so a missing or unreadable path just
    // reads as not a file.
    if (!fs::is_regular_file(sourcePath, error) || !fs::is_regular_file(targetPath, error))
        return EngineError(TweenGeneratorError::imageLoadFailed);
    DecodedPair pair { decodeImageFile(sourcePath), decodeImageFile(targetPath) };
    if (pair.source.empty() || pair.target.empty()) return EngineError(TweenGeneratorError::imageLoadFailed);
    matchChannels(pair.source, pair.target);
    // Only the target is stretched, so every frame has the source's pixel size.
    if (pair.target.size() != pair.source.size())
        pair.target = stretchTo(pair.target, pair.source.cols, pair.source.rows);
    return pair;
}

// Walks from the image next to `id` in `step` direction to the timeline's end, then once more over
// the whole timeline from the far end, and returns the first key image found.
std::optional<HeicFrameSource> findKeyFrame(
    const Uuid& id, const std::vector<WallpaperImage>& images, const std::vector<HeicFrameSource>& frames, int step)
{
    const auto position = indexOfImage(images, id);
    if (!position) return std::nullopt;
    const auto count = static_cast<std::ptrdiff_t>(images.size());
    const auto isKey = [&](std::ptrdiff_t i) { return !images[static_cast<std::size_t>(i)].isTween; };
    std::optional<std::ptrdiff_t> key;
    // Example: images K0, T1, T2, K3. From T2 with step -1, this loop checks T1 and then finds K0.
    // From K3 with step +1, it ends at once and the next loop restarts at K0.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(*position) + step; i >= 0 && i < count && !key; i += step)
        if (isKey(i)) key = i;
    // This pass covers the whole timeline, so the starting image can come back as its own key when
    // it is the only key image.
    for (std::ptrdiff_t i = step > 0 ? 0 : count - 1; i >= 0 && i < count && !key; i += step)
        if (isKey(i)) key = i;
    if (!key) return std::nullopt;
    const Uuid& keyId = images[static_cast<std::size_t>(*key)].id;
    // A key image with no entry in frames gives nothing; the search does not look further.
    const auto frame = std::ranges::find_if(frames, [&](const HeicFrameSource& f) { return f.image.id == keyId; });
    if (frame == frames.end()) return std::nullopt;
    return *frame;
}

} // namespace

double TweenGenerator::easedTime(int index, int count)
{
    // Dividing by count + 1 keeps t strictly between 0 and 1, so no frame repeats an input. With
    // count 3, index 1 gives t 0.25 and eased 0.15625, and index 2 gives 0.5.
    const double t = static_cast<double>(index) / (count + 1);
    return t * t * (3 - 2 * t);
}

Result<std::vector<std::shared_ptr<const Image>>, EngineError> TweenGenerator::generateTweenImages(
    const std::string& sourcePath, const std::string& targetPath, int count, const Progress& progress,
    std::stop_token stop) const
{
    auto pair = decodePair(sourcePath, targetPath, count);
    if (!pair) return pair.error();
    std::vector<std::shared_ptr<const Image>> images;
    for (int i = 1; i <= count; ++i) {
        if (stop.stop_requested()) return EngineError(Cancelled {});
        cv::Mat blended = blendLinearLight(pair.value().source, pair.value().target, easedTime(i, count));
        // Three-channel blends are widened to BGRA so every returned image has alpha.
        if (blended.channels() == 3) cv::cvtColor(blended, blended, cv::COLOR_BGR2BGRA);
        images.push_back(std::make_shared<const Image>(std::move(blended)));
        // A stop request after this leaves the frames made so far unreturned.
        if (progress) progress(i, count);
    }
    return images;
}

Result<std::vector<std::string>, EngineError> TweenGenerator::generateTweenFiles(const std::string& sourcePath,
    const std::string& targetPath, int count, const fs::path& outputFolder, const std::string& baseName,
    const Progress& progress, std::stop_token stop) const
{
    std::error_code ignored; // a folder that cannot be made shows as a failed write below
    // The folder is made before the inputs are checked, so it exists even when decoding then
    // fails.
    fs::create_directories(outputFolder, ignored);
    auto pair = decodePair(sourcePath, targetPath, count);
    if (!pair) return pair.error();
    // Each frame is written as soon as it is blended, so only one is held at a time.
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        if (stop.stop_requested()) return EngineError(Cancelled {});
        const cv::Mat blended = blendLinearLight(pair.value().source, pair.value().target, easedTime(i, count));
        // Progress is reported before the write, so a failed write comes after the report for its
        // frame.
        if (progress) progress(i, count);
        // These numbers are not padded: base_tween_1.png, base_tween_10.png.
        const fs::path file = outputFolder / (baseName + "_tween_" + std::to_string(i) + ".png");
        if (auto written = writePNG(blended, file); !written) return EngineError(written.error());
        paths.push_back(file.string());
    }
    return paths;
}

Result<HeicFrameSource, EngineError> TweenGenerator::writeBlendedFrame(const WallpaperImage& tween,
    const HeicFrameSource& earlier, const HeicFrameSource& later, double factor, int index,
    const fs::path& outputFolder) const
{
    cv::Mat from = decodeImageFile(earlier.url);
    if (from.empty()) return EngineError(HeicGeneratorError::imageLoadFailed(earlier.url.string()));
    cv::Mat to = decodeImageFile(later.url);
    if (to.empty()) return EngineError(HeicGeneratorError::imageLoadFailed(later.url.string()));
    // Unlike decodePair, this refuses frames of different sizes instead of stretching them, and
    // channels are matched only after the check.
    if (from.size() != to.size())
        return EngineError(HeicGeneratorError::processingFailed(
            "Source images have different sizes: " + extentText(from) + " vs " + extentText(to)));
    matchChannels(from, to);
    return writeBlendedPixels(tween, from, to, factor, index, outputFolder);
}

Result<HeicFrameSource, EngineError> TweenGenerator::writeBlendedPixels(const WallpaperImage& tween,
    const cv::Mat& earlier, const cv::Mat& later, double factor, int index, const fs::path& outputFolder) const
{
    const cv::Mat blended = blendLinearLight(earlier, later, factor);
    const fs::path file = outputFolder / tweenFileName(index);
    if (auto written = writePNG(blended, file); !written) return EngineError(written.error());
    // The result records the written file together with the blend's pixel width and height.
    return HeicFrameSource { tween, file, { static_cast<double>(blended.cols), static_cast<double>(blended.rows) } };
}

std::optional<HeicFrameSource> TweenGenerator::previousKeyFrame(
    const Uuid& id, const std::vector<WallpaperImage>& images, const std::vector<HeicFrameSource>& frames)
{
    return findKeyFrame(id, images, frames, -1);
}

std::optional<HeicFrameSource> TweenGenerator::nextKeyFrame(
    const Uuid& id, const std::vector<WallpaperImage>& images, const std::vector<HeicFrameSource>& frames)
{
    return findKeyFrame(id, images, frames, +1);
}

} // namespace tl
