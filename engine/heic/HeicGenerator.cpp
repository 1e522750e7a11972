/*
 * Builds the dynamic-wallpaper HEIC. generate claims the working folder, generateInto checks every
 * source file and picks the mode, and a Run carries the progress scale, stop token, preprocessing
 * config and frame memory through preparing and coding. Time mode prepares all frames, codes them
 * on bounded parallel workers (storing coded frames in a file beside the output when one can be
 * created), and adds them to the encoder in timeline order with the XMP packet on the first.
 * Appearance mode reserves memory for the light and dark pair, decodes both and adds them one
 * after the other.
 */
#include "engine/heic/HeicGenerator.h"

#include "engine/heic/CodedFrameFile.h"
#include "engine/heic/CodingProgress.h"
#include "engine/heic/EncoderMemory.h"
#include "engine/heic/FramesInFlight.h"
#include "engine/heic/HeicEncoder.h"
#include "engine/heic/WallpaperMetadata.h"
#include "engine/preprocess/BoundedParallel.h"
#include "engine/preprocess/ExportWorkingFolder.h"
#include "engine/sun/AppearanceOrder.h"
#include "engine/tween/TweenRegeneration.h"
#include "engine/upscale/UpscaleProgress.h"
#include "platform/ExceptionText.h"
#include "platform/ImageDecoding.h"
#include "platform/ImageFileExtent.h"
#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <variant>

namespace tl {
namespace {

namespace fs = std::filesystem;
using Frames = std::vector<HeicFrameSource>;

ImageExtent storedExtent(const fs::path& file)
{
    // A header that cannot be read gives a default-constructed extent, and the memory estimates
    // then use it as it is.
    return readImageFileExtent(file).value_or(ImageExtent {});
}

// The encoder's threads for one frame: every core, at least one where the count is unknown.
int codingThreads()
{
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

MemoryNeed codingNeed(const ImageExtent& extent, int threads)
{
    // The estimate uses the same thread count that startCoding receives in encodeFrames, so the
    // reservation matches the coding it covers.
    return encoderMemoryNeed(static_cast<int>(extent.width), static_cast<int>(extent.height), threads);
}

// A frame coded and waiting to be placed in the wallpaper: in memory, or in the coded-frame file.
using CodedFrame = std::variant<HevcCodedImage, CodedFrameFile::Stored>;

// Frames held in memory are handed over, not copied.
std::variant<HevcCodedImage, std::error_code> placeable(CodedFrame&& frame, const std::optional<CodedFrameFile>& spill)
{
    if (auto* image = std::get_if<HevcCodedImage>(&frame)) return std::move(*image);
    // A frame that is not in memory was stored in the spill file, so spill is engaged here; a
    // failed read comes back as the error_code.
    return spill->load(std::get<CodedFrameFile::Stored>(frame));
}

// The working folder of an export that keeps no frames: made and marked here, held for the whole run
// so that no sweep in another copy of the program takes it, and removed on every way out. A folder
// that was there before the run is the caller's, used and left.
class WorkingFolderGuard {
public:
    static Result<WorkingFolderGuard, EngineError> claim(const std::optional<HeicPreprocessConfig>& config)
    {
        // When nothing is prepared, the frames are kept, or there is no path, the run owns no
        // folder; the guard then holds nothing and removes nothing.
        if (!config || config->keepPreprocessedFrames || config->enablesNothing() || config->outputDirectory.empty())
            return WorkingFolderGuard();
        auto claimed = OwnedTemporaryFolder::claim(config->outputDirectory, exportWorkingFolderKind);
        if (claimed) return WorkingFolderGuard(std::move(claimed).value());
        if (claimed.error() == std::errc::file_exists) return WorkingFolderGuard();
        // Any other failure to create the folder stops the export before any frame work begins.
        return EngineError(FileSystemError { config->outputDirectory.string(), claimed.error() });
    }

private:
    WorkingFolderGuard() = default;
    explicit WorkingFolderGuard(OwnedTemporaryFolder folder)
        : folder_(std::move(folder))
    {
    }

    // Engaged only when this run created the folder; removing it on every way out depends on this
    // member's lifetime.
    std::optional<OwnedTemporaryFolder> folder_;
};

class Run {
public:
    // unit_ scales frame steps to whole progress units: UpscaleProgress::unitsPerFrame when a
    // config exists, so fractional tile steps still move the bar, otherwise 1. preparationSteps_
    // starts at one step per frame and is corrected once preprocessing reports its real count.
    Run(std::size_t imageCount, const std::optional<HeicPreprocessConfig>& config, const ExportProgress& progress,
        std::stop_token stop, FrameMemory& memory)
        : n_(static_cast<int>(imageCount))
        , unit_(config ? UpscaleProgress::unitsPerFrame : 1)
        , preparationSteps_(config ? n_ : 0)
        , config_(config)
        , progress_(progress)
        , stop_(std::move(stop))
        , memory_(memory)
    {
    }

    // Waits for the memory to decode and code frames of `largest` size, as their headers give it,
    // before any of it is taken: a frame that cannot fit fails here instead of being killed halfway.
    Result<FrameMemory::Reservation, EngineError> admitFrames(
        MemoryNeed need, const ImageExtent& largest, std::stop_token stop) const
    {
        return admitFrame(memory_, need,
            "not enough memory to encode a frame of " + std::to_string(largest.width) + " x "
                + std::to_string(largest.height) + " pixels",
            std::move(stop));
    }

    // `steps` counts frame-sized steps of preparing and then coding; upscaled tiles weigh several
    // steps each, so the bar keeps pace with the work and moves with every tile.
    void report(double steps, const std::string& message) const
    {
        // Example: with 10 frames, a config and 10 preparation steps, total is 20 × unitsPerFrame,
        // and steps 12.5 shows lround(12.5 × unitsPerFrame). The clamp keeps over-reports within 0
        // to total.
        const int total = static_cast<int>(std::lround(this->total() * unit_));
        if (progress_) progress_(std::clamp(static_cast<int>(std::lround(steps * unit_)), 0, total), total, message);
    }

    // Preparation steps come first, then one step per coded frame. Workers update
    // preparationSteps_ while this is read, which is why it is atomic.
    double total() const { return preparationSteps_ + n_; }
    std::stop_token stop() const { return stop_; }

    Result<Frames, EngineError> prepareFrames(const std::vector<WallpaperImage>& images) const
    {
        // With nothing to prepare, each frame is its source file unchanged and its size is left
        // zero. A missing source path fails before any work.
        if (!config_ || config_->enablesNothing()) {
            Frames frames;
            for (const WallpaperImage& image : images) {
                if (!image.sourcePath)
                    return EngineError(HeicGeneratorError::invalidConfiguration("Missing source path for image"));
                frames.push_back({ image, *image.sourcePath, {} });
            }
            return frames;
        }
        // Tweens together with an upscaler take the optimized path: only key frames are upscaled,
        // and tweens are blended from them afterwards.
        const auto tweens = std::ranges::count_if(images, &WallpaperImage::isTween);
        if (tweens > 0 && config_->upscaler) {
            log("[HeicGenerator] Using optimized upscale-before-tween path (" + std::to_string(tweens) + " tweens)");
            return prepareOptimizedFrames(images);
        }
        // This only logs; every case not taken above still goes through the preprocessor.
        if (tweens == 0 && !config_->upscaler) log("[HeicGenerator] Using standard path (no tweens or upscaling)");
        auto session = HeicPreprocessor(*config_, memory_)
                           .preprocess(
                               images,
                               [this](int current, int count, const std::string& message) {
                                   // The preprocessor counts in units, so dividing by
                                   // unitsPerFrame gives frame-sized steps; for example, a count
                                   // of 6 × unitsPerFrame becomes 6 preparation steps.
                                   preparationSteps_ = static_cast<double>(count) / UpscaleProgress::unitsPerFrame;
                                   report(static_cast<double>(current) / UpscaleProgress::unitsPerFrame, message);
                               },
                               stop_);
        if (!session) return session.error();
        // Only the frames are returned; the session's folder is left to WorkingFolderGuard or
        // kept.
        return std::move(session).value().frames;
    }

    // Time mode: every frame in timeline order. One frame is coded while the next is decoded and
    // waits to be coded (FramesInFlight); the coded frames are placed in the container in order
    // afterwards.
    Result<void, EngineError> encodeFrames(const Frames& frames, const std::string& xmp, const fs::path& output) const
    {
        // The encoder is created before any frame work, so a failure here costs no decoding or
        // coding.
        auto encoder = HeicEncoder::create();
        if (!encoder) return EngineError(encoder.error());
        const int count = static_cast<int>(frames.size());
        const int threads = codingThreads();
        std::vector<ImageExtent> extents;
        // Header extents are read up front so that each job can size its memory reservation before
        // decoding.
        for (const HeicFrameSource& frame : frames)
            extents.push_back(storedExtent(frame.url));
        // Shared by all jobs: a job must pass coding() before startCoding and call analysed()
        // afterwards, which lets the next decoded frame begin.
        FramesInFlight inFlight(threads);
        // Without a file for them the coded frames stay in memory.
        auto spill = CodedFrameFile::createIn(output.has_parent_path() ? output.parent_path() : fs::path("."));
        // Coding progress continues after preparation: the reported step is preparationSteps_ plus
        // the frames coded so far.
        CodingProgress codingProgress(
            count, [this](int coded, const std::string& message) { report(preparationSteps_ + coded, message); });
        // Results come back indexed by frame, which the placement loop below relies on; the last
        // callback gives the file name of the frame at an index.
        auto coded = runBounded<CodedFrame>(
            count, FramesInFlight::workers, stop_,
            [&](int index, std::stop_token frameStop) -> Result<CodedFrame, EngineError> {
                const auto& frame = frames[static_cast<std::size_t>(index)];
                const ImageExtent& extent = extents[static_cast<std::size_t>(index)];
                const MemoryNeed need = codingNeed(extent, threads);
                // Memory is reserved before decoding, so a frame that cannot fit waits or fails
                // here rather than partway through.
                auto memory = admitFrames(need, extent, frameStop);
                if (!memory) return memory.error();
                cv::Mat pixels = decodeImageFile(frame.url);
                if (pixels.empty()) return EngineError(HeicGeneratorError::imageLoadFailed(frame.url.string()));
                warnBeyondLevel(pixels, index);
                // Any refusal from coding() is treated as a stop.
                auto coding = inFlight.coding(pixels.total(), frameStop);
                if (!coding) return EngineError(Cancelled {});
                auto analysed = HeicEncoder::startCoding(std::move(pixels), threads);
                if (!analysed) return EngineError(analysed.error());
                coding->analysed();
                // The encoder has its buffers now: the frame holds its claim.
                memory.value().holding(need);
                auto image = std::move(analysed).value().code();
                if (!image) return EngineError(image.error());
                // With no spill file, the coded frame stays in memory until it is placed.
                if (!spill) return CodedFrame(std::move(image).value());
                auto stored = spill->store(image.value());
                // A failed write to the spill file is reported against the output path.
                if (const auto* error = std::get_if<std::error_code>(&stored))
                    return EngineError(HeicGeneratorError::fileWriteFailed(output.string(), *error));
                return CodedFrame(std::get<CodedFrameFile::Stored>(stored));
            },
            [&](int, const CodedFrame&) { codingProgress.frameCoded(); },
            [&](int index) { return frames[static_cast<std::size_t>(index)].image.fileName; });
        if (!coded) return coded.error();
        // Placement runs in index order, so the container keeps timeline order whatever order the
        // jobs finished in.
        for (int i = 0; i < count; ++i) {
            auto image = placeable(std::move(coded.value()[static_cast<std::size_t>(i)]), spill);
            if (const auto* error = std::get_if<std::error_code>(&image))
                return EngineError(HeicGeneratorError::fileWriteFailed(output.string(), *error));
            // Only the first image carries the XMP packet; all the others get none.
            const auto metadata = i == 0 ? std::optional(xmp) : std::nullopt;
            if (auto added = encoder.value().addCodedImage(std::get<HevcCodedImage>(image), metadata); !added)
                return EngineError(added.error());
        }
        log("[HeicGenerator] Writing " + std::to_string(count) + " coded frames to " + output.string());
        // A stop asked while the frames were placed still leaves the old file as it was.
        if (stop_.stop_requested()) return EngineError(Cancelled {});
        // writeTo is the only step that touches the output path, so an earlier failure or stop
        // leaves the old file in place.
        if (auto written = encoder.value().writeTo(output); !written) return EngineError(written.error());
        return {};
    }

    static void warnBeyondLevel(const cv::Mat& pixels, int index)
    {
        // Oversized frames are still coded; only a warning is logged.
        if (pixels.cols > largestLevelWidth || pixels.rows > largestLevelHeight)
            log("Warning: Frame " + std::to_string(index + 1) + " is " + std::to_string(pixels.cols) + "x"
                + std::to_string(pixels.rows) + ", larger than HEVC allows (8192x4352); some viewers may not show it");
    }

    static Result<void, EngineError> addFrame(
        HeicEncoder& encoder, const cv::Mat& pixels, int index, const std::optional<std::string>& xmp)
    {
        warnBeyondLevel(pixels, index);
        // Appearance mode adds decoded pixels directly through this helper instead of coding them
        // ahead of time.
        if (auto added = encoder.addImage(pixels, xmp); !added) return EngineError(added.error());
        return {};
    }

private:
    Result<Frames, EngineError> prepareOptimizedFrames(const std::vector<WallpaperImage>& images) const
    {
        // The split keeps the relative order of images within keys and within tweens.
        std::vector<WallpaperImage> keys, tweens;
        for (const WallpaperImage& image : images)
            (image.isTween ? tweens : keys).push_back(image);
        log("[HeicGenerator] Optimized path: " + std::to_string(keys.size()) + " key frames, "
            + std::to_string(tweens.size()) + " tweens");
        // Tweens are blended from key frames, so at least one key frame is required.
        if (keys.empty())
            return EngineError(HeicGeneratorError::invalidConfiguration("No key frames found (only tweens)"));

        // Blending a tween and writing it is about one frame's own work.
        const int tweenCount = static_cast<int>(tweens.size());
        report(0, "Upscaling " + std::to_string(keys.size()) + " key frames...");
        auto session = HeicPreprocessor(*config_, memory_)
                           .preprocess(
                               keys,
                               [&](int current, int count, const std::string& message) {
                                   // Total preparation is the key frames' upscale steps plus one
                                   // step per tween; for example, keys reported as 8 frame steps
                                   // with 3 tweens give 11.
                                   preparationSteps_
                                       = static_cast<double>(count) / UpscaleProgress::unitsPerFrame + tweenCount;
                                   report(static_cast<double>(current) / UpscaleProgress::unitsPerFrame, message);
                               },
                               stop_);
        if (!session) return session.error();
        Frames frames = std::move(session).value().frames;
        log("[HeicGenerator] Upscaled " + std::to_string(frames.size()) + " key frames");

        // This is the key frames' share, so tween progress continues from where upscaling ended.
        const double keySteps = preparationSteps_ - tweenCount;
        auto blended = regenerateTweens(
            tweens, images, frames, config_->outputDirectory,
            [&](int done) {
                report(keySteps + done,
                    "Regenerating tweens (" + std::to_string(done) + "/" + std::to_string(tweenCount) + ")...");
            },
            stop_);
        if (!blended) return blended.error();
        log("[HeicGenerator] Regenerated " + std::to_string(blended.value().size()) + " tweens");

        // Tweens are appended after the keys, then sorted back into timeline order.
        std::ranges::move(blended.value(), std::back_inserter(frames));
        const auto position = [&](const HeicFrameSource& frame) {
            // A frame whose id is not among the images sorts to the end; stable_sort keeps ties in
            // the order they were appended.
            return indexOfImage(images, frame.image.id).value_or(images.size());
        };
        std::ranges::stable_sort(frames, {}, position);
        log("[HeicGenerator] Combined frames: " + std::to_string(frames.size()) + " total");
        return frames;
    }

    int n_;
    int unit_;
    // Frame-sized steps of preparation, known once the preparation has planned its tiles.
    mutable std::atomic<double> preparationSteps_;
    // These are references: a Run must not outlive the config, the progress callback or the memory
    // it was given, which generateInto keeps in scope.
    const std::optional<HeicPreprocessConfig>& config_;
    const ExportProgress& progress_;
    std::stop_token stop_;
    FrameMemory& memory_;
};

Result<void, EngineError> writeSolarWallpaper(
    const Run& run, const std::vector<WallpaperImage>& images, const fs::path& output)
{
    run.report(0, "Creating time-based wallpaper...");
    auto frames = run.prepareFrames(images);
    if (!frames) return frames.error();
    // The stop is checked between preparation and coding, so no encoder work starts after a
    // cancel.
    if (run.stop().stop_requested()) return EngineError(Cancelled {});
    // The solar record is built from the prepared frames, in the order they will be coded.
    const std::string xmp = desktopXmpPacket(solarRecord(frames.value()), solarPropertyName);
    if (auto encoded = run.encodeFrames(frames.value(), xmp, output); !encoded) return encoded;
    run.report(run.total(), "Solar wallpaper created with " + std::to_string(frames.value().size()) + " images");
    return {};
}

Result<cv::Mat, EngineError> loadFrame(const HeicFrameSource& frame, const std::string& role)
{
    log("DEBUG: Loading " + role + " image from: " + frame.url.string());
    cv::Mat pixels = decodeImageFile(frame.url);
    if (pixels.empty()) return EngineError(HeicGeneratorError::imageLoadFailed(frame.url.string()));
    std::string label = role;
    // role is always a non-empty literal here, so capitalising its first byte stays in range.
    label[0] = static_cast<char>(std::toupper(label[0]));
    log("DEBUG: " + label + " image size: " + std::to_string(pixels.cols) + "x" + std::to_string(pixels.rows));
    return pixels;
}

Result<void, EngineError> writeAppearanceWallpaper(
    const Run& run, std::vector<WallpaperImage> images, const fs::path& output)
{
    run.report(0, "Creating appearance-based wallpaper...");
    log("DEBUG: Appearance mode - " + std::to_string(images.size()) + " images");
    // Appearance mode needs at least two images, one light and one dark.
    if (images.size() < 2)
        return EngineError(HeicGeneratorError::invalidConfiguration("Appearance mode requires at least 2 images"));
    images = lightFirst(std::move(images));
    // A second light image is never the dark one while a dark image exists.
    const std::size_t darkIndex = darkPosition(images);
    log("DEBUG: Sorted images - light: " + images[0].fileName + ", dark: " + images[darkIndex].fileName);

    auto frames = run.prepareFrames(images);
    if (!frames) return frames.error();
    if (frames.value().empty()) return EngineError(HeicGeneratorError::invalidConfiguration("No images to encode"));
    if (run.stop().stop_requested()) return EngineError(Cancelled {});
    const HeicFrameSource& lightFrame = frames.value()[0];
    // A dark index beyond the prepared frames falls back to the light frame, so both slots are
    // still filled.
    const HeicFrameSource& darkFrame = darkIndex < frames.value().size() ? frames.value()[darkIndex] : lightFrame;
    // Both pictures are held while they are coded one after the other.
    const int threads = codingThreads();
    const ImageExtent lightExtent = storedExtent(lightFrame.url);
    const ImageExtent darkExtent = storedExtent(darkFrame.url);
    // Pixel areas are compared, and equal areas count the light picture as larger.
    const bool lightIsLarger = lightExtent.width * lightExtent.height >= darkExtent.width * darkExtent.height;
    const ImageExtent& larger = lightIsLarger ? lightExtent : darkExtent;
    const ImageExtent& smaller = lightIsLarger ? darkExtent : lightExtent;
    // Coding memory is reserved for the larger picture plus decode memory for the smaller one,
    // because both stay decoded while they are coded one after the other.
    MemoryNeed need = codingNeed(larger, threads);
    need += decodeMemoryNeed(smaller.width, smaller.height);
    // The reservation lives until this function returns, covering both decodes and both codings.
    const auto memory = run.admitFrames(need, larger, run.stop());
    if (!memory) return memory.error();
    auto light = loadFrame(lightFrame, "light");
    if (!light) return light.error();
    auto dark = loadFrame(darkFrame, "dark");
    if (!dark) return dark.error();

    log("DEBUG: Creating XMP metadata");
    const std::string xmp = desktopXmpPacket(appearanceRecord(), appearancePropertyName);

    log("DEBUG: Creating image destination at: " + output.string());
    auto encoder = HeicEncoder::create();
    if (!encoder) {
        log("ERROR: Failed to create image destination");
        return EngineError(encoder.error());
    }
    log("DEBUG: Adding light image with metadata");
    if (auto added = Run::addFrame(encoder.value(), light.value(), 0, xmp); !added) return added;
    // A stop between the two adds still ends the run before anything is written.
    if (run.stop().stop_requested()) return EngineError(Cancelled {});
    log("DEBUG: Adding dark image");
    if (auto added = Run::addFrame(encoder.value(), dark.value(), 1, std::nullopt); !added) return added;
    log("DEBUG: Finalizing HEIC file");
    if (auto written = encoder.value().writeTo(output); !written) {
        log("ERROR: Failed to finalize HEIC");
        return EngineError(written.error());
    }
    log("DEBUG: Appearance wallpaper created successfully");
    run.report(run.total(), "Appearance wallpaper created");
    return {};
}

} // namespace

HeicGenerator::HeicGenerator(FrameMemory& memory)
    : memory_(memory)
{
}

Result<void, EngineError> HeicGenerator::generate(const std::vector<WallpaperImage>& images, WallpaperMode mode,
    const fs::path& outputPath, const std::optional<HeicPreprocessConfig>& preprocessConfig,
    const ExportProgress& progress, std::stop_token stop) const
{
    try {
        // The guard is local to the try block, so its destructor runs on every exit, including a
        // throw caught below.
        const auto workingFolder = WorkingFolderGuard::claim(preprocessConfig);
        if (!workingFolder) return workingFolder.error();
        return generateInto(images, mode, outputPath, preprocessConfig, progress, stop);
    } catch (...) {
        // Work outside the frame jobs (sorting, metadata, the appearance pair) that could not get
        // its memory fails the export like a frame does; the guard still removes the folder.
        const std::string what = currentExceptionText();
        log("ERROR: " + what);
        return EngineError(HeicGeneratorError::processingFailed(what));
    }
}

Result<void, EngineError> HeicGenerator::generateInto(const std::vector<WallpaperImage>& images, WallpaperMode mode,
    const fs::path& outputPath, const std::optional<HeicPreprocessConfig>& preprocessConfig,
    const ExportProgress& progress, std::stop_token stop) const
{
    // Run holds references to preprocessConfig, progress and memory_, all of which outlive it
    // here.
    const Run run(images.size(), preprocessConfig, progress, stop, memory_);
    run.report(0, "Starting generation...");
    if (images.empty()) return EngineError(HeicGeneratorError::invalidConfiguration("No images provided"));
    for (std::size_t p = 0; p < images.size(); ++p) {
        const WallpaperImage& image = images[p];
        if (!image.sourcePath) {
            log("ERROR: Image " + std::to_string(p) + " (" + image.fileName + ") has no source path");
            return EngineError(
                HeicGeneratorError::invalidConfiguration("Image " + image.fileName + " has no source path"));
        }
        std::error_code error;
        // Any error while checking the path counts as a missing file, since is_regular_file then
        // returns false.
        if (!fs::is_regular_file(*image.sourcePath, error)) {
            log("ERROR: Image file not found: " + *image.sourcePath);
            return EngineError(HeicGeneratorError::imageLoadFailed(*image.sourcePath));
        }
    }
    log("Generating " + std::string(rawValue(mode)) + " wallpaper with " + std::to_string(images.size()) + " images to "
        + outputPath.string());
    if (stop.stop_requested()) return EngineError(Cancelled {});
    // Every mode other than time is encoded as an appearance wallpaper.
    return mode == WallpaperMode::time ? writeSolarWallpaper(run, images, outputPath)
                                       : writeAppearanceWallpaper(run, images, outputPath);
}

} // namespace tl
