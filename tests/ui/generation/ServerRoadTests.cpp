/*
 * Tests the create sheet's server generation path. The CreateSheetTest fixture provides a fake
 * server whose hooks (imageFor, proxyDelay, proxyResponder, holdProxy, promptsStatus) shape each
 * reply. Each test configures the sheet, starts it, and lets finishRun pump events until the run
 * ends. It then checks the sheet's status, the published state.images, the files left in the
 * folder, the log and the undo stack. A successful run publishes keys and tweens as one "Generate
 * Timeline" step. Failures and cancellation must restore the project seeded beforehand and add no
 * step.
 */
#include "ui/generation/CreateSheetFixture.h"

#include "app/package/Thumbnail.h"
#include "app/state/TimeOfDayTable.h"
#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

namespace tl::ui {
namespace {

using testing::CreateSheetTest;

// Collects the altitudes of only the keys or only the tweens. A missing altitude becomes 999, so
// it shows up as a wrong value instead of dropping out of the comparison.
std::vector<double> altitudes(const std::vector<WallpaperImage>& images, bool tweens)
{
    std::vector<double> values;
    for (const auto& image : images)
        if (image.isTween == tweens) values.push_back(image.altitude.value_or(999));
    return values;
}

// Undo snapshots share the records' thumbnails, so a full-size frame held there would stay in
// memory once per key and tween.
TEST_F(CreateSheetTest, ServerRunHoldsOnlyPreviewSizedThumbnails)
{
    // Every request is answered with the same 1200x700 picture, PNG-encoded in memory and returned
    // as a byte string.
    server.imageFor = [](const std::string&) {
        const cv::Mat pixels(700, 1200, CV_8UC3, cv::Scalar(40, 120, 200));
        std::vector<uchar> png;
        cv::imencode(".png", pixels, png);
        return std::string(png.begin(), png.end());
    };
    auto& sheet = makeModel();
    sheet.setPrompt("lake");
    // One tween per key, so the ten table phases yield 10 keys plus 10 tweens, which is the 20
    // checked below.
    sheet.setTweenCount(1);
    sheet.startGeneration();
    ASSERT_TRUE(finishRun());

    const auto& images = state.images.get();
    ASSERT_EQ(images.size(), 20u);
    for (const auto& image : images) {
        ASSERT_TRUE(image.thumbnail) << image.fileName;
        // The longer side is checked, so the limit holds whichever way the frame is oriented.
        EXPECT_LE(std::max(image.thumbnail->width(), image.thumbnail->height()), thumbnailMaximumSide)
            << image.fileName;
    }
}

TEST_F(CreateSheetTest, ServerRunPublishesTheDayWithTweensAsOneUndoStep)
{
    // A one-image timeline exists before the run, so the final undo can show that the whole
    // generation goes back to it. endEvent closes this setup as its own step.
    state.setImages({ testing::keyImage("before.png", 9.0) }, WallpaperMode::time, false);
    endEvent();
    // The base image and the first relit phases answer last: publication still follows the table.
    server.proxyDelay = [](const std::string& prompt) {
        return prompt.find("night") != std::string::npos ? std::chrono::milliseconds(150)
                                                         : std::chrono::milliseconds(0);
    };
    auto& sheet = makeModel();
    // The surrounding spaces must be trimmed before the prompt is stored as lastMagicPrompt and
    // written to the log.
    sheet.setPrompt("  alpine lake ");
    sheet.setTweenCount(1);
    std::vector<double> progress;
    // Records the progress value on every change notification, for the bound check after the run.
    // The watch handle has to stay alive for as long as the test observes.
    const auto watch = sheet.observe([&] { progress.push_back(sheet.status().progress); });
    sheet.startGeneration();
    EXPECT_TRUE(sheet.status().isGenerating);
    // startGeneration sets this status before returning, ahead of any server reply.
    EXPECT_EQ(sheet.status().progressMessage, "Preparing...");
    ASSERT_TRUE(finishRun());

    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(sheet.status().errorMessage);
    EXPECT_EQ(sheet.status().progressMessage, "Tweening complete!");
    EXPECT_EQ(state.lastMagicPrompt.get(), "alpine lake");
    EXPECT_FALSE(state.hasOpenBatch());
    for (const double value : progress)
        EXPECT_LE(value, 1.0);

    const auto& images = state.images.get();
    ASSERT_EQ(images.size(), 20u);
    // Both lists are sorted, so this checks that the set of key altitudes matches the first ten
    // table rows whatever order the replies came in.
    auto keys = altitudes(images, false);
    std::ranges::sort(keys);
    std::vector<double> expected;
    for (std::size_t row = 0; row < 10; ++row)
        expected.push_back(kTimeOfDayTable[row].altitude);
    std::ranges::sort(expected);
    EXPECT_EQ(keys, expected);
    // Every tween follows its own key and lives in that key's folder.
    for (const auto& image : images) {
        if (!image.isTween) continue;
        const auto parent = indexOfImage(images, *image.parentId);
        ASSERT_TRUE(parent);
        const auto& key = images[*parent];
        // The tween name comes from the key name with its last four characters dropped. For
        // example, "phase_1.png" becomes "phase_1_png_tween_tween_1.png".
        EXPECT_EQ(image.fileName, key.fileName.substr(0, key.fileName.size() - 4) + "_png_tween_tween_1.png");
        // The folder holding a tween's source file is named after its key's id text.
        EXPECT_EQ(std::filesystem::path(*image.sourcePath).parent_path().filename(), key.id.text());
    }
    const auto night = std::ranges::find(images, std::string("phase_1.png"), &WallpaperImage::fileName);
    ASSERT_NE(night, images.end());
    const auto folderOfRun = std::filesystem::path(*night->sourcePath).parent_path();
    // The run's own folder sits directly under TidelumineGenerated and holds the original plus
    // every phase file, here the first and the tenth.
    EXPECT_EQ(folderOfRun.parent_path().filename(), "TidelumineGenerated");
    EXPECT_TRUE(std::filesystem::exists(folderOfRun / "original.png"));
    EXPECT_TRUE(std::filesystem::exists(folderOfRun / "phase_10.png"));
    EXPECT_EQ(statusOf(sheet.status().phaseStatus, "civil_dusk"), PhaseStatus::pending);
    EXPECT_EQ(statusOf(sheet.status().phaseStatus, "sunset"), PhaseStatus::completed);
    EXPECT_TRUE(log.contains("Starting client-side generation: 'alpine lake', model: "
                             "openrouter/google/gemini-3-pro-image-preview, hasReference: false"));

    // Closing the event turns the run's batch into one undo step. Undoing it leaves only the image
    // seeded before the run.
    endEvent();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), "Generate Timeline");
    undo->undo();
    EXPECT_EQ(timeline(), std::vector<std::string> { "before.png" });
}

TEST_F(CreateSheetTest, ServerFailureBeforePublicationPutsTheProjectBackWithoutAStep)
{
    // Snapshot of a saved project; expectProjectAsBefore compares against it once the run has
    // failed.
    const auto before = seedSavedProject();
    // Both the prompts endpoint and every proxy call answer with status 500.
    server.promptsStatus = 500;
    server.proxyResponder = [](const nlohmann::json&, httplib::Response& reply) { reply.status = 500; };
    auto& sheet = makeModel();
    sheet.setPrompt("lake");
    sheet.startGeneration();
    // The timeline is emptied as soon as the run starts, so restoring it on failure is a real step
    // the test depends on.
    EXPECT_TRUE(state.images.get().empty()) << "cleared while the run works";
    ASSERT_TRUE(finishRun());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(sheet.status().errorMessage);
    EXPECT_EQ(sheet.status().progressMessage, "Failed");
    expectProjectAsBefore(before);
}

TEST_F(CreateSheetTest, ServerFramesThatDoNotDecodeFailTheRunUnpublishedAndLeaveNoFile)
{
    // The first string is plain text; the second starts like a PNG header and then breaks off.
    // Both must end in the same decode error.
    for (const std::string& bytes : { std::string("not a picture"), std::string("\x89PNG\r\n\x1a\n broken") }) {
        SCOPED_TRACE(bytes);
        server.imageFor = [bytes](const std::string&) { return bytes; };
        auto& sheet = makeModel();
        sheet.setPrompt("lake");
        sheet.startGeneration();
        ASSERT_TRUE(finishRun());
        EXPECT_EQ(sheet.status().errorMessage, "Failed to decode image data");
        EXPECT_TRUE(state.images.get().empty());
        EXPECT_FALSE(state.hasOpenBatch());
        // Directories may remain, but no regular file may be left anywhere under the test folder.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path()))
            EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " stayed behind";
    }
}

TEST_F(CreateSheetTest, CancelIsCancelledNeverAFailureAndPutsTheProjectBack)
{
    const auto before = seedSavedProject();
    // Every proxy request is held open, so the cancel below lands while the run is still waiting.
    server.holdProxy = [](const std::string&) { return true; };
    auto& sheet = makeModel();
    sheet.setPrompt("lake");
    sheet.startGeneration();
    // Waits until at least one proxy call has reached the server, so the run is truly in flight.
    ASSERT_TRUE(testing::processEventsUntil([&] { return !server.proxyCalls().empty(); }));
    sheet.cancelOrClose();
    // Cancelling is not immediate: the sheet reports "Cancelling..." and is still generating until
    // the run winds down.
    EXPECT_EQ(sheet.status().progressMessage, "Cancelling...");
    EXPECT_TRUE(sheet.status().isGenerating);
    EXPECT_EQ(closed, 0);
    ASSERT_TRUE(finishRun());
    EXPECT_EQ(sheet.status().progressMessage, "Cancelled");
    EXPECT_FALSE(sheet.status().errorMessage);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(log.contains("Generation cancelled by user"));
    expectProjectAsBefore(before);
}

TEST_F(CreateSheetTest, ClosingTheSheetMidRunStopsItAndClosesItsBatch)
{
    server.holdProxy = [](const std::string&) { return true; };
    auto& sheet = makeModel();
    sheet.setPrompt("lake");
    sheet.startGeneration();
    ASSERT_TRUE(state.hasOpenBatch());
    ASSERT_TRUE(testing::processEventsUntil([&] { return !server.proxyCalls().empty(); }));
    // Destroying the model stops the run and closes its batch before reset returns, as the next
    // check requires.
    model.reset();
    EXPECT_FALSE(state.hasOpenBatch());
    endEvent();
    // The next change is a step of its own.
    state.addImage(testing::keyImage("after.png"));
    endEvent();
    EXPECT_NE(undo->undoActionName(), "Generate Timeline");
}

TEST_F(CreateSheetTest, UnusableStartingImageFailsBeforeAnythingIsSent)
{
    auto& sheet = makeModel();
    // The dropped bytes are not an image. The run must fail before any token request or proxy call
    // goes out.
    sheet.acceptDroppedImage("not a picture", std::nullopt);
    sheet.startGeneration();
    ASSERT_TRUE(finishRun());
    EXPECT_EQ(sheet.status().errorMessage, "Failed to load starting image.");
    EXPECT_EQ(server.tokenRequests(), 0);
    EXPECT_TRUE(server.proxyCalls().empty());
}

TEST_F(CreateSheetTest, ServerRunWithoutTweensClosesRightAfterPublication)
{
    auto& sheet = makeModel();
    sheet.acceptDroppedImage(testing::pngFor("start"), std::nullopt);
    // With no tweens the run ends after the ten keys with "Complete!". The empty prompt is logged
    // as '' and hasReference is true because of the dropped image.
    sheet.setTweenCount(0);
    sheet.startGeneration();
    ASSERT_TRUE(finishRun());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sheet.status().progressMessage, "Complete!");
    EXPECT_EQ(state.images.get().size(), 10u);
    EXPECT_TRUE(log.contains("Starting client-side generation: '', model: "
                             "openrouter/google/gemini-3-pro-image-preview, hasReference: true"));
}

} // namespace
} // namespace tl::ui
