#include "app/export/ExportSpace.h"

#include "engine/preprocess/ImageUpscalingTool.h"
#include "engine/preprocess/UpscalePlan.h"
#include "platform/ImageDecodingPng.h"
#include "platform/ImageFileExtent.h"
#include "platform/ImageSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tl {
namespace {

// Measured on frames coded at this program's quality (1920 × 1080 from larger pictures): noise
// took 1.38 bytes a pixel, photographs up to 3.3 times the bytes per pixel of their JPEG files
// shrunk to half their pixels, drawings 1.55 times those of their PNG files shrunk to a fifth,
// smooth skies 1.5 times those of their PNG files shrunk to 0.18, a flat picture next to nothing;
// dithering added up to 0.55 bytes a pixel. Each with a margin. A lossless file spends more of its
// bytes on what the encoder drops than a lossy one.
constexpr double bytesPerLossyFileByte = 2.5;
constexpr double bytesPerLosslessFileByte = 0.9;
constexpr double noiseBytesPerPixel = 1.7;
constexpr double ditherBytesPerPixel = 0.65;
// The container, metadata and the thumbnail of the first frame.
constexpr std::uint64_t fixedBytes = 64 * 1024;

struct FrameShape {
    PixelSize stored;
    double fileBytes = 0;
    double bytesPerFileByte = bytesPerLossyFileByte;
};

std::optional<FrameShape> shapeOf(const WallpaperImage& image)
{
    if (!image.sourcePath) return std::nullopt;
    const auto extent = readImageFileExtent(*image.sourcePath);
    const auto source = ImageSource::openFile(*image.sourcePath);
    if (!extent || extent->width <= 0 || extent->height <= 0 || !source) return std::nullopt;
    return FrameShape { { static_cast<double>(extent->width), static_cast<double>(extent->height) },
        static_cast<double>(source->size()),
        isPngFile(source->head(8)) ? bytesPerLosslessFileByte : bytesPerLossyFileByte };
}

double frameBytes(const WallpaperImage& image, const HeicExportOptions& options)
{
    const auto shape = shapeOf(image);
    PixelSize size = options.canvasTarget().value_or(shape ? shape->stored : PixelSize { 0, 0 });
    if (!options.canvasTarget() && options.upscaleEnabled)
        size = UpscalePlan::make(options.upscaleStrategy, size, std::nullopt, { upscaleFactor }).estimatedOutputSize;
    const double pixels = size.width * size.height;
    double perPixel = noiseBytesPerPixel;
    if (shape && pixels > 0) {
        const double storedPixels = shape->stored.width * shape->stored.height;
        // A picture shrunk onto fewer pixels keeps much of its detail in them.
        const double shrink = std::sqrt(std::max(1.0, storedPixels / pixels));
        perPixel = std::min(noiseBytesPerPixel, shape->bytesPerFileByte * shape->fileBytes / storedPixels * shrink);
    }
    if (options.enableDither) perPixel = std::min(noiseBytesPerPixel, perPixel + ditherBytesPerPixel);
    return pixels * perPixel;
}

} // namespace

std::uint64_t estimatedWallpaperBytes(const std::vector<WallpaperImage>& images, const HeicExportOptions& options)
{
    double bytes = fixedBytes;
    for (const WallpaperImage& image : images)
        bytes += frameBytes(image, options);
    return static_cast<std::uint64_t>(std::ceil(bytes));
}

std::uint64_t neededExportBytes(
    const std::vector<WallpaperImage>& images, WallpaperMode mode, const HeicExportOptions& options)
{
    const std::uint64_t wallpaper = estimatedWallpaperBytes(images, options);
    return mode == WallpaperMode::time ? 2 * wallpaper : wallpaper;
}

std::optional<std::string> lackOfSpace(const std::filesystem::path& output, std::uint64_t neededBytes)
{
    std::error_code error;
    const auto space = std::filesystem::space(output.parent_path(), error);
    // Some FUSE and network file systems tell no size at all: the write finds out.
    if (error || space.capacity == 0 || space.available >= neededBytes) return std::nullopt;
    return "The wallpaper needs about " + byteCountText(neededBytes) + ", and the disk of "
        + output.parent_path().string() + " has " + byteCountText(space.available) + " free.";
}

std::string byteCountText(std::uint64_t bytes)
{
    constexpr const char* units[] = { "bytes", "KB", "MB", "GB", "TB" };
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1000 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    if (unit == 0) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else {
        std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    }
    return text;
}

} // namespace tl
