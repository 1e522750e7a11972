#include "ui/export/ExportController.h"

#include "platform/qt/EventLoop.h"
#include "ui/common/NumberFormat.h"
#include "ui/export/ExportProgressParser.h"

namespace tl::ui {
namespace {

std::vector<ExportFrameInfo> exportFrameRows(const std::vector<WallpaperImage>& images)
{
    std::vector<ExportFrameInfo> rows;
    rows.reserve(images.size());
    for (const auto& image : images) {
        rows.push_back({ .id = image.id.text(),
            .isKeyFrame = !image.isTween,
            .fileName = image.fileName,
            .sourcePath = image.sourcePath.value_or(std::string()),
            .thumbnail = image.thumbnail,
            .status = ExportFrameStatus::pending });
    }
    return rows;
}

} // namespace

ExportController::ExportController(AppState& appState, AppUIState& uiState, ExportServices services, QObject* parent)
    : QObject(parent)
    , appState_(appState)
    , uiState_(uiState)
    , services_(std::move(services))
    , runs_(postToMainThread)
{
}

ExportController::~ExportController()
{
    runs_.stopAll();
    // A run that finished writing but whose end was still queued never moved its file.
    for (const auto& file : pendingFiles_)
        file->partial.reset();
}

void ExportController::runExport(const std::filesystem::path& output, const HeicExportOptions& options)
{
    ExportJob job { .images = appState_.images.get(),
        .mode = appState_.mode.get(),
        .output = output,
        .options = options,
        .package = appState_.currentProjectPath.get() };
    for (auto& image : job.images)
        image.thumbnail.reset();

    uiState_.isExportingHeic = true;
    uiState_.exportProgress = 0.0;
    uiState_.exportMessage = std::string(export_text::preparing);
    uiState_.exportFrames = exportFrameRows(appState_.images.get());
    uiState_.exportedFile = std::nullopt;

    // Filled on the worker; read here only after its end arrives or the worker has been waited for.
    auto file = std::make_shared<ExportFile>();
    pendingFiles_.push_back(file);

    // The run's stop source is shared with the window state, whose cancel stops the worker.
    uiState_.exportTask = runs_.start([this, job = std::move(job), file](const WorkerRuns::Run& run) {
        const auto status
            = [&](const std::string& message) { run.post([this, message] { uiState_.exportMessage = message; }); };
        const auto progress = [&](int current, int total, const std::string& message) {
            run.post([this, current, total, message] { applyProgress(current, total, message); });
        };
        const ExportEnd end = writeExport(job, *file, services_, status, progress, run.stopToken());
        if (run.stopToken().stop_requested()) file->partial.reset();
        // Always delivered, so a stale run still removes its partial file.
        run.postAlways([this, run, job, file, end] { finish(run, job, file, end); });
    });
}

void ExportController::applyProgress(int current, int total, const std::string& message)
{
    uiState_.exportProgress = progressFraction(current, total);
    uiState_.exportMessage = message;
    auto frames = uiState_.exportFrames.get();
    if (applyExportMessage(frames, message)) uiState_.exportFrames = std::move(frames);
}

void ExportController::finish(
    const WorkerRuns::Run& run, const ExportJob& job, const std::shared_ptr<ExportFile>& file, const ExportEnd& end)
{
    std::erase(pendingFiles_, file);
    // A run that upscaled measured this machine, whether or not its end still shows.
    if (end.secondsPerTile) uiState_.upscaleSecondsPerTile = *end.secondsPerTile;
    if (!run.isCurrent()) {
        file->partial.reset();
        return;
    }
    const ExportEnd placed = placeExport(job, *file, end);
    if (placed.kind == ExportEnd::Kind::succeeded) uiState_.exportedFile = job.output;
    uiState_.isExportingHeic = false;
    uiState_.exportMessage = placed.message;
}

void ExportController::waitForWorkers()
{
    runs_.waitForWorkers();
}

} // namespace tl::ui
