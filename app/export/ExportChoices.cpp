/*
 * Keeps two user-facing picks, quality and target display, consistent with the HEIC export options
 * they stand for. Setting a pick writes its effect into the options; an outside change to the
 * options derives the picks again; settle runs these reactions until nothing changes, with
 * settling_ keeping its own edits from re-entering through the options observer. Observers of
 * selectionsChanged_ hear only when a pick moved. The free functions check canvas and frame sizes
 * against the encoder's limits and read key frame sizes from files.
 */
#include "app/export/ExportChoices.h"

#include "engine/preprocess/ImageUpscalingTool.h"
#include "engine/preprocess/UpscalePlan.h"
#include "platform/ImageDecoding.h"
#include "platform/ImageFileExtent.h"

#include <algorithm>
#include <cmath>

namespace tl {

ExportChoices::ExportChoices(Observable<HeicExportOptions>& options)
    : options_(options)
{
    const auto& current = options_.get();
    // The snapshot starts from the picks' initial values, so the first settle reacts only to what
    // differs from it.
    seen_ = { quality_, targetDisplay_, current.upscaleEnabled, current.enableDither, current.canvasPreset };
    optionsObservation_ = options_.observe([this] {
        // Edits made inside settle are handled by its own loop; only outside changes start a new
        // one.
        if (!settling_) settle();
    });
}

void ExportChoices::appear()
{
    // The picks are first derived from the options; settle then applies any pick that differs from
    // the last one seen, which can change options the pick implies, e.g. ultra sets the 8K canvas.
    deriveQuality();
    deriveTargetDisplay();
    settle();
}

void ExportChoices::setQuality(ExportQuality quality)
{
    quality_ = quality;
    settle();
}

void ExportChoices::setTargetDisplay(TargetDisplay display)
{
    targetDisplay_ = display;
    settle();
}

void ExportChoices::deriveQuality()
{
    const auto& o = options_.get();
    // No upscaling is standard; upscaling with dither is ultra, without dither high. Resize and
    // canvas play no part.
    if (!o.upscaleEnabled) {
        quality_ = ExportQuality::standard;
    } else {
        quality_ = o.enableDither ? ExportQuality::ultra : ExportQuality::high;
    }
}

void ExportChoices::deriveTargetDisplay()
{
    switch (options_.get().canvasPreset) {
    case HeicCanvasPreset::apple6k:
        targetDisplay_ = TargetDisplay::external;
        break;
    case HeicCanvasPreset::custom:
        targetDisplay_ = TargetDisplay::custom;
        break;
    // Match source and 8K both count as this Mac; applyTargetDisplay keeps either one when this
    // Mac is picked.
    case HeicCanvasPreset::matchSource:
    case HeicCanvasPreset::apple8k:
        targetDisplay_ = TargetDisplay::thisMac;
        break;
    }
}

void ExportChoices::applyQuality(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::standard:
        // Standard only switches upscaling and dither off; the strategy, resize and canvas stay as
        // they were.
        edit([](HeicExportOptions& o) { o.upscaleEnabled = false; });
        edit([](HeicExportOptions& o) { o.enableDither = false; });
        break;
    case ExportQuality::high:
        edit([](HeicExportOptions& o) { o.upscaleEnabled = true; });
        edit([](HeicExportOptions& o) { o.upscaleStrategy = HeicUpscaleStrategy::autoScale; });
        edit([](HeicExportOptions& o) { o.enableDither = false; });
        break;
    case ExportQuality::ultra:
        edit([](HeicExportOptions& o) { o.upscaleEnabled = true; });
        edit([](HeicExportOptions& o) { o.upscaleStrategy = HeicUpscaleStrategy::max; });
        edit([](HeicExportOptions& o) { o.enableDither = true; });
        edit([](HeicExportOptions& o) { o.resizeEnabled = true; });
        // Only ultra also forces resizing to the 8K canvas, which moves the target display to this
        // Mac on the next pass.
        edit([](HeicExportOptions& o) { o.canvasPreset = HeicCanvasPreset::apple8k; });
        break;
    }
}

void ExportChoices::applyTargetDisplay(TargetDisplay display)
{
    switch (display) {
    case TargetDisplay::external:
        edit([](HeicExportOptions& o) { o.canvasPreset = HeicCanvasPreset::apple6k; });
        break;
    case TargetDisplay::custom:
        edit([](HeicExportOptions& o) { o.canvasPreset = HeicCanvasPreset::custom; });
        break;
    case TargetDisplay::thisMac: {
        const auto preset = options_.get().canvasPreset;
        // Picking this Mac only replaces a canvas of another display; match source or 8K stays.
        if (preset == HeicCanvasPreset::apple6k || preset == HeicCanvasPreset::custom) {
            edit([](HeicExportOptions& o) { o.canvasPreset = HeicCanvasPreset::apple8k; });
        }
        break;
    }
    }
    // Every target display pick turns resizing on.
    edit([](HeicExportOptions& o) { o.resizeEnabled = true; });
}

void ExportChoices::settle()
{
    if (settling_) return;
    settling_ = true;
    const Watched before = seen_;
    // Each pass runs the reactions, in their fixed order, for the values changed since the last
    // pass; a pass that finds nothing changed ends the step.
    for (bool reacted = true; reacted;) {
        reacted = false;
        if (quality_ != seen_.quality) {
            seen_.quality = quality_;
            applyQuality(quality_);
            reacted = true;
        }
        if (targetDisplay_ != seen_.targetDisplay) {
            seen_.targetDisplay = targetDisplay_;
            applyTargetDisplay(targetDisplay_);
            reacted = true;
        }
        const auto& o = options_.get();
        if (o.upscaleEnabled != seen_.upscaleEnabled) {
            seen_.upscaleEnabled = o.upscaleEnabled;
            deriveQuality();
            reacted = true;
        }
        if (o.enableDither != seen_.enableDither) {
            seen_.enableDither = o.enableDither;
            deriveQuality();
            reacted = true;
        }
        if (o.canvasPreset != seen_.canvasPreset) {
            seen_.canvasPreset = o.canvasPreset;
            deriveTargetDisplay();
            reacted = true;
        }
    }
    settling_ = false;
    // Only a change of a pick is announced; changes of the options alone are not.
    if (seen_.quality != before.quality || seen_.targetDisplay != before.targetDisplay) selectionsChanged_.notify();
}

bool ExportChoices::keepFramesDisabled() const
{
    const auto& o = options_.get();
    if (o.upscaleEnabled || o.enableDither) return false;
    // With neither upscaling nor dither, the answer rests on resizing: off gives true, an Apple
    // preset false, a custom canvas false only when it has a size, and match source true.
    if (!o.resizeEnabled) return true;
    switch (o.canvasPreset) {
    case HeicCanvasPreset::apple8k:
    case HeicCanvasPreset::apple6k:
        return false;
    case HeicCanvasPreset::custom:
        return !o.customCanvasSize();
    case HeicCanvasPreset::matchSource:
        return true;
    }
    return true;
}

std::optional<std::string> ExportChoices::validationMessage() const
{
    return options_.get().customSizeError();
}

void ExportChoices::setKeyFrames(int count)
{
    keyFrames_ = count;
    // A new key frame count drops the sizes read before, so refusal checks only the canvas until
    // new sizes are set.
    keyFrameSizes_.reset();
}

void ExportChoices::setKeyFrameSizes(std::vector<NamedFrameSize> frames)
{
    keyFrameSizes_ = std::move(frames);
}

std::optional<std::string> ExportChoices::refusal() const
{
    const auto& o = options_.get();
    if (auto canvas = o.customCanvasRefusal()) return canvas;
    // Without known frame sizes only a fixed canvas can be checked.
    if (!keyFrameSizes_) return encoderCanvasRefusal(o.canvasTarget());
    if (auto canvas = encoderCanvasRefusal(*keyFrameSizes_, o)) return canvas;
    // Last, each frame's size after upscaling is checked against the canvas limit.
    return frameBeyondCanvasLimit(*keyFrameSizes_, o.canvasTarget(),
        o.upscaleEnabled ? o.upscaleStrategy : HeicUpscaleStrategy::off, { upscaleFactor });
}

std::optional<std::string> encoderCanvasRefusal(std::optional<PixelSize> canvas)
{
    // A side under 32 pixels makes the encoder code in units of 16, which HEVC allows only up to
    // level 4.1: the other side may then be at most 4216 pixels, whatever the rest of the canvas.
    constexpr double narrowSide = 32;
    constexpr double longestBesideNarrow = 4216;
    if (!canvas) return std::nullopt;
    const double shorter = std::min(canvas->width, canvas->height);
    const double longer = std::max(canvas->width, canvas->height);
    // Example: 20 × 5000 is refused, a side under 32 and the other over 4216; 20 × 4000 and 32 ×
    // 9000 pass.
    if (shorter >= narrowSide || longer <= longestBesideNarrow) return std::nullopt;
    const auto whole = [](double side) { return std::to_string(std::lround(side)); };
    return "The canvas " + whole(canvas->width) + " × " + whole(canvas->height)
        + " is too long for its width: with a side under " + whole(narrowSide)
        + " pixels, the encoder takes the other side up to " + whole(longestBesideNarrow) + " pixels.";
}

std::optional<std::string> encoderCanvasRefusal(
    const std::vector<NamedFrameSize>& frames, const HeicExportOptions& options)
{
    // A fixed canvas decides alone; otherwise each frame's estimated upscaled size is checked as
    // its own canvas, and the first refused frame is named in the message.
    if (const auto canvas = options.canvasTarget()) return encoderCanvasRefusal(canvas);
    const auto strategy = options.upscaleEnabled ? options.upscaleStrategy : HeicUpscaleStrategy::off;
    for (const NamedFrameSize& frame : frames) {
        const PixelSize size
            = UpscalePlan::make(strategy, frame.size, std::nullopt, { upscaleFactor }).estimatedOutputSize;
        if (auto refused = encoderCanvasRefusal(size)) return frame.name + ": " + *refused;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> keyFrameFiles(const std::vector<WallpaperImage>& images)
{
    std::vector<std::filesystem::path> files;
    for (const auto& image : images) {
        // Tweens and images without a source file are left out.
        if (!image.isTween && image.sourcePath) files.emplace_back(*image.sourcePath);
    }
    return files;
}

std::optional<PixelSize> keyFrameSize(const std::filesystem::path& file)
{
    // The extent read from the file is used when both sides are positive; otherwise the file is
    // decoded for its pixel size, and an undecodable file gives no size.
    if (const auto extent = readImageFileExtent(file); extent && extent->width > 0 && extent->height > 0)
        return PixelSize { static_cast<double>(extent->width), static_cast<double>(extent->height) };
    const cv::Mat pixels = decodeImageFile(file);
    if (pixels.empty()) return std::nullopt;
    return PixelSize { static_cast<double>(pixels.cols), static_cast<double>(pixels.rows) };
}

} // namespace tl
