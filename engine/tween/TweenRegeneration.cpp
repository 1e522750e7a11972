/*
 * Re-blends tweens from their neighbouring key frames. Setup finds each tween's previous and next
 * prepared key frame, computes its altitude-based factor and registers both files with a
 * KeyFrameCache. runBounded then runs the jobs, and each job takes the shared decoded frames,
 * matches the later frame to the earlier one and writes the blend.
 */
#include "engine/tween/TweenRegeneration.h"

#include "engine/preprocess/BoundedParallel.h"
#include "engine/preprocess/LanczosResampler.h"
#include "engine/tween/TweenGenerator.h"
#include "platform/ImageDecoding.h"
#include "platform/Log.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace tl {
namespace {

namespace fs = std::filesystem;

constexpr int maxConcurrentTweens = 4;

// Decoded key frames shared by the tweens that need them; each is decoded on first use and dropped
// after its last.
class KeyFrameCache {
public:
    // Called only during setup, before any job runs, to count how many acquires will follow for
    // this file.
    void expect(const fs::path& file) { ++entry(file).remaining; }

    Result<std::shared_ptr<const cv::Mat>, EngineError> acquire(const fs::path& file)
    {
        Entry& slot = entry(file);
        // The per-file lock lets one thread decode while others asking for the same file wait and
        // then share its pixels; different files decode in parallel.
        const std::lock_guard lock(slot.mutex);
        if (!slot.pixels) {
            cv::Mat decoded = decodeImageFile(file);
            // A failed decode stores nothing, so a later acquire tries again.
            if (decoded.empty()) return EngineError(HeicGeneratorError::imageLoadFailed(file.string()));
            slot.pixels = std::make_shared<const cv::Mat>(std::move(decoded));
        }
        return slot.pixels;
    }

    void release(const fs::path& file)
    {
        Entry& slot = entry(file);
        const std::lock_guard lock(slot.mutex);
        // Only the cache's reference is dropped; a job still holding the shared pointer keeps the
        // pixels until it finishes.
        if (--slot.remaining == 0) slot.pixels.reset();
    }

private:
    struct Entry {
        std::mutex mutex;
        std::shared_ptr<const cv::Mat> pixels;
        int remaining = 0;
    };

    Entry& entry(const fs::path& file)
    {
        // The map lock guards only lookup and insertion. Each Entry lives behind a unique_ptr, so
        // the reference returned stays valid while other files are added.
        const std::lock_guard lock(mapMutex_);
        auto& slot = entries_[file];
        if (!slot) slot = std::make_unique<Entry>();
        return *slot;
    }

    std::mutex mapMutex_;
    std::map<fs::path, std::unique_ptr<Entry>> entries_;
};

struct TweenJob {
    WallpaperImage tween;
    HeicFrameSource previous;
    HeicFrameSource next;
    double factor = 0.5;
};

// Frames of one size and layout: the later one stretched to the earlier one's pixel size.
cv::Mat matchedTo(const cv::Mat& earlier, const cv::Mat& later)
{
    // Example: with an earlier 1000×500 BGRA frame and a later 2000×1000 BGR frame, the later is
    // stretched to 1000×500 and then converted to BGRA.
    cv::Mat matched = later.size() == earlier.size() ? later : stretchTo(later, earlier.cols, earlier.rows);
    if (matched.channels() == earlier.channels()) return matched;
    cv::Mat converted;
    cv::cvtColor(matched, converted, matched.channels() == 3 ? cv::COLOR_BGR2BGRA : cv::COLOR_BGRA2BGR);
    return converted;
}

} // namespace

double tweenBlendFactor(const WallpaperImage& tween, const WallpaperImage& previous, const WallpaperImage& next)
{
    if (!tween.altitude || !previous.altitude || !next.altitude) return 0.5;
    const double span = *next.altitude - *previous.altitude;
    if (span == 0) return 0.5;
    // Example: altitudes previous -6, next 6 and tween 3 give 0.75. A negative span works the same
    // way, and a tween outside the pair's range clamps to 0 or 1.
    return std::clamp((*tween.altitude - *previous.altitude) / span, 0.0, 1.0);
}

Result<std::vector<HeicFrameSource>, EngineError> regenerateTweens(const std::vector<WallpaperImage>& tweens,
    const std::vector<WallpaperImage>& images, const std::vector<HeicFrameSource>& keyFrames, const fs::path& folder,
    const std::function<void(int done)>& onBlended, std::stop_token stop)
{
    std::vector<TweenJob> jobs;
    KeyFrameCache cache;
    for (const WallpaperImage& tween : tweens) {
        auto previous = TweenGenerator::previousKeyFrame(tween.id, images, keyFrames);
        // One tween without a key frame ends the whole run with an error before anything is
        // blended.
        if (!previous) {
            log("[HeicGenerator] WARNING: No previous key frame for tween " + tween.fileName + ", skipping");
            return EngineError(HeicGeneratorError::processingFailed("No previous key frame for tween"));
        }
        auto next = TweenGenerator::nextKeyFrame(tween.id, images, keyFrames);
        if (!next) {
            log("[HeicGenerator] WARNING: No next key frame for tween " + tween.fileName + ", skipping");
            return EngineError(HeicGeneratorError::processingFailed("No next key frame for tween"));
        }
        cache.expect(previous->url);
        cache.expect(next->url);
        const double factor = tweenBlendFactor(tween, previous->image, next->image);
        jobs.push_back({ tween, std::move(*previous), std::move(*next), factor });
    }

    const TweenGenerator generator;
    int done = 0;
    return runBounded<HeicFrameSource>(
        static_cast<int>(jobs.size()), maxConcurrentTweens, stop,
        [&](int index, std::stop_token) -> Result<HeicFrameSource, EngineError> {
            const TweenJob& job = jobs[static_cast<std::size_t>(index)];
            auto earlier = cache.acquire(job.previous.url);
            // The later frame is fetched only when the earlier one decoded; otherwise it carries
            // the same error.
            auto later = earlier ? cache.acquire(job.next.url) : earlier;
            // Both are released whatever happened, matching the two expect calls. This happens
            // before blending because the shared pointers held here keep the pixels alive.
            cache.release(job.previous.url);
            cache.release(job.next.url);
            if (!earlier) return earlier.error();
            if (!later) return later.error();
            const cv::Mat& from = *earlier.value();
            // The job index becomes the file number, so files run from tween_0000.png in the order
            // of tweens.
            return generator.writeBlendedPixels(
                job.tween, from, matchedTo(from, *later.value()), job.factor, index, folder);
        },
        [&](int, const HeicFrameSource&) {
            if (onBlended) onBlended(++done);
        },
        [&](int index) { return jobs[static_cast<std::size_t>(index)].tween.fileName; });
}

} // namespace tl
