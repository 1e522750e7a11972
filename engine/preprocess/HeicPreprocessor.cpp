/*
 * Turns each export image into a ready frame file in the configured folder. preprocess checks the
 * configuration, creates the folder, plans every frame's upscaling tiles from file headers, then
 * runs preprocessFrame on up to maxConcurrentPreprocess frames at once, all sharing one
 * UpscaleProgress. Each frame takes a memory reservation before decoding, drops it while the
 * upscaler works from file to file, takes a new one before decoding the upscaled result, then is
 * fitted to the canvas, optionally dithered and written as frame_NNNN.png. Intermediate files are
 * removed as soon as the next step has read them.
 */
#include "engine/preprocess/HeicPreprocessor.h"

#include "engine/heic/EncoderMemory.h"
#include "engine/preprocess/BoundedParallel.h"
#include "engine/preprocess/Dither.h"
#include "engine/preprocess/FramePng.h"
#include "engine/preprocess/LanczosResampler.h"
#include "engine/preprocess/UpscalePlan.h"
#include "platform/FileReplacement.h"
#include "platform/ImageDecoding.h"
#include "platform/ImageFileExtent.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace tl {
namespace {

namespace fs = std::filesystem;

// Numbers from one, so index 0 gives "frame_0001"; %04d only pads, so index 9999 gives the longer
// "frame_10000", which still fits the buffer.
std::string frameStem(int index)
{
    char stem[32];
    std::snprintf(stem, sizeof stem, "frame_%04d", index + 1);
    return stem;
}

// Finiteness is tested before lround so only finite values are rounded; a side of 0.4 rounds to 0
// and is refused, since frames are scaled to the rounded size.
bool usableCanvas(const PixelSize& size)
{
    return std::isfinite(size.width) && std::isfinite(size.height) && std::lround(size.width) >= 1
        && std::lround(size.height) >= 1;
}

// One random_device serves every frame thread, so draws are serialised; two 32-bit draws make one
// 64-bit seed.
std::uint64_t freshSeed()
{
    static std::random_device device;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    return (std::uint64_t { device() } << 32) | device();
}

// Waits for the memory to decode `file` at full size and bring it to the canvas, as its header
// gives the size, before any of it is taken.
Result<FrameMemory::Reservation, EngineError> admitDecode(FrameMemory& memory, const fs::path& file,
    const std::string& name, const std::optional<PixelSize>& canvas, std::stop_token stop)
{
    // An unreadable header does not fail here; a default extent is used, and a failing decode is
    // reported by the caller.
    const ImageExtent extent = readImageFileExtent(file).value_or(ImageExtent {});
    MemoryNeed need = decodeMemoryNeed(extent.width, extent.height);
    // The scaled frame and the resampler's intermediate rows beside the decoded one.
    if (canvas) need += decodeMemoryNeed(std::lround(canvas->width), std::lround(canvas->height));
    // The reservation is returned to the caller, which keeps it for as long as the decoded pixels
    // live.
    return admitFrame(memory, need, name + ": not enough memory", std::move(stop));
}

} // namespace

HeicPreprocessor::HeicPreprocessor(HeicPreprocessConfig config, FrameMemory& memory)
    : config_(std::move(config))
    , memory_(memory)
{
}

Result<HeicPreprocessSession, EngineError> HeicPreprocessor::preprocess(
    const std::vector<WallpaperImage>& images, const ExportProgress& progress, std::stop_token stop) const
{
    // A run that would change no frame is refused rather than copying the frames unchanged.
    if (config_.enablesNothing())
        return EngineError(
            HeicGeneratorError::invalidConfiguration("Preprocess requested without any enabled stages."));
    // The canvas is validated once here, so preprocessFrame can round it without checking again.
    if (config_.targetSize && !usableCanvas(*config_.targetSize))
        return EngineError(HeicGeneratorError::invalidConfiguration("Invalid canvas size."));
    std::error_code error;
    // create_directories also succeeds when the folder already exists.
    fs::create_directories(config_.outputDirectory, error);
    if (error) return EngineError(FileSystemError { config_.outputDirectory.string(), error });

    const int total = static_cast<int>(images.size());
    UpscaleProgress tracker(total, progress, config_.targetSize);
    // Every frame is planned from its header first, so the run's tiles and time left are whole from
    // the start, not only for the frames in work.
    for (int index = 0; index < total; ++index) {
        const auto& source = images[static_cast<std::size_t>(index)].sourcePath;
        // Images without a path or with an unreadable header are not planned here; preprocessFrame
        // plans them from the decoded size.
        const auto extent = source ? readImageFileExtent(*source) : std::nullopt;
        if (extent && extent->width > 0 && extent->height > 0)
            tracker.planFrame(
                index, tilesFor({ static_cast<double>(extent->width), static_cast<double>(extent->height) }));
    }
    // The three callbacks do one frame's work, report its completion and give its file name; the
    // tracker is shared by reference with every running frame.
    auto frames = runBounded<HeicFrameSource>(
        total, maxConcurrentPreprocess, stop,
        [&](int index, std::stop_token frameStop) {
            return preprocessFrame(images[static_cast<std::size_t>(index)], index, tracker, frameStop);
        },
        [&](int index, const HeicFrameSource&) { tracker.frameFinished(index); },
        [&](int index) { return images[static_cast<std::size_t>(index)].fileName; });
    // The first frame failure, cancellation included, is passed on as it is.
    if (!frames) return frames.error();
    return HeicPreprocessSession { std::move(frames).value(), config_.outputDirectory, config_.keepPreprocessedFrames };
}

// Both a tool and a strategy other than off are needed; either alone leaves frames un-upscaled.
bool HeicPreprocessor::upscales() const
{
    return config_.upscaler && config_.upscaleStrategy != HeicUpscaleStrategy::off;
}

// Each pass is counted at the size entering it: 1000x800 with two ×2 steps counts tileCount(1000,
// 800) plus tileCount(2000, 1600).
int HeicPreprocessor::tilesFor(PixelSize size) const
{
    if (!upscales()) return 0;
    const UpscalePlan plan
        = UpscalePlan::make(config_.upscaleStrategy, size, config_.targetSize, config_.upscaler->supportedScales());
    int tiles = 0;
    for (const auto& step : plan.steps) {
        tiles += config_.upscaler->tileCount(
            static_cast<int>(std::lround(size.width)), static_cast<int>(std::lround(size.height)));
        size = { size.width * step.scale, size.height * step.scale };
    }
    return tiles;
}

Result<HeicFrameSource, EngineError> HeicPreprocessor::preprocessFrame(
    const WallpaperImage& image, int index, UpscaleProgress& tracker, std::stop_token stop) const
{
    if (!image.sourcePath)
        return EngineError(HeicGeneratorError::invalidConfiguration("Missing source path for image"));
    const fs::path folder = config_.outputDirectory;
    const std::string stem = frameStem(index);
    const fs::path finalFile = folder / (stem + ".png");

    // The frame counts as started before it waits for memory.
    tracker.frameStarted(index);
    auto memory = admitDecode(memory_, *image.sourcePath, image.fileName, config_.targetSize, stop);
    if (!memory) return memory.error();
    // Kept in an optional so the reservation can be released during upscaling and replaced
    // afterwards.
    std::optional<FrameMemory::Reservation> held(std::move(memory).value());
    cv::Mat pixels = decodeImageFile(*image.sourcePath);
    if (pixels.empty()) return EngineError(HeicGeneratorError::imageLoadFailed(*image.sourcePath));
    // Stop is checked after the decode, which itself cannot be interrupted.
    if (stop.stop_requested()) return EngineError(Cancelled {});

    const PixelSize size { static_cast<double>(pixels.cols), static_cast<double>(pixels.rows) };
    // Replans with the decoded size, which also covers frames the header pass could not read.
    tracker.planFrame(index, tilesFor(size));
    if (upscales()) {
        const UpscalePlan plan
            = UpscalePlan::make(config_.upscaleStrategy, size, config_.targetSize, config_.upscaler->supportedScales());
        // A plan without steps, for instance when the frame's long side already reaches the
        // canvas, skips the disk round trip.
        if (!plan.steps.empty()) {
            // The upscaler works from file to file, so the normalised frame goes to disk first.
            fs::path current = folder / (stem + "_norm.png");
            if (auto written = writePNG(pixels, current); !written) return EngineError(written.error());
            // The pixels are freed before the reservation that accounts for them is dropped.
            pixels.release();
            held.reset(); // the upscaler's tiles are its own to bound
            const int passes = static_cast<int>(plan.steps.size());
            // Each pass reads current and writes frame_NNNN_upK.png, and its input is deleted
            // whether it succeeded or not: two passes go _norm, _up1, _up2.
            for (int pass = 1; pass <= passes; ++pass) {
                tracker.passStarted();
                const auto tileDone = [&](int, int) { tracker.tileDone(index); };
                const fs::path next = folder / (stem + "_up" + std::to_string(pass) + ".png");
                auto upscaled = config_.upscaler->upscale(current, next, plan.steps[pass - 1].scale, stop, tileDone);
                removeFileQuietly(current);
                if (!upscaled) return EngineError(upscaled.error());
                current = next;
                // After a pass the stop is checked so a cancelled frame leaves no intermediate
                // behind.
                if (stop.stop_requested()) {
                    removeFileQuietly(current);
                    return EngineError(Cancelled {});
                }
            }
            // The upscaled file is larger, so memory is admitted again from its own header before
            // decoding it.
            auto upscaledMemory = admitDecode(memory_, current, image.fileName, config_.targetSize, stop);
            if (!upscaledMemory) {
                removeFileQuietly(current);
                return upscaledMemory.error();
            }
            held.emplace(std::move(upscaledMemory).value());
            pixels = decodeImageFile(current);
            // The last intermediate is removed as soon as it is decoded; the error below only
            // names it.
            removeFileQuietly(current);
            if (pixels.empty()) return EngineError(HeicGeneratorError::imageLoadFailed(current.string()));
        }
    }

    if (config_.targetSize) {
        const int width = static_cast<int>(std::lround(config_.targetSize->width));
        const int height = static_cast<int>(std::lround(config_.targetSize->height));
        // Frames already at the rounded canvas size are not resampled; others are scaled to cover
        // it and centre-cropped.
        if (pixels.cols != width || pixels.rows != height) pixels = scaleToFill(pixels, width, height);
    }
    // Each frame draws its own seed, so dither noise differs between frames.
    if (config_.enableDither) applyDither(pixels, freshSeed());
    // Checked before writing, so a cancelled frame leaves no final file.
    if (stop.stop_requested()) return EngineError(Cancelled {});
    if (auto written = writePNG(pixels, finalFile); !written) return EngineError(written.error());
    // The returned size is the written pixels', which equals the canvas whenever one is set.
    return HeicFrameSource { image, finalFile, { static_cast<double>(pixels.cols), static_cast<double>(pixels.rows) } };
}

} // namespace tl
