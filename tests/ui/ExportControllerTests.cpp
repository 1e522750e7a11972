/*
 * Tests ExportController by giving it ExportServices from ScriptedWriter in place of the upscaler
 * loader and the wallpaper writer. Each outcome is read from the ui state, the captured log lines
 * and the files left in a temporary folder. runExport sets its first state within the call and
 * does the work on worker threads; waitForEnd joins the workers and then runs the event loop so
 * the end state they post reaches ui. ScriptedWriter's gate holds a writer or an upscaler load,
 * letting a test cancel or start a newer run while an older one is still working. The last tests
 * cover the free functions for the missing-model text and the proposed file name.
 */
#include "ui/export/ExportController.h"

#include "app/export/ExportTarget.h"
#include "platform/Image.h"
#include "platform/Log.h"

#include <opencv2/imgcodecs.hpp>

#include "UiTestSupport.h"

#include <condition_variable>
#include <fstream>
#include <mutex>

namespace tl::ui {
namespace {

using tl::testing::keyImage;
using tl::testing::processEventsUntil;
using tl::testing::tweenOf;

// Stands in for a loaded upscaler; the scripted writer never calls it, and it tells the time of
// one tile as if it had run some.
class NoUpscaler final : public ImageUpscalingTool {
public:
    // Scale 4 only: the canvas-limit test works out upscaled sizes as multiples of four.
    std::set<int> supportedScales() const override { return { 4 }; }
    // This fixed 6.5 is the value the upscaled-run test expects to be remembered for the next
    // estimate.
    std::optional<double> secondsPerTile() const override { return 6.5; }
    Result<void, UpscaleError> upscale(
        const std::filesystem::path&, const std::filesystem::path&, int, std::stop_token, const TileProgress&) override
    {
        // Always fails, but the scripted writer never calls it.
        return UpscaleError::of(UpscaleError::Kind::modelLoadFailed);
    }
};

// A writer that reports the given messages, then waits until the test opens the gate, and then
// writes the file and succeeds (or fails) whether or not it was asked to stop, unless it honours
// stops: then a stopped writer leaves half a file and reports the cancellation.
class ScriptedWriter {
public:
    // Progress lines the writer reports, one step each, before it reaches the gate.
    std::vector<std::string> messages;
    // When set, returned after the gate in place of writing, whether or not a stop was asked.
    std::optional<EngineError> failure;
    bool waitForGate = false;
    bool honoursStop = false;

    ExportServices services()
    {
        return {
            .makeUpscaler = [this, sync = sync]() -> Result<std::shared_ptr<ImageUpscalingTool>, std::string> {
                bool gated = false;
                {
                    std::lock_guard lock(sync->mutex);
                    ++upscalerLoads;
                    gated = waitForGate;
                }
                if (gated) waitAtGate();
                const std::lock_guard lock(sync->mutex);
                // The end is counted and signalled whether or not the load succeeds, so
                // waitForLoadsToEnd also returns for a failing load.
                ++upscalerLoadsEnded;
                sync->loadEnded.notify_all();
                // An empty upscalerError means a working loader; any other text is returned as the
                // load's error.
                if (upscalerError.empty()) return std::shared_ptr<ImageUpscalingTool>(std::make_shared<NoUpscaler>());
                return upscalerError;
            },
            .writeWallpaper
            = [this](const std::vector<WallpaperImage>& images, WallpaperMode, const std::filesystem::path& output,
                  const std::optional<HeicPreprocessConfig>& config, const ExportProgress& progress,
                  std::stop_token stop) -> Result<void, EngineError> {
                std::vector<std::string> script;
                bool gated = false;
                {
                    // The counters and script are snapshotted under the lock; a run that has
                    // already taken its snapshot keeps gated as it was, even if the test changes
                    // waitForGate later.
                    std::lock_guard lock(mutex);
                    ++calls;
                    sawConfig = config.has_value();
                    sawThumbnails
                        = std::ranges::any_of(images, [](const auto& image) { return image.thumbnail != nullptr; });
                    script = messages;
                    gated = waitForGate;
                }
                int current = 0;
                for (const auto& message : script)
                    progress(++current, static_cast<int>(script.size()), message);
                if (gated) waitAtGate();
                // A scripted failure wins over a stop request and writes nothing.
                if (failure) return *failure;
                if (honoursStop && stop.stop_requested()) {
                    // A stopped writer that honours stops leaves a short partial file before
                    // reporting the cancellation, so a test can check it is removed.
                    std::ofstream(output) << "wall";
                    return EngineError(Cancelled {});
                }
                // Otherwise the file is written and the run succeeds, even if a stop was asked.
                std::ofstream(output) << "wallpaper";
                return {};
            },
            .probeSecondsPerTile = {},
        };
    }

    void waitAtGate()
    {
        std::unique_lock lock(mutex);
        // Blocks the calling worker until openGate; the gate never closes again for this writer.
        gateChanged.wait(lock, [this] { return gateOpen; });
    }

    // The loader may outlive its run; the test waits for it before the writer goes away.
    void waitForLoadsToEnd()
    {
        std::unique_lock lock(mutex);
        loadEnded.wait(lock, [this] { return upscalerLoadsEnded == upscalerLoads; });
    }

    void openGate()
    {
        std::lock_guard lock(mutex);
        // Set under the lock and signalled while holding it, so a worker cannot test the flag and
        // then miss the wake-up.
        gateOpen = true;
        gateChanged.notify_all();
    }

    // Shared with every load the writer starts: a load the export left behind still unlocks the
    // mutex after the test has seen it end and dropped the writer.
    struct Sync {
        std::mutex mutex;
        std::condition_variable gateChanged;
        std::condition_variable loadEnded;
    };
    std::shared_ptr<Sync> sync = std::make_shared<Sync>();
    // These references bind to the Sync object, so they must stay declared after sync, which is
    // constructed first.
    std::mutex& mutex = sync->mutex;
    std::condition_variable& gateChanged = sync->gateChanged;
    std::condition_variable& loadEnded = sync->loadEnded;
    bool gateOpen = false;
    int calls = 0;
    int upscalerLoads = 0;
    int upscalerLoadsEnded = 0;
    bool sawConfig = false;
    bool sawThumbnails = false;
    // Loads fail with this text unless a test clears it, which is what the missing-upscaler test
    // relies on.
    std::string upscalerError = "The upscaling model realesrgan512.onnx was not found.";
};

class ExportControllerTest : public tl::testing::UiStateTest {
protected:
    ExportControllerTest()
    {
        // Three frames: two key images and, between them, a tween of the first; the tween is frame
        // 1, which the first test expects not to be a key frame.
        auto first = keyImage("a.png", 9);
        // Only the first image has a thumbnail, so the writer seeing none means the controller
        // dropped it.
        first.thumbnail = std::make_shared<const Image>(cv::Mat(2, 2, CV_8UC4, cv::Scalar(1, 2, 3, 255)));
        state.addImage(first);
        auto tween = tweenOf(first, "a_tween_1.png");
        tween.timeOfDay = 10;
        state.addImage(tween);
        state.addImage(keyImage("b.png", 12));
    }

    static HeicExportOptions withoutUpscaling()
    {
        // Only upscaling is turned off; resizing stays on, so a preprocessing config still reaches
        // the writer.
        HeicExportOptions options;
        options.upscaleEnabled = false;
        return options;
    }

    void waitForEnd()
    {
        // Joins the export's workers, then runs the event loop so the end state they posted
        // reaches ui.
        controller.waitForWorkers();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::vector<std::filesystem::path> filesInFolder() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            files.push_back(entry.path());
        return files;
    }

    tl::testing::TemporaryFolder folder;
    // Declared after folder, whose path it uses, and writer is declared before controller, which
    // takes its services at construction.
    std::filesystem::path output = folder.path() / "day.heic";
    ScriptedWriter writer;
    ExportController controller { state, ui, writer.services() };
    std::vector<std::string> logged;
    LogCapture capture { [this](const std::string& line) { logged.push_back(line); } };
};

TEST_F(ExportControllerTest, ASuccessfulRunWritesTheFileAndMarksEveryFrame)
{
    writer.messages = { "Starting generation...", "Encoded image 1/3" };
    controller.runExport(output, withoutUpscaling());
    // Right after runExport, before any event is processed, the run already shows as exporting
    // with one entry per image.
    EXPECT_TRUE(ui.isExportingHeic.get());
    EXPECT_EQ(ui.exportMessage.get(), "Preparing export...");
    ASSERT_EQ(ui.exportFrames.get().size(), 3u);
    EXPECT_FALSE(ui.exportFrames.get()[1].isKeyFrame);
    waitForEnd();

    EXPECT_FALSE(ui.isExportingHeic.get());
    EXPECT_EQ(ui.exportMessage.get(), "Export complete!");
    EXPECT_DOUBLE_EQ(ui.exportProgress.get(), 1.0); // the last report was 2 of 2
    for (const auto& frame : ui.exportFrames.get())
        EXPECT_EQ(frame.status, ExportFrameStatus::complete);
    EXPECT_EQ(filesInFolder(), (std::vector { output }));
    EXPECT_EQ(ui.exportedFile.get(), output) << "the sheet names the file written";
    EXPECT_TRUE(writer.sawConfig) << "resizing to 8K is a preprocessing stage";
    EXPECT_FALSE(writer.sawThumbnails) << "the work gets no pictures";
    // With upscaling off, no upscaler load is started.
    EXPECT_EQ(writer.upscalerLoads, 0);
    EXPECT_EQ(logged.front(), "=== EXPORT STARTED ===");
    EXPECT_EQ(logged[1], "Mode: time");
    EXPECT_EQ(logged[3], "  [0] a.png - sourcePath: nil");
    EXPECT_EQ(logged.back(), "=== EXPORT SUCCEEDED ===");
}

TEST_F(ExportControllerTest, EndTextsDependOnKeptFramesAndFailures)
{
    auto keep = withoutUpscaling();
    keep.keepPreprocessedFrames = true;
    controller.runExport(output, keep);
    waitForEnd();
    EXPECT_EQ(ui.exportMessage.get(), "Export complete! Preprocessed frames kept for reuse.");

    // With resizing off the writer gets no preprocessing config, so the kept-frames note
    // disappears.
    keep.resizeEnabled = false; // nothing to preprocess, so nothing is kept
    controller.runExport(output, keep);
    waitForEnd();
    EXPECT_EQ(ui.exportMessage.get(), "Export complete!");
    EXPECT_FALSE(writer.sawConfig);

    // The fixed line, with the error's own description under it, as in the log.
    writer.failure = EngineError(UpscaleError::imageLoad("/photos/b.png"));
    // The earlier runs' file is removed so that an empty folder afterwards shows the failed run
    // left nothing.
    std::filesystem::remove(output);
    controller.runExport(output, keep);
    waitForEnd();
    EXPECT_EQ(ui.exportMessage.get(), "Export failed. Please try again.\nFailed to load input image: /photos/b.png");
    EXPECT_FALSE(ui.exportedFile.get());
    EXPECT_FALSE(ui.isExportingHeic.get());
    EXPECT_TRUE(filesInFolder().empty());
    EXPECT_EQ(logged[logged.size() - 2], "=== EXPORT FAILED ===");
    EXPECT_EQ(logged.back(), "Error: Failed to load input image: /photos/b.png");
}

TEST_F(ExportControllerTest, AnUpscaledRunRemembersWhatATileTookForTheNextEstimate)
{
    // An empty error makes the loader succeed with NoUpscaler.
    writer.upscalerError.clear();
    controller.runExport(output, withoutUpscaling());
    waitForEnd();
    EXPECT_FALSE(ui.upscaleSecondsPerTile.get()) << "nothing was upscaled";

    // Default options have upscaling on.
    controller.runExport(output, HeicExportOptions {});
    waitForEnd();
    EXPECT_EQ(ui.exportMessage.get(), "Export complete!");
    EXPECT_EQ(ui.upscaleSecondsPerTile.get(), 6.5);
    EXPECT_EQ(defaults.real(AppUIState::upscaleSecondsPerTileKey), 6.5);
    // A fresh AppUIState built on the same defaults reads the stored estimate back.
    EXPECT_EQ(AppUIState(defaults).upscaleSecondsPerTile.get(), 6.5) << "read back at the next start";
}

TEST_F(ExportControllerTest, AMissingUpscalerFailsPlainlyBeforeWriting)
{
    // The default upscalerError makes the load fail, so the writer is never called.
    controller.runExport(output, HeicExportOptions {});
    waitForEnd();
    EXPECT_EQ(ui.exportMessage.get(), "Export failed: " + writer.upscalerError);
    EXPECT_FALSE(ui.isExportingHeic.get());
    EXPECT_EQ(writer.calls, 0);
    // The log ends at the output line with no end banner, because the run stopped before the
    // writer began.
    EXPECT_EQ(logged.back(), "Output: " + output.string());
}

// One limit for the sheet and the run: a canvas beyond it is no valid custom size, and a plan that
// would take a frame beyond it (its canvas or an upscaling pass) is refused before the writer starts.
TEST_F(ExportControllerTest, TheCanvasLimitRefusesSizesTheExportCouldNotReadBack)
{
    const auto custom = [](std::string width, std::string height) {
        HeicExportOptions options;
        options.canvasPreset = HeicCanvasPreset::custom;
        options.customWidth = std::move(width);
        options.customHeight = std::move(height);
        return options;
    };
    // Exactly 16384 on each side is accepted.
    EXPECT_EQ(custom("16384", "16384").customCanvasSize(), (PixelSize { 16384, 16384 }));
    for (const auto& [width, height] :
        { std::pair { "16385", "16384" }, { "30000", "30000" }, { "32769", "8" }, { "32768", "8192" } }) {
        EXPECT_FALSE(custom(width, height).customCanvasSize()) << width << "x" << height;
        EXPECT_EQ(custom(width, height).customSizeError(), "Enter a valid custom canvas size.");
    }

    writer.upscalerError.clear(); // an upscaler that works by four
    HeicExportOptions matchSource;
    matchSource.canvasPreset = HeicCanvasPreset::matchSource;
    HeicExportOptions eightK; // 7680 x 4320 with upscaling on, as the sheet starts
    auto bigCustom = custom("16384", "16384");
    bigCustom.upscaleEnabled = false;
    struct Row {
        int side;
        HeicExportOptions options;
        std::optional<std::string> refusal; // what the end text says, none when the writer runs
    };
    // Rows against the 16384 limit: 4000 × 4 = 16000 fits, 4200 × 4 = 16800 does not. The 8K
    // canvas takes two 4x passes: 1056 × 16 = 16896 is over, 1024 × 16 = 16384 just fits. A 16384
    // custom canvas with upscaling off fits at any source size.
    const std::vector<Row> rows {
        { 4000, matchSource, std::nullopt }, // upscaled 4x to 16000 x 16000
        { 4200, matchSource, "frame.png would be upscaled to 16800 × 16800 pixels" },
        { 1056, eightK, "frame.png would be upscaled to 16896 × 16896 pixels" }, // 4x twice for the canvas
        { 1024, eightK, std::nullopt },
        { 640, bigCustom, std::nullopt },
    };
    for (const auto& row : rows) {
        const auto file = folder.path() / "frame.png";
        // Each row writes a square grey source of its side, and after the run deletes it and the
        // output so the next row starts clean.
        ASSERT_TRUE(cv::imwrite(file.string(), cv::Mat(row.side, row.side, CV_8UC1, cv::Scalar(90))));
        auto image = keyImage("frame.png", 9);
        image.sourcePath = file.string();
        state.setImages({ image }, WallpaperMode::time, false);
        const int callsBefore = writer.calls;
        controller.runExport(output, row.options);
        waitForEnd();
        std::filesystem::remove(file);
        std::filesystem::remove(output);
        const std::string message = ui.exportMessage.get();
        if (!row.refusal) {
            EXPECT_EQ(writer.calls, callsBefore + 1) << row.side;
            EXPECT_EQ(message, "Export complete!") << row.side;
            continue;
        }
        EXPECT_EQ(writer.calls, callsBefore) << "refused before any frame is prepared";
        EXPECT_TRUE(message.starts_with("Export failed: " + *row.refusal)) << message;
        // Every refusal names the limit itself.
        EXPECT_NE(message.find("(16384 × 16384 pixels)"), std::string::npos) << message;
        EXPECT_EQ(logged[logged.size() - 2], "=== EXPORT FAILED ===");
    }
}

// A wallpaper that cannot fit on the chosen disk is refused with the figures before the upscaler
// loads or any frame is prepared.
TEST_F(ExportControllerTest, AWallpaperTooLargeForTheDiskIsRefusedAtOnce)
{
    writer.upscalerError.clear();
    HeicExportOptions options;
    options.canvasPreset = HeicCanvasPreset::custom;
    options.customWidth = options.customHeight = "16384";
    // The upscaler is made to work, so a zero load count shows the refusal came first.
    state.setImages(std::vector<WallpaperImage>(20000, keyImage("frame.png", 9)), WallpaperMode::time, false);
    // The guard assumes one byte per pixel: 20000 × 268,435,456 = 5,368,709,120,000 bytes, so only
    // a disk with less room than that runs the test.
    if (std::filesystem::space(folder.path()).available > 20000ull * 16384 * 16384)
        GTEST_SKIP() << "this disk has room for a wallpaper of 20000 frames of 16384 × 16384 pixels";
    controller.runExport(output, options);
    waitForEnd();
    const std::string message = ui.exportMessage.get();
    const std::string advice = "Export failed. Free some space or choose another disk.\nThe wallpaper needs about ";
    EXPECT_TRUE(message.starts_with(advice)) << message;
    EXPECT_NE(message.find(", and the disk of " + folder.path().string() + " has "), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(" free.")) << message;
    EXPECT_EQ(writer.upscalerLoads, 0);
    EXPECT_EQ(writer.calls, 0);
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(ExportControllerTest, ACancelledRunLeavesNoFileAndNeverTouchesANewerRun)
{
    // The first run holds at the gate after reporting its one message.
    writer.waitForGate = true;
    writer.messages = { "Encoded image 1/3" };
    controller.runExport(output, withoutUpscaling());
    ASSERT_TRUE(processEventsUntil([&] { return ui.exportMessage.get() == "Encoded image 1/3"; }));
    ui.cancelExport();
    // The cancelled text is set within the call, while the writer is still held.
    EXPECT_EQ(ui.exportMessage.get(), "Export cancelled");

    // A second run starts while the first is still writing; the first then finishes anyway.
    {
        // Under the writer's lock, because the held first run may still be inside the writer; only
        // the second run sees the new script and no gate.
        std::lock_guard lock(writer.mutex);
        writer.messages = {};
        writer.waitForGate = false;
    }
    controller.runExport(folder.path() / "second.heic", withoutUpscaling());
    EXPECT_EQ(ui.exportMessage.get(), "Preparing export...");
    // Releases the first run's writer, which then writes to output and succeeds; the test expects
    // that file gone and the second run's end text shown.
    writer.openGate();
    waitForEnd();

    EXPECT_EQ(ui.exportMessage.get(), "Export complete!");
    EXPECT_FALSE(std::filesystem::exists(output)) << "the cancelled run wrote nothing";
    EXPECT_EQ(filesInFolder(), (std::vector { folder.path() / "second.heic" }));
}

TEST_F(ExportControllerTest, AStaleRunThatFinishesLeavesNoPartialFile)
{
    writer.waitForGate = true;
    // Both runs read waitForGate as true, so both writers are held until openGate.
    controller.runExport(output, withoutUpscaling());
    // A newer run replaces the first without a cancel while the first is still writing.
    controller.runExport(folder.path() / "second.heic", withoutUpscaling());
    writer.openGate();
    waitForEnd();
    // Both writers ran and wrote their files, yet only the newer run's file remains.
    EXPECT_EQ(writer.calls, 2);
    EXPECT_EQ(ui.exportMessage.get(), "Export complete!");
    EXPECT_EQ(filesInFolder(), (std::vector { folder.path() / "second.heic" }));

    // A run whose end never reaches the window, which closed first, leaves nothing either.
    auto closing = std::make_unique<ExportController>(state, ui, writer.services());
    closing->runExport(folder.path() / "third.heic", withoutUpscaling());
    closing->waitForWorkers();
    // The controller is destroyed before the event loop runs, so the run's posted end is never
    // delivered to the window.
    closing.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(filesInFolder(), (std::vector { folder.path() / "second.heic" }));
}

TEST_F(ExportControllerTest, EveryNameTheFolderTakesCanBeExportedTo)
{
    for (const std::size_t stemBytes : { std::size_t(200), std::size_t(230), std::size_t(250) }) {
        // The longest stem gives 250 + 5 = 255 bytes, the usual limit for one name on common Linux
        // file systems.
        const auto longest = folder.path() / (std::string(stemBytes, 'w') + ".heic");
        controller.runExport(longest, withoutUpscaling());
        waitForEnd();
        EXPECT_EQ(ui.exportMessage.get(), "Export complete!") << stemBytes;
        EXPECT_TRUE(std::filesystem::exists(longest)) << stemBytes;
        std::filesystem::remove(longest);
    }
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(ExportControllerTest, ACancelWhileTheWriterRunsEndsAsCancelledNotFailed)
{
    writer.waitForGate = true;
    // This writer, once released after a stop, leaves a partial file and reports Cancelled instead
    // of succeeding.
    writer.honoursStop = true;
    writer.messages = { "Preprocessed frame 1/2" };
    controller.runExport(output, withoutUpscaling());
    ASSERT_TRUE(processEventsUntil([&] { return ui.exportMessage.get() == "Preprocessed frame 1/2"; }));
    // Cancelled after the first progress line arrives, so the writer is known to be running and
    // held.
    ui.cancelExport();
    writer.openGate();
    waitForEnd();
    EXPECT_EQ(ui.exportMessage.get(), "Export cancelled");
    EXPECT_FALSE(ui.isExportingHeic.get());
    EXPECT_EQ(logged.back(), "=== EXPORT CANCELLED ===");
    EXPECT_TRUE(filesInFolder().empty()) << "the half-written file is gone";
}

TEST_F(ExportControllerTest, CancellingLeavesTheCancelledState)
{
    writer.waitForGate = true;
    writer.messages = { "Preprocessed frame 1/3" };
    controller.runExport(output, withoutUpscaling());
    // Cancelled at once, without waiting for any progress report.
    ui.cancelExport();
    writer.openGate();
    waitForEnd();
    EXPECT_EQ(ui.exportMessage.get(), "Export cancelled");
    EXPECT_FALSE(ui.isExportingHeic.get());
    // A cancelled run also clears the frame strip.
    EXPECT_TRUE(ui.exportFrames.get().empty());
    EXPECT_TRUE(filesInFolder().empty());
}

TEST_F(ExportControllerTest, CancellingWhileTheUpscalerLoadsEndsTheRunAtOnceWithoutWaitingForTheLoad)
{
    writer.upscalerError.clear();
    writer.waitForGate = true;
    controller.runExport(output, HeicExportOptions {});
    ASSERT_TRUE(processEventsUntil([&] { return ui.exportMessage.get() == "Preparing the upscaler..."; }));
    // The loader is started after that message; once it has begun, waitForLoadsToEnd covers it.
    ASSERT_TRUE(processEventsUntil([&] {
        const std::lock_guard lock(writer.mutex);
        return writer.upscalerLoads == 1;
    }));
    ui.cancelExport();
    // The load is still held at the gate: the worker must end without it.
    waitForEnd();
    writer.openGate();
    // The held load is released and awaited before the writer is destroyed.
    writer.waitForLoadsToEnd();
    EXPECT_EQ(writer.calls, 0);
    EXPECT_EQ(ui.exportMessage.get(), "Export cancelled");
    EXPECT_FALSE(ui.isExportingHeic.get());
    EXPECT_EQ(logged.back(), "Output: " + output.string()) << "no end line";
}

TEST(ExportUpscaler, AMissingModelIsNamedWithWhereItIsExpected)
{
    // The first path's bin/.. is folded away in the text, giving /opt/tl/share/...; the second is
    // kept as given.
    const auto text = missingUpscaleModelText({ "/opt/tl/bin/../share/tidelumine/models/realesrgan512.onnx",
        "/build/share/tidelumine/models/realesrgan512.onnx" });
    EXPECT_EQ(text,
        "the upscaling model realesrgan512.onnx is not installed; it is expected at "
        "/opt/tl/share/tidelumine/models/realesrgan512.onnx or /build/share/tidelumine/models/realesrgan512.onnx. "
        "Switch off AI upscaling to export without it.");
}

TEST(ExportFileName, TheProjectNameBecomesTheProposedFileName)
{
    // With no project path the default name is proposed.
    EXPECT_EQ(proposedExportFileName(std::nullopt), "dynamic-wallpaper.heic");
    EXPECT_EQ(proposedExportFileName(std::filesystem::path("/p/Beach Day.vorrind")), "Beach Day.heic");
    // A trailing separator still yields the project's stem.
    EXPECT_EQ(proposedExportFileName(std::filesystem::path("/p/Beach.vorrind/")), "Beach.heic");
    // A root path has no stem, so the default is proposed.
    EXPECT_EQ(proposedExportFileName(std::filesystem::path("/")), "dynamic-wallpaper.heic");
}

} // namespace
} // namespace tl::ui
