/*
 * Builds the real engine behind an export. Both the upscaler loader and the tile-timing probe look
 * up the shipped model first and start a worker from it, so a missing model gives the loader an
 * error text that lists every place searched and gives the probe no estimate. Wallpaper writing
 * goes straight to a fresh HeicGenerator on each call.
 */
#include "app/export/ExportServices.h"

#include "engine/heic/HeicGenerator.h"
#include "engine/upscale/ModelLocation.h"
#include "engine/upscale/WorkerUpscaleTool.h"

namespace tl {

std::string missingUpscaleModelText(const std::vector<std::filesystem::path>& searched)
{
    // Places are joined with " or " and lexically normalised without touching the disk, so
    // {"/opt/x/../models", "/usr/models"} reads "/opt/models or /usr/models".
    std::string places;
    for (const auto& place : searched) {
        if (!places.empty()) places += " or ";
        places += place.lexically_normal().string();
    }
    return std::string("the upscaling model ") + upscaleModelFileName + " is not installed; it is expected at " + places
        + ". Switch off AI upscaling to export without it.";
}

ExportServices engineExportServices()
{
    return {
        .makeUpscaler = []() -> Result<std::shared_ptr<ImageUpscalingTool>, std::string> {
            const auto model = findUpscaleModel();
            // Reported here as text rather than as a failed worker start, so the user learns where
            // to install the model.
            if (!model) return missingUpscaleModelText(upscaleModelCandidates());
            auto tool = WorkerUpscaleTool::start(UpscaleWorker::forShippedModel(*model));
            // A worker that cannot start passes its own error description through as the load
            // error.
            if (!tool) return tool.error().description();
            return std::shared_ptr<ImageUpscalingTool>(std::move(tool).value());
        },
        .writeWallpaper
        = [](const std::vector<WallpaperImage>& images, WallpaperMode mode, const std::filesystem::path& output,
              const std::optional<HeicPreprocessConfig>& config, const ExportProgress& progress,
              std::stop_token stop) { return HeicGenerator().generate(images, mode, output, config, progress, stop); },
        .probeSecondsPerTile = [](const std::stop_token& stop) -> std::optional<double> {
            const auto model = findUpscaleModel();
            // Without a model nothing can be timed, so the sheet simply gets no estimate.
            if (!model) return std::nullopt;
            return probeSecondsPerTileInWorker(UpscaleWorker::forShippedModel(*model), stop);
        },
    };
}

} // namespace tl
