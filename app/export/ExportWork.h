#pragma once

#include "app/export/ExportServices.h"
#include "app/export/PartialExportFile.h"
#include "engine/EngineError.h"
#include "engine/heic/HeicExportOptions.h"
#include "engine/preprocess/HeicPreprocessor.h"
#include "engine/preprocess/ImageUpscalingTool.h"
#include "model/WallpaperImage.h"
#include "model/WallpaperMode.h"
#include "platform/Result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tl {

// What one export writes, fixed when the run starts: later edits of the project or the
// options do not reach it. The images carry no thumbnails.
struct ExportJob {
    std::vector<WallpaperImage> images;
    WallpaperMode mode = WallpaperMode::time;
    std::filesystem::path output;
    HeicExportOptions options;
    // The project the images come from, which the wallpaper may not be written into.
    std::optional<std::filesystem::path> package {};
};

// How a run ended, with the status text the sheet shows.
struct ExportEnd {
    enum class Kind { succeeded, cancelled, failed };
    Kind kind;
    std::string message;
    // What one upscaled tile took in this successful run, for the next estimate; none when nothing
    // was upscaled.
    std::optional<double> secondsPerTile {};
};

// What the user can do about a failed export; `none` where no advice helps more than the reason.
enum class ExportAdvice { none, tryAgain, chooseAnotherFolder, chooseAnotherName, freeSpace, chooseAnotherDisk };

// The advice that fits a refused write: retrying only where the system's reason may pass, none where
// nothing but the reason helps.
ExportAdvice adviceFor(std::error_code reason);
ExportAdvice adviceFor(const EngineError& error);

// The status text of a failed write: the fixed line with its advice, the error's own description
// under it.
std::string exportFailureMessage(const std::string& description, ExportAdvice advice = ExportAdvice::tryAgain);

// Status texts of a run.
namespace export_text {
inline constexpr const char* preparing = "Preparing export...";
inline constexpr const char* preparingUpscaler = "Preparing the upscaler...";
inline constexpr const char* complete = "Export complete!";
inline constexpr const char* completeKeepingFrames = "Export complete! Preprocessed frames kept for reuse.";
inline constexpr const char* cancelled = "Export cancelled";
inline constexpr const char* failedWithoutAdvice = "Export failed.";
inline constexpr const char* failed = "Export failed. Please try again.";
inline constexpr const char* failedChooseFolder = "Export failed. Choose another folder.";
inline constexpr const char* failedChooseName = "Export failed. Choose another name.";
inline constexpr const char* failedFreeSpace = "Export failed. Free some space or choose another disk.";
inline constexpr const char* failedChooseDisk = "Export failed. Choose another disk.";
} // namespace export_text

// The blocking body of one export, run on a worker: logs the run, creates `writeTo` (a file
// beside the chosen one, left for the caller to move or remove), refuses at once when the
// wallpaper cannot fit on that file system, loads the upscaler when
// upscaling is on, turns the options into the preprocessing configuration and has the
// wallpaper written to `writeTo`. A write failure names the chosen file and the system's reason.
// `status` receives the upscaler message; `progress` the writer's reports. A stop request ends
// it as cancelled, never as a failure.
ExportEnd runExportWork(const ExportJob& job, const std::filesystem::path& writeTo, const ExportServices& services,
    const std::function<void(const std::string&)>& status, const ExportProgress& progress, std::stop_token stop);

// runExportWork that never throws: whatever escapes it ends the run as failed.
ExportEnd runExportWorkCatching(const ExportJob& job, const std::filesystem::path& writeTo,
    const ExportServices& services, const std::function<void(const std::string&)>& status,
    const ExportProgress& progress, std::stop_token stop);

// Where one run writes: the file it replaces and the hidden file it writes first, beside it.
struct ExportFile {
    std::filesystem::path target;
    std::optional<PartialExportFile> partial;
};

// The worker's part of an export: refuses an output that is not a plain file or lies inside the
// project (exportTarget), has the hidden file named beside the target (which sweeps what killed
// exports left there) and writes it (runExportWorkCatching). `file` keeps both for placeExport.
ExportEnd writeExport(const ExportJob& job, ExportFile& file, const ExportServices& services,
    const std::function<void(const std::string&)>& status, const ExportProgress& progress, std::stop_token stop);

// Ends a run with its file: a succeeded one has it moved onto the target, checked once more for
// what may have appeared there meanwhile; any other end removes it. The end as the user reads it.
ExportEnd placeExport(const ExportJob& job, ExportFile& file, ExportEnd end);

// writeExport and placeExport at once, for a caller with no other thread to decide on.
ExportEnd exportWallpaper(const ExportJob& job, const ExportServices& services,
    const std::function<void(const std::string&)>& status, const ExportProgress& progress, std::stop_token stop);

} // namespace tl
