/*
 * Works out upscale costs before any tile runs. plannedTiles walks a plan's passes and counts
 * UpscaleTiles at each intermediate size. estimateUpscale sums those counts over the frames and
 * multiplies them by a measured seconds-per-tile. roughDuration turns the result into short text.
 */
#include "engine/upscale/UpscaleEstimate.h"

#include "engine/heic/CanvasLimit.h"
#include "engine/preprocess/ImageUpscalingTool.h"
#include "engine/upscale/UpscaleTiles.h"

#include <cmath>

namespace tl {

int plannedTiles(const UpscalePlan& plan, PixelSize size)
{
    int tiles = 0;
    for (const auto& step : plan.steps) {
        // Tiles are counted on the size before this pass, rounded to whole pixels; the size then
        // grows by the step's scale for the next pass.
        tiles += UpscaleTiles::count(
            static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
        size = { size.width * step.scale, size.height * step.scale };
    }
    return tiles;
}

UpscaleEstimate estimateUpscale(const std::vector<PixelSize>& frames, HeicUpscaleStrategy strategy,
    std::optional<PixelSize> targetSize, double secondsPerTile)
{
    UpscaleEstimate estimate;
    const std::set<int> scales { upscaleFactor };
    for (const PixelSize& frame : frames) {
        const auto plan = UpscalePlan::make(strategy, frame, targetSize, scales);
        if (plan.steps.empty()) continue;
        // Passes only grow a frame, so an output within the limit keeps every tile count inside an int.
        if (!fitsCanvasLimit(plan.estimatedOutputSize)) {
            // One frame beyond the limit voids the whole estimate, discarding counts already made
            // for earlier frames.
            estimate = {};
            estimate.withinLimit = false;
            return estimate;
        }
        estimate.upscaledFrames.push_back(frame);
        estimate.passes += static_cast<int>(plan.steps.size());
        estimate.tiles += plannedTiles(plan, frame);
    }
    estimate.seconds = estimate.tiles * secondsPerTile;
    return estimate;
}

std::string roughDuration(double seconds)
{
    const auto whole = [](double value) { return std::to_string(static_cast<long>(std::lround(value))); };
    // Tenths below 9.95 s: 3.46 rounds to 35 tenths, giving "3.5 s"; 9.95 would show as "10.0", so
    // it falls through to whole seconds.
    if (seconds < 9.95) {
        const long tenths = std::lround(seconds * 10);
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
    }
    if (seconds < 90) return whole(seconds) + " s";
    // 5000 s rounds to 83 min, shown as "1 h 23 min".
    const long minutes = std::lround(seconds / 60);
    if (minutes < 60) return std::to_string(minutes) + " min";
    const std::string hours = std::to_string(minutes / 60) + " h";
    return minutes % 60 == 0 ? hours : hours + " " + std::to_string(minutes % 60) + " min";
}

} // namespace tl
