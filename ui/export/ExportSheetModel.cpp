/*
 * Gives the display labels of the export choices and composes the sheet's upscaler line.
 * upscalerReadyText turns key-frame sizes, the options and a tile time into one sentence through
 * estimateUpscale, falling back to the bare ready text whenever there is nothing to estimate.
 * ExportSheetModel::upscalerLine puts any refusal from ExportChoices ahead of the estimate, and
 * otherwise collects the read frame sizes before calling it.
 */
#include "ui/export/ExportSheetModel.h"

#include "engine/upscale/UpscaleEstimate.h"

#include <algorithm>
#include <cmath>

namespace tl::ui {

std::string_view label(ExportQuality quality)
{
    switch (quality) {
    case ExportQuality::standard:
        return "Standard";
    case ExportQuality::high:
        return "High";
    case ExportQuality::ultra:
        return "Ultra";
    }
    // A value outside the listed cases falls past the switch and gets an empty label.
    return {};
}

std::string_view label(TargetDisplay display)
{
    switch (display) {
    case TargetDisplay::thisMac:
        return "This Computer";
    case TargetDisplay::external:
        return "External Display…";
    case TargetDisplay::custom:
        return "Custom…";
    }
    return {};
}

std::string_view label(HeicCanvasPreset preset)
{
    switch (preset) {
    case HeicCanvasPreset::matchSource:
        return "Match source";
    case HeicCanvasPreset::apple8k:
        return "8K (7680×4320)";
    case HeicCanvasPreset::apple6k:
        return "6K (6016×3384)";
    case HeicCanvasPreset::custom:
        return "Custom";
    }
    return {};
}

std::string_view label(HeicUpscaleStrategy strategy)
{
    switch (strategy) {
    case HeicUpscaleStrategy::autoScale:
        return "Auto";
    case HeicUpscaleStrategy::fast:
        return "Fast";
    case HeicUpscaleStrategy::max:
        return "Max detail";
    case HeicUpscaleStrategy::scale4:
        return "4×";
    // Not offered by the sheet.
    case HeicUpscaleStrategy::scale2:
    case HeicUpscaleStrategy::off:
        return {};
    }
    return {};
}

namespace {

constexpr std::string_view upscalerReady = "Upscaler ready (CPU)";

std::string sizeText(const PixelSize& size)
{
    // Each side is rounded to the nearest pixel, so 1919.6 by 1080.2 reads "1920×1080".
    return std::to_string(std::lround(size.width)) + "×" + std::to_string(std::lround(size.height));
}

// " of 820×512", " of 1920×1080, 820×512 and 640×400": the distinct sizes, in timeline order.
std::string sizesText(const std::vector<PixelSize>& sizes)
{
    // Sizes are compared by their text, so two that round alike count once; order of first
    // appearance is kept.
    std::vector<std::string> distinct;
    for (const auto& size : sizes) {
        const auto text = sizeText(size);
        if (std::ranges::find(distinct, text) == distinct.end()) distinct.push_back(text);
    }
    // With four distinct sizes A, B, C, D this gives " of A, B, C and other sizes"; with three "
    // of A, B and C"; with one " of A". upscalerReadyText calls it only after the no-frames case
    // has returned, so the list is never empty there.
    constexpr std::size_t named = 3;
    std::string text = " of ";
    for (std::size_t i = 0; i < std::min(distinct.size(), named); ++i) {
        if (i > 0) text += i + 1 == distinct.size() ? " and " : ", ";
        text += distinct[i];
    }
    if (distinct.size() > named) text += " and other sizes";
    return text;
}

std::string countText(int count, const char* one, const char* many)
{
    // Only exactly one takes the singular, so zero reads "0 tiles".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string tileTimeText(TileTime time)
{
    const std::string seconds = roughDuration(time.seconds) + " a tile";
    switch (time.source) {
    case TileTimeSource::lastExport:
        return seconds + " as measured in the last export";
    case TileTimeSource::probe:
        return seconds + " as measured on this computer";
    }
    return seconds;
}

} // namespace

std::string upscalerReadyText(int keyFrames, const std::optional<std::vector<PixelSize>>& frameSizes,
    const HeicExportOptions& options, std::optional<TileTime> tileTime, bool measuring)
{
    const std::string ready(upscalerReady);
    // Without a tile time no figure can be given.
    if (!tileTime) return measuring ? ready + " · measuring how fast this computer upscales…" : ready;
    // Until sizes are read, each key frame is taken as assumedFrameSize; a negative count is
    // treated as zero, which leads to the bare ready text.
    const auto sizes = frameSizes.value_or(
        std::vector<PixelSize>(static_cast<std::size_t>(std::max(keyFrames, 0)), assumedFrameSize));
    if (sizes.empty()) return ready;
    const auto estimate = estimateUpscale(sizes, options.upscaleStrategy, options.canvasTarget(), tileTime->seconds);
    if (!estimate.withinLimit) return ready;
    const int frames = static_cast<int>(estimate.upscaledFrames.size());
    if (frames == 0) return ready + " · no frame needs upscaling for this canvas";
    // Examples: 3 frames and 6 passes give "2 passes each"; 1 frame and 2 passes give "2 passes";
    // 3 frames and 4 passes give "4 passes in all".
    const std::string passes = estimate.passes % frames == 0
        ? countText(estimate.passes / frames, "pass", "passes") + (frames > 1 ? " each" : "")
        : countText(estimate.passes, "pass", "passes") + " in all";
    // "about" marks a time measured by a real export, "roughly" the slower probe.
    return ready + " · " + (tileTime->source == TileTimeSource::lastExport ? "about " : "roughly ")
        + roughDuration(estimate.seconds) + " for " + countText(frames, "frame", "frames")
        + (frameSizes ? sizesText(estimate.upscaledFrames)
                      : " taken as " + sizeText(assumedFrameSize) + " until their sizes are read")
        + " (" + passes + ", " + countText(estimate.tiles, "tile", "tiles") + " at " + tileTimeText(*tileTime) + ")";
}

bool ExportSheetModel::showsUpscalerLine() const
{
    // The row also shows with upscaling off, so a refusal can still be read.
    return options().upscaleEnabled || refusal();
}

std::string ExportSheetModel::upscalerLine(std::optional<TileTime> tileTime, bool measuring) const
{
    // With upscaling on, the refusal follows the ready text; with it off, the refusal stands
    // alone.
    if (const auto refused = refusal())
        return options().upscaleEnabled ? std::string(upscalerReady) + " · " + *refused : *refused;
    std::optional<std::vector<PixelSize>> sizes;
    // Only the size of each key frame is copied; sizes stays empty until keyFrameSizes() has a
    // value, which makes the line use the assumed size.
    if (keyFrameSizes()) {
        sizes.emplace();
        for (const auto& frame : *keyFrameSizes())
            sizes->push_back(frame.size);
    }
    return upscalerReadyText(keyFrames(), sizes, options(), tileTime, measuring);
}

std::string_view ExportSheetModel::dismissTitle(std::string_view statusMessage)
{
    return statusMessage.empty() ? "Cancel" : "Close";
}

} // namespace tl::ui
