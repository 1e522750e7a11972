#pragma once

#include "engine/preprocess/ImageUpscalingTool.h"
#include "engine/upscale/TileClock.h"
#include "engine/upscale/UpscaleWorker.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace tl {

// The 4x upscaler as the window and the command line use it: each pass runs in the upscaler's worker
// program (see CoreMLUpscaleTool for what it does there), one pass at a time, since one already keeps
// every processor busy. The worker is started with the tool and again after one has ended; the
// output appears whole or not at all, whatever happens to the worker.
class WorkerUpscaleTool final : public ImageUpscalingTool {
public:
    // Fails as starting the worker does (missing program, model that does not load).
    static Result<std::shared_ptr<WorkerUpscaleTool>, UpscaleError> start(UpscaleWorker::Launch launch);

    std::set<int> supportedScales() const override;
    int tileCount(int width, int height) const override;
    Result<void, UpscaleError> upscale(const std::filesystem::path& input, const std::filesystem::path& output,
        int scale, std::stop_token stop, const TileProgress& tileDone) override;
    // Counts everything a pass does (decoding, tiles, writing) while any pass runs, over the tiles run.
    std::optional<double> secondsPerTile() const override;

    // The running worker's process, for tests that end it; -1 when none runs.
    pid_t workerProcess() const;

private:
    WorkerUpscaleTool(UpscaleWorker::Launch launch, std::unique_ptr<UpscaleWorker> worker);
    Result<void, UpscaleError> runPass(const std::filesystem::path& input, const std::filesystem::path& output,
        const std::stop_token& stop, const TileProgress& tileDone);

    const UpscaleWorker::Launch launch_;
    mutable std::mutex mutex_;
    std::condition_variable_any free_;
    bool passRunning_ = false;
    std::unique_ptr<UpscaleWorker> worker_;
    TileClock clock_;
};

// The seconds one tile takes here, from a quarter-tile pass in a worker of its own with the network
// built for this processor; none when the worker cannot start or tell.
std::optional<double> probeSecondsPerTileInWorker(const UpscaleWorker::Launch& launch, const std::stop_token& stop);

} // namespace tl
