#pragma once

#include "engine/preprocess/ImageUpscalingTool.h"
#include "engine/upscale/RealESRGAN512.h"
#include "engine/upscale/TileClock.h"
#include "engine/upscale/UpscaleTiles.h"

#include <opencv2/core.hpp>

#include <memory>

namespace tl {

// Enlarges an image four times with a super-resolution model working on overlapping 512x512
// tiles (see UpscaleTiles), painted without blending: where tiles overlap, the one painted later
// (further right, or lower) wins. A picture narrower or lower than a tile is first extended by
// reflection to a tile's side and the result cut back to four times the picture. It runs inside the
// upscaler's worker program; the window and the command line reach it through WorkerUpscaleTool.
class CoreMLUpscaleTool final : public ImageUpscalingTool {
public:
    static constexpr int tileSize = UpscaleTiles::size;

    explicit CoreMLUpscaleTool(std::shared_ptr<const RealESRGAN512> model);

    std::set<int> supportedScales() const override;
    int tileCount(int width, int height) const override { return UpscaleTiles::count(width, height); }
    Result<void, UpscaleError> upscale(const std::filesystem::path& input, const std::filesystem::path& output,
        int scale, std::stop_token stop, const TileProgress& tileDone) override;
    // Counts everything a pass does (decoding, tiles, writing) while any pass runs, over the tiles run.
    std::optional<double> secondsPerTile() const override;

    // The four-times-larger image, 8-bit BGR, of a non-empty 8-bit BGR or BGRA image.
    Result<cv::Mat, UpscaleError> upscaleTiled(
        const cv::Mat& image, std::stop_token stop, const TileProgress& tileDone = {}) const;

private:
    std::shared_ptr<const RealESRGAN512> model_;
    mutable TileClock clock_;
};

} // namespace tl
