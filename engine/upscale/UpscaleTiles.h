#pragma once

#include <vector>

namespace tl {

// How the 4x upscaler cuts a picture: overlapping 512x512 tiles taken row by row from the top, left
// to right within a row; the last tile of a row and the tiles of the last row are pulled back to end
// at the edges. A side shorter than a tile counts as one tile.
struct UpscaleTiles {
    static constexpr int size = 512;
    static constexpr int overlap = 32;
    static constexpr int step = size - overlap;

    // Seconds one tile takes on a quiet 8-core desktop, as bench/upscale measured it; for estimates
    // made before this machine has been measured.
    static constexpr double typicalSecondsPerTile = 3.0;

    // The tiles' distinct origins along a side of `length` pixels: a repeated origin would paint
    // exactly what its twin just painted.
    static std::vector<int> originsAlong(int length);
    // The forward passes a picture of this size costs.
    static int count(int width, int height);
};

} // namespace tl
