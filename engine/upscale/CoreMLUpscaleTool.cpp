/*
 * Runs the four-times super-resolution model over an image tile by tile. upscale checks the scale
 * and the stop request, decodes the file, passes the pixels to upscaleTiled and writes the result.
 * upscaleTiled pads small pictures, has the model paint each tile's output into one canvas, and
 * crops the padding away. A TileClock pass is held while work runs and is told of each tile, which
 * feeds secondsPerTile.
 */
#include "engine/upscale/CoreMLUpscaleTool.h"

#include "engine/upscale/TileOrigins.h"
#include "platform/ImageDecoding.h"

#include <algorithm>
#include <new>

namespace tl {
namespace {

UpscaleError cancelled()
{
    return UpscaleError::of(UpscaleError::Kind::cancelled);
}

} // namespace

CoreMLUpscaleTool::CoreMLUpscaleTool(std::shared_ptr<const RealESRGAN512> model)
    : model_(std::move(model))
{
}

std::set<int> CoreMLUpscaleTool::supportedScales() const
{
    return { upscaleFactor };
}

std::optional<double> CoreMLUpscaleTool::secondsPerTile() const
{
    return clock_.secondsPerTile();
}

Result<void, UpscaleError> CoreMLUpscaleTool::upscale(const std::filesystem::path& input,
    const std::filesystem::path& output, int scale, std::stop_token stop, const TileProgress& tileDone)
{
    if (scale != upscaleFactor) return UpscaleError::unsupported(scale);
    if (stop.stop_requested()) return cancelled();
    const TileClock::Pass working(clock_);
    const cv::Mat image = decodeImageFile(input);
    if (image.empty()) return UpscaleError::imageLoad(input.string());
    const auto upscaled = upscaleTiled(image, stop, tileDone);
    if (!upscaled) return upscaled.error();
    if (stop.stop_requested()) return cancelled();
    // Written through a temporary file, so an existing output is only ever replaced by a whole one.
    if (!writePng(upscaled.value(), output)) return UpscaleError::of(UpscaleError::Kind::outputWriteFailed);
    return {};
}

Result<cv::Mat, UpscaleError> CoreMLUpscaleTool::upscaleTiled(
    const cv::Mat& image, std::stop_token stop, const TileProgress& tileDone) const
{
    if (image.empty()) return UpscaleError::of(UpscaleError::Kind::invalidInputSize);
    if (image.depth() != CV_8U || (image.channels() != 3 && image.channels() != 4)) {
        return UpscaleError::of(UpscaleError::Kind::imageCreateFailed);
    }
    cv::Mat canvas;
    cv::Mat source = image;
    try {
        // Reflection continues the picture's own texture, so the network sees no edge where the
        // picture ends; the extension is cut away afterwards.
        const int right = std::max(tileSize - image.cols, 0);
        const int bottom = std::max(tileSize - image.rows, 0);
        // Example: a 300×700 picture gets 212 reflected columns on the right and no extra rows.
        // That gives a 512×700 source and a canvas 2048 wide by 2800 high.
        if (right > 0 || bottom > 0) cv::copyMakeBorder(image, source, 0, bottom, 0, right, cv::BORDER_REFLECT_101);
        canvas.create(source.rows * upscaleFactor, source.cols * upscaleFactor, CV_8UC3);
    } catch (const cv::Exception&) {
        return UpscaleError::of(UpscaleError::Kind::imageCreateFailed);
    } catch (const std::bad_alloc&) {
        return UpscaleError::of(UpscaleError::Kind::imageCreateFailed);
    }
    TileClock::Pass working(clock_);
    const auto columns = UpscaleTiles::originsAlong(source.cols);
    const auto rows = UpscaleTiles::originsAlong(source.rows);
    const int total = static_cast<int>(columns.size() * rows.size());
    int done = 0;
    for (const int tileY : rows) {
        for (const int tileX : columns) {
            // Stop is checked before each tile, so a cancel takes effect between tiles at the
            // latest.
            if (stop.stop_requested()) return cancelled();
            // The tile is a view into source, not a copy, and the model's output goes directly
            // into the canvas region below.
            const cv::Mat tile = source(cv::Rect(tileX, tileY, tileSize, tileSize));
            const cv::Rect target(
                tileX * upscaleFactor, tileY * upscaleFactor, RealESRGAN512::outputSize, RealESRGAN512::outputSize);
            const auto painted = model_->upscaleTile(tile, canvas(target), stop);
            if (!painted) return painted.error();
            working.tileRun();
            if (tileDone) tileDone(++done, total);
        }
    }
    // Without padding, the canvas is already the right size. Otherwise the crop is cloned so the
    // result owns only the picture's pixels, for example 1200×2800 for the 300×700 picture.
    if (source.data == image.data) return canvas;
    return cv::Mat(canvas(cv::Rect(0, 0, image.cols * upscaleFactor, image.rows * upscaleFactor))).clone();
}

} // namespace tl
