#pragma once

#include "engine/heic/HeicExportOptions.h"
#include "model/WallpaperImage.h"
#include "model/WallpaperMode.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tl {

// A safe guess of the size of the wallpaper these images and options give. Each frame's pixels on
// the canvas (or its own size after its planned passes, without one) are taken at the bytes a pixel
// costs the encoder for pictures as dense as its file: a picture file's bytes per pixel, scaled up
// where the frame shrinks onto the canvas, times the most this program's exports of flat,
// photographic and noise frames took per byte of their files, never above what noise takes.
// Dithering adds its own noise. A frame whose file cannot be read is taken as noise.
std::uint64_t estimatedWallpaperBytes(const std::vector<WallpaperImage>& images, const HeicExportOptions& options);

// What the disk of the wallpaper must hold while it is written: a time-based wallpaper keeps its
// coded frames in a file beside it until the container, as large again, is whole.
std::uint64_t neededExportBytes(
    const std::vector<WallpaperImage>& images, WallpaperMode mode, const HeicExportOptions& options);

// Why the wallpaper cannot be written to `output`: the estimate and the free space of the file
// system that holds it, when the one is larger than the other; none when it fits or the free
// space cannot be told (a file system telling 0 bytes in all tells nothing).
std::optional<std::string> lackOfSpace(const std::filesystem::path& output, std::uint64_t neededBytes);

// "840 KB", "1.2 GB": a size as the file manager shows it.
std::string byteCountText(std::uint64_t bytes);

} // namespace tl
