/*
 * Runs 4x upscaling passes in a separate worker process, one pass at a time. `upscale` waits on
 * `free_` until no other pass holds the worker, or until `stop` is requested. It then calls
 * `runPass`, which restarts a worker that has ended, feeds tile progress into `clock_`, and has
 * the worker write into a temporary file that replaces the output. `mutex_` guards `passRunning_`
 * and the swap of `worker_`, so `workerProcess` can be read from other threads.
 */
#include "engine/upscale/WorkerUpscaleTool.h"

#include "engine/upscale/UpscaleTiles.h"
#include "platform/FileReplacement.h"

namespace tl {

Result<std::shared_ptr<WorkerUpscaleTool>, UpscaleError> WorkerUpscaleTool::start(UpscaleWorker::Launch launch)
{
    auto worker = UpscaleWorker::start(launch);
    if (!worker) return worker.error();
    // The constructor is private, so the shared_ptr is built from `new` rather than with
    // make_shared.
    return std::shared_ptr<WorkerUpscaleTool>(new WorkerUpscaleTool(std::move(launch), std::move(worker).value()));
}

WorkerUpscaleTool::WorkerUpscaleTool(UpscaleWorker::Launch launch, std::unique_ptr<UpscaleWorker> worker)
    : launch_(std::move(launch))
    , worker_(std::move(worker))
{
}

std::set<int> WorkerUpscaleTool::supportedScales() const
{
    // The worker's network only upscales by `upscaleFactor`, so that is the one scale offered.
    return { upscaleFactor };
}

int WorkerUpscaleTool::tileCount(int width, int height) const
{
    return UpscaleTiles::count(width, height);
}

std::optional<double> WorkerUpscaleTool::secondsPerTile() const
{
    return clock_.secondsPerTile();
}

pid_t WorkerUpscaleTool::workerProcess() const
{
    const std::lock_guard lock(mutex_);
    // A worker whose process has ended reports -1, just as a missing one does.
    return worker_ && worker_->running() ? worker_->processId() : -1;
}

Result<void, UpscaleError> WorkerUpscaleTool::upscale(const std::filesystem::path& input,
    const std::filesystem::path& output, int scale, std::stop_token stop, const TileProgress& tileDone)
{
    if (scale != upscaleFactor) return UpscaleError::unsupported(scale);
    {
        std::unique_lock lock(mutex_);
        // The wait ends with false when `stop` is requested before the worker is free; that is
        // reported as cancelled without running.
        if (!free_.wait(lock, stop, [this] { return !passRunning_; }))
            return UpscaleError::of(UpscaleError::Kind::cancelled);
        passRunning_ = true;
    }
    auto result = runPass(input, output, stop, tileDone);
    {
        const std::lock_guard lock(mutex_);
        passRunning_ = false;
    }
    // The flag is cleared under the lock and only then is a waiter woken, so the woken pass sees
    // the worker free.
    free_.notify_one();
    return result;
}

Result<void, UpscaleError> WorkerUpscaleTool::runPass(const std::filesystem::path& input,
    const std::filesystem::path& output, const std::stop_token& stop, const TileProgress& tileDone)
{
    // Only the pass that holds the worker touches it, so it runs outside the lock.
    if (!worker_ || !worker_->running()) {
        // A failed restart leaves the old, ended worker in place, and the next pass tries again.
        auto started = UpscaleWorker::start(launch_);
        if (!started) return started.error();
        const std::lock_guard lock(mutex_);
        worker_ = std::move(started).value();
    }
    // Starting a worker can take a while, so a stop requested meanwhile is honoured before any
    // file is touched.
    if (stop.stop_requested()) return UpscaleError::of(UpscaleError::Kind::cancelled);
    TileClock::Pass pass(clock_);
    int counted = 0;
    const auto counting = [&](int done, int total) {
        // Progress can skip tiles. If `counted` is 1 and `done` arrives as 3, the clock records
        // two tiles, so every tile is counted exactly once.
        for (; counted < done; ++counted)
            pass.tileRun();
        if (tileDone) tileDone(done, total);
    };
    // The worker writes a file of this process's naming, moved into place only once whole.
    Result<void, UpscaleError> result;
    const auto moved = replaceFileThroughTemporary(output, [&](const std::filesystem::path& staging) {
        result = worker_->upscale(input, staging, stop, counting);
        // Any failed pass is reported to the replacement as an I/O error, so the temporary file is
        // not moved into place.
        return result ? std::error_code() : std::make_error_code(std::errc::io_error);
    });
    // A pass that succeeded but whose file replacement still reports a failure becomes
    // outputWriteFailed; a failed pass keeps its own error.
    if (result && moved) return UpscaleError::of(UpscaleError::Kind::outputWriteFailed);
    return result;
}

std::optional<double> probeSecondsPerTileInWorker(const UpscaleWorker::Launch& launch, const std::stop_token& stop)
{
    // The probe gets a worker of its own, so it neither waits for nor disturbs a running pass.
    const auto worker = UpscaleWorker::start(launch);
    if (!worker || stop.stop_requested()) return std::nullopt;
    return worker.value()->probeSecondsPerTile(stop);
}

} // namespace tl
