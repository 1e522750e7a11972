/*
 * Builds timeline frames from image files and gives new frames the starting placement their
 * project's mode expects.
 */
#include "app/package/FrameFile.h"

#include "app/package/PackageFileNames.h"
#include "app/package/Thumbnail.h"
#include "platform/Log.h"

#include <unistd.h>

namespace tl {

std::optional<WallpaperImage> readFrameFile(const std::filesystem::path& file)
{
    std::error_code error;
    // Rejects directories and unreadable files before decoding, and logs them differently from
    // files that fail to load as images.
    if (!std::filesystem::is_regular_file(file, error) || ::access(file.c_str(), R_OK) != 0) {
        log("Cannot read file at: " + file.string());
        return std::nullopt;
    }
    auto thumbnail = loadThumbnail(file);
    if (!thumbnail) {
        log("Failed to load image from: " + file.string());
        return std::nullopt;
    }
    // Each call gives the frame a fresh random id, even when the same file is read twice.
    return WallpaperImage {
        .id = Uuid::random(),
        .fileName = packageFileName(file),
        .sourcePath = file.string(),
        .thumbnail = std::move(thumbnail),
    };
}

void setNewFrameDefaults(WallpaperImage& image, WallpaperMode mode)
{
    // Time mode places the frame at altitude 0 and azimuth 0; every other mode marks it light.
    if (mode == WallpaperMode::time) {
        image.altitude = 0.0;
        image.azimuth = 0.0;
    } else {
        image.isLight = true;
    }
}

} // namespace tl
