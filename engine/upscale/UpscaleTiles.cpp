/*
 * Counts tiles as the product of the distinct origins along each side; a short side is widened to
 * one tile's length first, and a non-positive side gives zero.
 */
#include "engine/upscale/UpscaleTiles.h"

#include "engine/upscale/TileOrigins.h"

#include <algorithm>

namespace tl {

std::vector<int> UpscaleTiles::originsAlong(int length)
{
    auto origins = tileOrigins(std::max(length, size), size, step);
    origins.erase(std::unique(origins.begin(), origins.end()), origins.end());
    return origins;
}

int UpscaleTiles::count(int width, int height)
{
    if (width <= 0 || height <= 0) return 0;
    return static_cast<int>(originsAlong(width).size() * originsAlong(height).size());
}

} // namespace tl
