/*
 * Turns tween engine passes into timeline records for the library's two runs. A manual run makes
 * one preview pass, hands its pictures to the caller, then writes full frames and turns their
 * paths into tween records. An auto run walks the key images as a loop, writing tweens from each
 * key to the next, with the last wrapping to the first, and returns the whole new timeline of keys
 * and tweens. Both runs report progress as a fraction and answer Cancelled when a stop was asked
 * for once the engine has returned.
 */
#include "ui/library/TweenRuns.h"

#include "app/package/Thumbnail.h"
#include "app/state/TweenRecord.h"
#include "platform/TemporaryFolder.h"
#include "platform/Uuid.h"

#include <algorithm>

namespace tl::ui {
namespace {

namespace fs = std::filesystem;

// For example, "a.b.png" becomes "a_b_png".
std::string underscoredDots(std::string name)
{
    std::ranges::replace(name, '.', '_');
    return name;
}

// Progress of one engine pass as a fraction of that pass.
TweenEngine::Progress passProgress(const RunProgress& progress)
{
    // The callback holds `progress` by reference, so it is valid only while that RunProgress
    // lives. A total of zero reports 0 instead of dividing, and 2 of 4 reports 0.5.
    return [&progress](int done, int total) {
        if (progress) progress(total > 0 ? static_cast<double>(done) / total : 0.0);
    };
}

} // namespace

bool hasFile(const WallpaperImage& image)
{
    // The error_code overload makes a failed check read as no file instead of throwing.
    std::error_code error;
    return image.sourcePath && fs::exists(*image.sourcePath, error);
}

std::vector<WallpaperImage> tweenRecords(const WallpaperImage& source, const WallpaperImage& target,
    const std::vector<std::string>& paths, int count, WallpaperMode mode)
{
    std::vector<WallpaperImage> records;
    records.reserve(paths.size());
    for (std::size_t k = 0; k < paths.size(); ++k) {
        // Tween numbers are 1-based against the requested count, not the number of paths: the
        // first path is tween 1 of 3 when count is 3.
        auto record = makeTweenRecord(source, target, { static_cast<int>(k) + 1, count }, mode, paths[k]);
        record.thumbnail = loadThumbnail(paths[k]);
        records.push_back(std::move(record));
    }
    return records;
}

fs::path newTweenRunFolder()
{
    // Each run gets a new random-named folder under the tween work folder.
    return temporaryFolder() / tweenWorkFolderName / Uuid::random().text();
}

std::string manualTweenBaseName(const std::string& sourceFileName)
{
    return underscoredDots(sourceFileName);
}

std::string autoTweenBaseName(const std::string& sourceFileName, const std::string& targetFileName)
{
    return underscoredDots(sourceFileName + "_to_" + targetFileName);
}

Result<std::vector<WallpaperImage>, EngineError> runManualTweens(
    const TweenEngine& engine, const ManualTweenJob& job, const ManualTweenReports& reports, std::stop_token stop)
{
    // A missing path becomes an empty string, which is left for the engine to reject.
    const std::string source = job.source.sourcePath.value_or("");
    const std::string target = job.target.sourcePath.value_or("");
    // Each pass reports its own fraction from 0 to 1, so the reported progress reaches 1 during
    // the preview pass and starts again during the write pass.
    auto previews = engine.previewTweens(source, target, job.count, passProgress(reports.progress), stop);
    if (!previews) return previews.error();
    // The previews are handed over on the worker, before the write pass starts.
    if (reports.previews) reports.previews(std::move(previews).value());

    auto paths = engine.writeTweens(source, target, job.count, job.folder, manualTweenBaseName(job.source.fileName),
        passProgress(reports.progress), stop);
    if (!paths) return paths.error();
    // A stop that arrives while frames are written turns a finished write into Cancelled; the
    // frames already written are not removed here.
    if (stop.stop_requested()) return EngineError(Cancelled {});
    return tweenRecords(job.source, job.target, paths.value(), job.count, job.mode);
}

Result<std::vector<WallpaperImage>, EngineError> runAutoTweens(
    const TweenEngine& engine, const AutoTweenJob& job, const RunProgress& progress, std::stop_token stop)
{
    // Both values are at least 1 so the fraction never divides by zero. With 3 keys and count 2
    // the total is 6, and finishing key 0 reports 2/6.
    const int perPair = std::max(1, job.count);
    const double total = std::max(1.0, static_cast<double>(perPair) * static_cast<double>(job.keys.size()));
    const auto report = [&](double done) {
        if (progress) progress(done / total);
    };
    std::vector<WallpaperImage> timeline;
    for (std::size_t i = 0; i < job.keys.size(); ++i) {
        const WallpaperImage& source = job.keys[i];
        // The modulo makes the last key blend into the first; a single key blends into itself.
        const WallpaperImage& target = job.keys[(i + 1) % job.keys.size()];
        timeline.push_back(source);
        // The source is appended before this check, but a failure returns the error and the
        // partial timeline is dropped.
        if (!hasFile(source) || !hasFile(target)) return EngineError(TweenGeneratorError::imageLoadFailed);
        // Within a pair, progress adds the frames done: for key 1 with count 2, one frame reports
        // (2 + 1) / 6 = 0.5.
        const double before = static_cast<double>(i) * job.count;
        auto paths = engine.writeTweens(
            *source.sourcePath, *target.sourcePath, job.count, job.root / source.id.text(),
            autoTweenBaseName(source.fileName, target.fileName), [&](int done, int) { report(before + done); }, stop);
        if (!paths) return paths.error();
        std::ranges::move(
            tweenRecords(source, target, paths.value(), job.count, job.mode), std::back_inserter(timeline));
        report(static_cast<double>(i + 1) * perPair);
    }
    // Besides whatever the engine checks, stop is checked only once, after every pair is done.
    if (stop.stop_requested()) return EngineError(Cancelled {});
    return timeline;
}

} // namespace tl::ui
