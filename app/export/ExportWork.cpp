/*
 * Runs one export from the chosen path to the placed file. writeExport resolves the target and has
 * runExportWork write into a partial file beside it. placeExport then resolves the target again
 * and moves the partial file onto it only if it is still the same file, and exportWallpaper chains
 * these two calls. Before the slow work, runExportWork refuses an unwritable folder, an encoder
 * canvas refusal and a disk too small. It then loads the upscaler on a detached thread that a stop
 * abandons and hands the frames to the writer. Every failure becomes an ExportEnd whose first line
 * comes from the ExportAdvice chosen from the error's errno value.
 */
#include "app/export/ExportWork.h"

#include "app/export/ExportChoices.h"
#include "app/export/ExportSpace.h"
#include "app/export/ExportTarget.h"
#include "engine/heic/CanvasLimit.h"
#include "engine/preprocess/HeicPreprocessConfig.h"
#include "platform/ExceptionText.h"
#include "platform/FileReplacement.h"
#include "platform/ImageFileExtent.h"
#include "platform/Log.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace tl {
namespace {

void logStart(const ExportJob& job)
{
    log("=== EXPORT STARTED ===");
    log(std::string("Mode: ") + std::string(rawValue(job.mode)));
    log("Images: " + std::to_string(job.images.size()));
    for (std::size_t i = 0; i < job.images.size(); ++i) {
        const auto& image = job.images[i];
        log("  [" + std::to_string(i) + "] " + image.fileName + " - sourcePath: " + image.sourcePath.value_or("nil"));
    }
    log("Output: " + job.output.string());
}

using LoadedUpscaler = Result<std::shared_ptr<ImageUpscalingTool>, std::string>;

// Loads the upscaler on a thread of its own, so a stop (a cancel, or quitting) ends the wait at
// once and leaves the load to finish unheard; none when stopped first.
std::optional<LoadedUpscaler> loadUpscalerUnlessStopped(
    const std::function<LoadedUpscaler()>& makeUpscaler, const std::stop_token& stop)
{
    // Shared through a shared_ptr because a stop lets the caller return while the detached thread
    // still writes into this state.
    struct Load {
        std::mutex mutex;
        std::condition_variable_any arrived;
        std::optional<LoadedUpscaler> loaded;
    };
    auto load = std::make_shared<Load>();
    // The function is captured by copy so the thread keeps it alive after the caller and its
    // services are gone.
    std::thread([load, makeUpscaler] {
        auto loaded = [&]() -> LoadedUpscaler {
            // An exception escaping a detached thread would end the program, so it is turned into
            // error text instead.
            try {
                return makeUpscaler();
            } catch (...) {
                return currentExceptionText();
            }
        }();
        const std::lock_guard lock(load->mutex);
        load->loaded.emplace(std::move(loaded));
        load->arrived.notify_all();
    }).detach();
    std::unique_lock lock(load->mutex);
    // Returns when the result arrives or the stop is requested; loaded stays empty only if the
    // stop came before the result.
    load->arrived.wait(lock, stop, [&load] { return load->loaded.has_value(); });
    return std::move(load->loaded);
}

// Each frame's size as its picture's header gives it; a frame without one is left to its decode.
std::vector<NamedFrameSize> frameSizes(const std::vector<WallpaperImage>& images)
{
    // Frames whose header is unreadable or gives a non-positive side are left out, so with three
    // images of which one has no sourcePath the list holds two entries and later checks see only
    // those.
    std::vector<NamedFrameSize> sizes;
    for (const auto& image : images) {
        const auto extent = image.sourcePath ? readImageFileExtent(*image.sourcePath) : std::nullopt;
        if (extent && extent->width > 0 && extent->height > 0)
            sizes.push_back(
                { image.fileName, { static_cast<double>(extent->width), static_cast<double>(extent->height) } });
    }
    return sizes;
}

// Logs the failure and puts the advice line first; tryAgain is the default advice.
ExportEnd failed(const std::string& description, ExportAdvice advice = ExportAdvice::tryAgain)
{
    log("=== EXPORT FAILED ===");
    log("Error: " + description);
    return { ExportEnd::Kind::failed, exportFailureMessage(description, advice) };
}

// The writer only ever sees the hidden file beside the chosen one; a failure to write it is told
// as a failure to write the file the user chose.
EngineError namingChosenFile(const EngineError& error, const ExportJob& job, const std::filesystem::path& writeTo)
{
    // Only a fileWriteFailed error whose detail is exactly the partial path is renamed; any other
    // kind or path passes through unchanged, keeping its reason.
    const auto* write = error.as<HeicGeneratorError>();
    if (!write || write->kind != HeicGeneratorError::Kind::fileWriteFailed || write->detail != writeTo.string())
        return error;
    return HeicGeneratorError::fileWriteFailed(job.output.string(), write->reason);
}

} // namespace

ExportAdvice adviceFor(std::error_code reason)
{
    // Codes from any other category cannot be read as errno values, so they get the generic
    // advice.
    if (reason.category() != std::generic_category() && reason.category() != std::system_category())
        return ExportAdvice::tryAgain;
    switch (reason.value()) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT: // the folder is gone
    case ENOTDIR:
        return ExportAdvice::chooseAnotherFolder;
    case ENAMETOOLONG:
        return ExportAdvice::chooseAnotherName;
    case ENOSPC:
    case EDQUOT:
        return ExportAdvice::freeSpace;
    case EFBIG: // the file system's largest file
        return ExportAdvice::chooseAnotherDisk;
    case EAGAIN:
    case EBUSY:
    case EINTR:
    case ETIMEDOUT:
        return ExportAdvice::tryAgain;
    // Any errno not listed gives no advice line at all.
    default:
        return ExportAdvice::none;
    }
}

ExportAdvice adviceFor(const EngineError& error)
{
    if (const auto* write = error.as<HeicGeneratorError>()) return adviceFor(write->reason);
    if (const auto* system = error.as<FileSystemError>()) return adviceFor(system->code);
    return ExportAdvice::tryAgain;
}

std::string exportFailureMessage(const std::string& description, ExportAdvice advice)
{
    // The tryAgain case keeps this default line.
    const char* line = export_text::failed;
    switch (advice) {
    case ExportAdvice::none:
        line = export_text::failedWithoutAdvice;
        break;
    case ExportAdvice::tryAgain:
        break;
    case ExportAdvice::chooseAnotherFolder:
        line = export_text::failedChooseFolder;
        break;
    case ExportAdvice::chooseAnotherName:
        line = export_text::failedChooseName;
        break;
    case ExportAdvice::freeSpace:
        line = export_text::failedFreeSpace;
        break;
    case ExportAdvice::chooseAnotherDisk:
        line = export_text::failedChooseDisk;
        break;
    }
    // An empty description gives just the advice line; otherwise the advice line, a newline, then
    // the description.
    if (description.empty()) return line;
    return std::string(line) + "\n" + description;
}

ExportEnd runExportWork(const ExportJob& job, const std::filesystem::path& writeTo, const ExportServices& services,
    const std::function<void(const std::string&)>& status, const ExportProgress& progress, std::stop_token stop)
{
    logStart(job);
    // Taken before any work, so a folder that cannot be written fails now, not after the upscale.
    if (const auto error = writeFileDurably(writeTo, {}))
        return failed(HeicGeneratorError::fileWriteFailed(job.output.string(), error).description(), adviceFor(error));
    const auto sizes = frameSizes(job.images);
    // Checked from header sizes alone, before any upscaling; no advice fits, since a retry or
    // another folder gives the same refusal.
    if (const auto refused = encoderCanvasRefusal(sizes, job.options)) return failed(*refused, ExportAdvice::none);
    // A full disk would otherwise be found only after minutes of upscaling.
    if (const auto lack = lackOfSpace(job.output, neededExportBytes(job.images, job.mode, job.options)))
        return failed(*lack, ExportAdvice::freeSpace);

    std::shared_ptr<ImageUpscalingTool> upscaler;
    // The status is posted before the load because loading the model may take a while.
    if (job.options.upscaleEnabled) {
        status(export_text::preparingUpscaler);
        auto loaded = loadUpscalerUnlessStopped(services.makeUpscaler, stop);
        // An empty result means the stop came first, so the export counts as cancelled, not
        // failed.
        if (!loaded) return { ExportEnd::Kind::cancelled, export_text::cancelled };
        if (!*loaded) return { ExportEnd::Kind::failed, "Export failed: " + loaded->error() };
        upscaler = std::move(*loaded).value();
    }
    // This also catches a stop that arrives after the load finished, or when no upscaler was
    // needed.
    if (stop.stop_requested()) return { ExportEnd::Kind::cancelled, export_text::cancelled };

    const auto config = job.options.makePreprocessConfig(upscaler);
    // Runs only after loading, because the scales the planned passes can use come from the loaded
    // upscaler; without one the set is empty.
    const auto beyond = config ? frameBeyondCanvasLimit(sizes, config->targetSize, config->upscaleStrategy,
                            config->upscaler ? config->upscaler->supportedScales() : std::set<int> {})
                               : std::nullopt;
    // Logged directly rather than through failed(), so the message carries no advice line.
    if (beyond) {
        log("=== EXPORT FAILED ===");
        log("Error: " + *beyond);
        return { ExportEnd::Kind::failed, "Export failed: " + *beyond };
    }
    const auto written = services.writeWallpaper(job.images, job.mode, writeTo, config, progress, stop);
    if (written) {
        log("=== EXPORT SUCCEEDED ===");
        // Frames are only reported as kept when a preprocessing config actually ran.
        const bool kept = job.options.keepPreprocessedFrames && config;
        // Only a whole run's timing: a cut-off pass spent time on a tile it never counted.
        return { ExportEnd::Kind::succeeded, kept ? export_text::completeKeepingFrames : export_text::complete,
            upscaler ? upscaler->secondsPerTile() : std::nullopt };
    }
    if (written.error().isCancelled()) {
        log("=== EXPORT CANCELLED ===");
        return { ExportEnd::Kind::cancelled, export_text::cancelled };
    }
    // Advice is taken from the writer's own error, while the text names the user's file instead of
    // the partial one.
    return failed(namingChosenFile(written.error(), job, writeTo).description(), adviceFor(written.error()));
}

ExportEnd runExportWorkCatching(const ExportJob& job, const std::filesystem::path& writeTo,
    const ExportServices& services, const std::function<void(const std::string&)>& status,
    const ExportProgress& progress, std::stop_token stop)
{
    // Any exception, from the checks or the writer, ends as a processing failure with tryAgain
    // advice.
    try {
        return runExportWork(job, writeTo, services, status, progress, stop);
    } catch (...) {
        return failed(HeicGeneratorError::processingFailed(currentExceptionText()).description());
    }
}

namespace {

ExportAdvice adviceFor(const ExportTargetRefusal& refusal)
{
    switch (refusal.kind) {
    case ExportTargetRefusal::Kind::notAFile:
        return ExportAdvice::chooseAnotherName;
    case ExportTargetRefusal::Kind::insidePackage:
        return ExportAdvice::chooseAnotherFolder;
    }
    // Reached only for a kind value outside the enum.
    return ExportAdvice::tryAgain;
}

} // namespace

ExportEnd writeExport(const ExportJob& job, ExportFile& file, const ExportServices& services,
    const std::function<void(const std::string&)>& status, const ExportProgress& progress, std::stop_token stop)
{
    // The target is resolved and the partial file is set up before any work, so the chosen file
    // stays untouched until placeExport.
    auto target = exportTarget(job.output, job.package);
    if (!target) return failed(target.error().text, adviceFor(target.error()));
    file.target = std::move(target).value();
    file.partial.emplace(PartialExportFile::beside(file.target));
    return runExportWorkCatching(job, file.partial->path(), services, status, progress, std::move(stop));
}

ExportEnd placeExport(const ExportJob& job, ExportFile& file, ExportEnd end)
{
    // A cancelled or failed end drops the partial file object and returns the end unchanged.
    if (end.kind != ExportEnd::Kind::succeeded || !file.partial) {
        file.partial.reset();
        return end;
    }
    const auto target = exportTarget(job.output, job.package);
    // Resolving again catches a link that was retargeted or a file replaced by a folder during the
    // write: a different path fails as "changed", and a refusal keeps its own text and advice.
    if (!target || target.value() != file.target) {
        file.partial.reset();
        return target ? failed(job.output.string() + " changed while the wallpaper was written.")
                      : failed(target.error().text, adviceFor(target.error()));
    }
    // The move's error code picks the advice, so for example ENOSPC asks the user to free space.
    if (const auto error = file.partial->moveOnto(file.target)) {
        file.partial.reset();
        return failed(
            "Could not move the wallpaper to " + job.output.string() + ": " + error.message(), adviceFor(error));
    }
    file.partial.reset();
    return end;
}

ExportEnd exportWallpaper(const ExportJob& job, const ExportServices& services,
    const std::function<void(const std::string&)>& status, const ExportProgress& progress, std::stop_token stop)
{
    ExportFile file;
    // The end goes to placeExport even on failure, so the partial file object is always dropped.
    const ExportEnd end = writeExport(job, file, services, status, progress, std::move(stop));
    return placeExport(job, file, end);
}

} // namespace tl
