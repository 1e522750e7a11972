/*
 * Reads key-frame sizes and, optionally, times one upscaled tile in a single worker run, and sends
 * the results to the GUI thread through the poster given at construction. The measured tile time
 * is kept in a file-wide value behind a mutex. Once any run has stored a figure, later starts skip
 * the probe, and probedSecondsPerTile returns that figure.
 */
#include "ui/export/UpscaleEstimateReader.h"

#include "app/export/ExportChoices.h"
#include "engine/EngineError.h"
#include "platform/Log.h"

#include <mutex>

namespace tl::ui {
namespace {

std::mutex probeMutex;
std::optional<double> probed;

template <class T> using Caught = Result<T, EngineError>;

} // namespace

std::optional<double> probedSecondsPerTile()
{
    const std::lock_guard lock(probeMutex);
    return probed;
}

UpscaleEstimateReader::UpscaleEstimateReader(WorkerRuns::Poster poster)
    : runs_(std::move(poster))
{
}

void UpscaleEstimateReader::start(
    std::vector<std::filesystem::path> keyFrames, Probe probe, std::function<void(const Found&)> done)
{
    runs_.start([keyFrames = std::move(keyFrames), probe = std::move(probe), done = std::move(done)](
                    const WorkerRuns::Run& run) {
        Found found;
        for (const auto& file : keyFrames) {
            // Checked before each file, so a stop between two reads ends the run without posting
            // anything.
            if (run.stopToken().stop_requested()) return;
            const auto size = catchingThrown([&]() -> Caught<std::optional<PixelSize>> { return keyFrameSize(file); });
            if (!size) log("Could not read the size of " + file.string() + ": " + size.error().description());
            if (size && size.value()) found.frames.push_back({ file.filename().string(), *size.value() });
        }
        // The sizes are posted before the probe runs, so the estimate can show at once. The post
        // captures a copy of found, so the fields set below do not reach the first callback.
        run.post([done, found] { done(found); });
        if (!probe || probedSecondsPerTile()) return;
        const auto time = catchingThrown([&]() -> Caught<std::optional<double>> { return probe(run.stopToken()); });
        if (!time) log("Could not time an upscaled tile: " + time.error().description());
        // A probe that was stopped posts nothing, so done never sees probeEnded set by an
        // interrupted run.
        if (run.stopToken().stop_requested()) return;
        found.probeEnded = true;
        if (time && time.value()) {
            found.probedSecondsPerTile = time.value();
            const std::lock_guard lock(probeMutex);
            probed = found.probedSecondsPerTile;
        }
        run.post([done, found] { done(found); });
    });
}

} // namespace tl::ui
