#pragma once

#include "engine/EngineError.h"
#include "engine/preprocess/HeicPreprocessor.h"
#include "engine/preprocess/ImageUpscalingTool.h"
#include "model/WallpaperImage.h"
#include "model/WallpaperMode.h"
#include "platform/Result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tl {

// The engine calls an export needs, replaceable in tests.
struct ExportServices {
    // Loads the super-resolution upscaler; the error text says what is missing.
    std::function<Result<std::shared_ptr<ImageUpscalingTool>, std::string>()> makeUpscaler;
    // Writes the wallpaper file; blocking, honours the stop token between frames.
    std::function<Result<void, EngineError>(const std::vector<WallpaperImage>& images, WallpaperMode mode,
        const std::filesystem::path& output, const std::optional<HeicPreprocessConfig>& config,
        const ExportProgress& progress, std::stop_token stop)>
        writeWallpaper;
    // Roughly the seconds one upscaled tile takes on this machine, from a pass short enough to run
    // when the sheet opens; none when it cannot tell. May be empty.
    std::function<std::optional<double>(const std::stop_token& stop)> probeSecondsPerTile;
};

// The real engine behind an export.
ExportServices engineExportServices();

// What the export says when the upscaling model is in none of the places it is looked for.
std::string missingUpscaleModelText(const std::vector<std::filesystem::path>& searched);

} // namespace tl
