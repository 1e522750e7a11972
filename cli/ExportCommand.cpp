/*
 * Runs the export command through the same objects the window uses. exportOptionsFor sets up an
 * ExportChoices sheet and applies only the options that were given. It then feeds the sheet the
 * project's key-frame sizes and returns the sheet's options, or its first complaint. runExport
 * reads the package, refuses one with missing frames, gets the options, then runs exportWallpaper
 * with progress callbacks that may arrive from several threads.
 */
#include "cli/ExportCommand.h"

#include "app/export/ExportChoices.h"
#include "app/export/ExportWork.h"
#include "app/package/ProjectPackage.h"
#include "cli/FileFailure.h"

#include <mutex>

namespace tl::cli {
namespace {

namespace fs = std::filesystem;

// Any name other than "standard" or "ultra" gives high.
ExportQuality quality(const std::string& name)
{
    if (name == "standard") return ExportQuality::standard;
    if (name == "ultra") return ExportQuality::ultra;
    return ExportQuality::high;
}

void applyCanvas(HeicExportOptions& options, const std::string& canvas)
{
    // Every canvas turns resizing on, "source" included.
    options.resizeEnabled = true;
    if (canvas == "8k") {
        options.canvasPreset = HeicCanvasPreset::apple8k;
    } else if (canvas == "6k") {
        options.canvasPreset = HeicCanvasPreset::apple6k;
    } else if (canvas == "source") {
        options.canvasPreset = HeicCanvasPreset::matchSource;
    } else {
        const auto x = canvas.find('x');
        options.canvasPreset = HeicCanvasPreset::custom;
        // Width and height stay text for the sheet to validate: "3840x2160" gives "3840" and
        // "2160".
        options.customWidth = canvas.substr(0, x);
        options.customHeight = canvas.substr(x + 1);
    }
}

std::vector<NamedFrameSize> keyFrameSizes(const std::vector<WallpaperImage>& images)
{
    std::vector<NamedFrameSize> frames;
    for (const auto& file : keyFrameFiles(images)) {
        // Files whose size cannot be read are left out, so both the count and the sizes passed to
        // the sheet cover only readable key frames.
        if (const auto size = keyFrameSize(file)) frames.push_back({ file.filename().string(), *size });
    }
    return frames;
}

} // namespace

Result<HeicExportOptions, CommandFailure> exportOptionsFor(
    const ExportCommand& command, const std::vector<WallpaperImage>& images)
{
    Observable<HeicExportOptions> options;
    ExportChoices sheet(options);
    sheet.appear();
    // Options absent from the command line keep the sheet's values. Upscale can be set either way,
    // while dither can only be turned on.
    if (command.quality) sheet.setQuality(quality(*command.quality));
    if (command.canvas) sheet.edit([&](HeicExportOptions& o) { applyCanvas(o, *command.canvas); });
    if (command.upscale) sheet.edit([&](HeicExportOptions& o) { o.upscaleEnabled = *command.upscale; });
    if (command.dither) sheet.edit([](HeicExportOptions& o) { o.enableDither = true; });
    const auto keyFrames = keyFrameSizes(images);
    sheet.setKeyFrames(static_cast<int>(keyFrames.size()));
    sheet.setKeyFrameSizes(keyFrames);
    // The validation message is checked before the refusal, and only the first one found is
    // reported.
    if (const auto message = sheet.validationMessage()) return CommandFailure { *message };
    if (const auto refused = sheet.refusal()) return CommandFailure { *refused };
    return sheet.options();
}

Result<void, CommandFailure> runExport(const ExportCommand& command, ProgressLine& progress)
{
    auto opened = readPackage(command.package);
    if (!opened) return packageFailure(command.package, opened.error().description);
    const Project& project = opened.value().project;
    const auto& missing = opened.value().missingFileNames;
    if (!missing.empty()) {
        // The heading is followed by each line of the text on its own line, indented two spaces.
        const auto text = missingFramesText(command.package, missing);
        std::string list;
        for (const auto& line : text.lines)
            list += "\n  " + line;
        return CommandFailure { text.heading + list };
    }
    auto options = exportOptionsFor(command, project.images);
    if (!options) return options.error();

    const ExportJob job { project.images, project.mode, command.output, options.value(), command.package };
    // The writer reports from several threads.
    std::mutex reporting;
    // Status messages carry no counts, so they reuse the last reported position: after report(3,
    // 10, …), a status message is shown at 3 of 10.
    int lastCurrent = 0, lastTotal = 0;
    const auto status = [&](const std::string& message) {
        // The same lock guards the stored counts and the progress line, so the messages and counts
        // from different threads do not interleave.
        const std::lock_guard lock(reporting);
        progress.report(lastCurrent, lastTotal, message);
    };
    const auto report = [&](int current, int total, const std::string& message) {
        const std::lock_guard lock(reporting);
        lastCurrent = current;
        lastTotal = total;
        progress.report(current, total, message);
    };
    const auto end = exportWallpaper(job, engineExportServices(), status, report, {});
    // Ends the progress line whatever the outcome, before any failure is printed.
    progress.finish();
    // Every end other than success becomes a failure carrying the writer's message.
    if (end.kind != ExportEnd::Kind::succeeded) return CommandFailure { end.message };
    return {};
}

} // namespace tl::cli
