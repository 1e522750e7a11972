/*
 * Gives the export options their behaviour: reading the custom canvas texts, choosing the canvas
 * that frames are fitted to, and turning the options into a preprocessing configuration with a
 * working folder. makePreprocessConfig builds on canvasTarget, which calls customCanvasSize for
 * the custom preset. The refusal and error texts come from the same readCustomCanvas reading, so
 * they agree with what canvasTarget returns.
 */
#include "engine/heic/HeicExportOptions.h"

#include "engine/heic/CustomCanvasSize.h"
#include "engine/preprocess/ExportWorkingFolder.h"
#include "platform/TemporaryFolder.h"
#include "platform/UserFolders.h"
#include "platform/Uuid.h"

#include <ctime>

namespace tl {
namespace {

namespace fs = std::filesystem;

std::string localTimestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills a struct the caller owns, so threads never share a static result buffer.
    localtime_r(&now, &local);
    char text[32];
    // The format yields fifteen characters plus the terminator, well within the 32-byte buffer.
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

std::optional<PixelSize> HeicExportOptions::customCanvasSize() const
{
    auto size = readCustomCanvas(customWidth, customHeight);
    if (!size) return std::nullopt;
    return size.value();
}

std::optional<std::string> HeicExportOptions::customSizeError() const
{
    if (customCanvasRefusal()) return "Enter a valid custom canvas size.";
    return std::nullopt;
}

std::optional<std::string> HeicExportOptions::customCanvasRefusal() const
{
    // There is nothing to refuse while the custom texts do not decide the canvas.
    if (!resizeEnabled || canvasPreset != HeicCanvasPreset::custom) return std::nullopt;
    auto size = readCustomCanvas(customWidth, customHeight);
    if (size) return std::nullopt;
    return size.error();
}

std::optional<PixelSize> HeicExportOptions::canvasTarget() const
{
    if (!resizeEnabled) return std::nullopt;
    switch (canvasPreset) {
    case HeicCanvasPreset::apple8k:
        return PixelSize { 7680, 4320 };
    case HeicCanvasPreset::apple6k:
        return PixelSize { 6016, 3384 };
    case HeicCanvasPreset::custom:
        // An invalid custom size gives no target, so frames keep their own size here instead of
        // failing; customSizeError is what reports the bad input.
        return customCanvasSize();
    case HeicCanvasPreset::matchSource:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<HeicPreprocessConfig> HeicExportOptions::makePreprocessConfig(
    std::shared_ptr<ImageUpscalingTool> upscaler) const
{
    const std::optional<PixelSize> target = canvasTarget();
    // Returns early when no stage is requested; enablesNothing below then applies the config's own
    // final check to the assembled fields.
    if (!target && !upscaleEnabled && !enableDither) return std::nullopt;
    HeicPreprocessConfig config {
        .targetSize = target,
        .upscaleStrategy = upscaleEnabled ? upscaleStrategy : HeicUpscaleStrategy::off,
        .enableDither = enableDither,
        .upscaler = upscaleEnabled ? std::move(upscaler) : nullptr,
        .outputDirectory = {},
        .keepPreprocessedFrames = keepPreprocessedFrames,
    };
    if (config.enablesNothing()) return std::nullopt;
    // The folder is named only once a config will be returned; the path is fresh each call and
    // nothing is created on disk.
    config.outputDirectory = preprocessOutputDirectory();
    return config;
}

fs::path HeicExportOptions::preprocessOutputDirectory() const
{
    if (!keepPreprocessedFrames)
        return temporaryFolder() / (std::string(exportWorkingFolderKind.namePrefix) + Uuid::random().text());
    const fs::path base = userDataFolder().value_or(temporaryFolder());
    // Two kept exports in the same second get folders of their own.
    return unusedPath(base / "Tidelumine AI" / "Preprocessed" / localTimestamp());
}

} // namespace tl
