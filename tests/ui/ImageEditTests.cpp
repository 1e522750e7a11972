/*
 * Tests the image edit sheet and the saving of its result. ImageEditModel is built on the app
 * state, the frame to fix and an EditService whose request function is scripted here. That
 * function returns a fixed answer and records the reference bytes, current bytes and prompt it was
 * sent. regenerate() starts the work, and finish() waits for the workers and then pumps events
 * until isGenerating drops. writeEditedImage writes an answer beside the source under a stamped
 * name, and applyEditedImage then points the matching frame at that file and marks the project
 * dirty.
 */
#include "UiTestSupport.h"
#include "support/LogRecorder.h"

#include "platform/Date.h"
#include "ui/library/EditedImageSaving.h"
#include "ui/library/sheets/ImageEditModel.h"
#include "ui/library/sheets/ImageEditPrompt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>

namespace tl::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, to compare with pngBytes().
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

TEST(ImageEditPrompt, WrapsTheInstructionUntrimmedBetweenIntroductionAndRules)
{
    EXPECT_EQ(ui::imageEditPromptIntroduction.size(), 533u); // 527 characters, the bullets take 3 bytes
    EXPECT_EQ(ui::imageEditPromptRules.size(), 478u);
    // The instruction is embedded exactly as given, keeping its leading blanks and trailing
    // newline.
    const std::string prompt = ui::imageEditPrompt("  Fix it \n");
    EXPECT_TRUE(prompt.find("fix this issue:   Fix it \n\n\nRULES:") != std::string::npos);
    EXPECT_TRUE(prompt.ends_with("Generate the corrected version of IMAGE 2 now."));
}

class ImageEditTest : public AppStateTest {
protected:
    // Writes bytes to a file named after the frame and points sourcePath at it, so the model can
    // load it as a current or reference frame.
    WallpaperImage withFile(WallpaperImage image, const std::string& bytes)
    {
        const fs::path file = folder.path() / image.fileName;
        std::ofstream(file, std::ios::binary) << bytes;
        image.sourcePath = file.string();
        return image;
    }

    // Answers every request with `answer` and remembers what it was sent.
    ui::ImageEditModel::EditService scripted(GenerationResult<std::string> answer)
    {
        // The first member gives the server location. The second is the request, which ignores the
        // location and the stop token.
        return { [] { return std::string("http://127.0.0.1:9"); },
            [this, answer](const std::string&, const std::string& reference, const std::string& current,
                const std::string& prompt, std::stop_token) {
                sent = { reference, current, prompt };
                return answer;
            } };
    }

    // Waiting for the workers first ensures their results are posted. The loop then delivers them
    // until isGenerating drops, and the test fails if it never does.
    void finish(ui::ImageEditModel& model)
    {
        model.waitForWorkers();
        ASSERT_TRUE(processEventsUntil([&] { return !model.isGenerating.get(); }));
    }

    TemporaryFolder folder;
    // Reference, current and prompt, in the order the request receives them; all stay empty if no
    // request is made.
    std::array<std::string, 3> sent;
};

TEST_F(ImageEditTest, ButtonNeedsAnInstructionThatIsNotBlank)
{
    ui::ImageEditModel model(state, keyImage("a.png"), scripted(pngBytes()));
    EXPECT_EQ(model.mainButtonTitle(), "Generate Fix");
    EXPECT_FALSE(model.mainButtonEnabled());
    // Whitespace and newlines alone do not count as an instruction.
    model.editPrompt = std::string(" \n\t ");
    EXPECT_FALSE(model.mainButtonEnabled());
    model.editPrompt = std::string("Fix the camera angle");
    EXPECT_TRUE(model.mainButtonEnabled());
    // A running generation disables the button even with a valid instruction.
    model.isGenerating = true;
    EXPECT_FALSE(model.mainButtonEnabled());
}

// A build whose server address routes nowhere sends nothing and says why at once.
TEST_F(ImageEditTest, AServerAddressThatRoutesNowhereSendsNothing)
{
    auto service = scripted(pngBytes());
    // Only the server location changes; the request function still records what it is sent.
    service.serverURL = [] { return std::string("https://api.tidelumine.invalid/"); };
    state.images = std::vector { withFile(keyImage("a.png"), "reference") };
    ui::ImageEditModel model(state, state.images.get().front(), service);
    model.editPrompt = std::string("Warmer light");
    model.regenerate();
    model.waitForWorkers();
    EXPECT_FALSE(model.isGenerating.get());
    // All three entries still empty proves the request was never made.
    EXPECT_EQ(sent, (std::array<std::string, 3> {}));
    ASSERT_TRUE(model.errorMessage.get());
    EXPECT_TRUE(model.errorMessage.get()->starts_with("No image server is set")) << *model.errorMessage.get();
}

TEST_F(ImageEditTest, TheReferenceIsTheFirstKeyWithoutParentAndGoesFirst)
{
    auto child = withFile(keyImage("child.png"), "child");
    // A key with a parent is not a reference candidate, and neither is the tween, so ref.png is
    // chosen although two frames precede it.
    child.parentId = Uuid::random();
    const auto tween = withFile(tweenOf(child, "t.png"), "tween");
    const auto reference = withFile(keyImage("ref.png"), "reference");
    const auto current = withFile(keyImage("cur.png"), "current");
    state.setImages({ tween, child, reference, current }, std::nullopt, false);

    ui::ImageEditModel model(state, current, scripted(pngBytes()));
    EXPECT_EQ(model.referenceImage()->id, reference.id);
    model.editPrompt = std::string("Fix the camera angle");
    model.regenerate();
    // This message is set before regenerate returns, before any worker result arrives.
    EXPECT_EQ(model.progressMessage.get(), "Preparing to regenerate...");
    finish(model);
    EXPECT_EQ(sent[0], "reference");
    EXPECT_EQ(sent[1], "current");
    EXPECT_EQ(sent[2], ui::imageEditPrompt("Fix the camera angle"));
    EXPECT_EQ(model.generatedPreview.get(), pngBytes());
    EXPECT_EQ(model.progressMessage.get(), "Complete!");
    EXPECT_EQ(model.mainButtonTitle(), "Apply Changes");
    EXPECT_TRUE(model.showsDiscard());
    // Discarding drops the preview, so the button offers generation again.
    model.discard();
    EXPECT_EQ(model.mainButtonTitle(), "Generate Fix");
}

TEST_F(ImageEditTest, MissingFramesAndFailedRequestsShowTheirTexts)
{
    const auto current = withFile(keyImage("cur.png"), "current");
    // Only a tween is present, so no key frame can serve as reference and regenerate fails before
    // any request.
    state.setImages({ tweenOf(current, "t.png") }, std::nullopt, false);
    ui::ImageEditModel noReference(state, current, scripted(pngBytes()));
    noReference.regenerate();
    EXPECT_EQ(noReference.errorMessage.get(), "Could not load original image");
    EXPECT_FALSE(noReference.isGenerating.get());

    state.setImages({ current }, std::nullopt, false);
    // No file was written for this frame, so its current image cannot be loaded.
    ui::ImageEditModel noFile(state, keyImage("nofile.png"), scripted(pngBytes()));
    noFile.regenerate();
    EXPECT_EQ(noFile.errorMessage.get(), "Could not load current image");

    // A failed request leaves an error with a fixed prefix, no preview and progress back at 0.
    ui::ImageEditModel refused(state, current, scripted(ImageGenerationError::requestFailed("boom")));
    refused.regenerate();
    finish(refused);
    ASSERT_TRUE(refused.errorMessage.get().has_value());
    EXPECT_TRUE(refused.errorMessage.get()->starts_with("Failed to regenerate: "));
    EXPECT_FALSE(refused.generatedPreview.get().has_value());
    EXPECT_EQ(refused.progress.get(), 0.0);

    // An answer that is no picture cannot be applied.
    ui::ImageEditModel garbage(state, current, scripted(std::string("not a picture")));
    garbage.regenerate();
    finish(garbage);
    EXPECT_TRUE(garbage.errorMessage.get().has_value());
    EXPECT_FALSE(garbage.generatedPreview.get().has_value());
}

TEST_F(ImageEditTest, ClosingDuringARequestStopsItAndNothingLands)
{
    const auto current = withFile(keyImage("cur.png"), "current");
    state.setImages({ current }, std::nullopt, false);
    // Resolved by the request once it runs, so the model is destroyed only while a request is in
    // progress.
    std::promise<void> started;
    std::atomic<bool> sawStop { false };
    {
        ui::ImageEditModel model(state, current,
            { [] { return std::string("http://127.0.0.1:9"); },
                [&](const std::string&, const std::string&, const std::string&, const std::string&,
                    std::stop_token stop) {
                    started.set_value();
                    // Blocks until the model asks it to stop, so this returns only if destroying
                    // the model requests a stop.
                    while (!stop.stop_requested())
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    sawStop = true;
                    return GenerationResult<std::string>(pngBytes());
                } });
        model.regenerate();
        started.get_future().wait();
    }
    // Destroying the model waited for the request to see the stop before returning.
    EXPECT_TRUE(sawStop);
    QCoreApplication::processEvents(); // a post that slipped through would crash here
}

TEST_F(ImageEditTest, ApplyingWritesBesideTheSourceAndMarksTheProjectDirty)
{
    LogRecorder log;
    const auto image = withFile(keyImage("sunrise.png"), "old");
    state.setImages({ image }, std::nullopt, false);
    state.isDirty = false;
    const Date when = Date::sinceUnixEpoch(1796700075); // 2026-12-08T03:21:15Z
    // The edited name is "edited_", a UTC stamp with dashes in place of colons, "_", then the
    // original name.
    EXPECT_EQ(ui::editedImageFileName("sunrise.png", when), "edited_2026-12-08T03-21-15Z_sunrise.png");

    const auto edited = ui::writeEditedImage(pngBytes(), image, when);
    ASSERT_TRUE(edited);
    EXPECT_FALSE(state.isDirty.get()); // writing alone changes nothing in the project
    // Applying points the frame at the new file but keeps its original fileName, loads a
    // thumbnail, marks the project dirty and logs the update.
    ui::applyEditedImage(state, image, edited.value());
    const fs::path written = folder.path() / "edited_2026-12-08T03-21-15Z_sunrise.png";
    EXPECT_EQ(readAll(written), pngBytes());
    EXPECT_EQ(state.images.get()[0].sourcePath, written.string());
    EXPECT_EQ(state.images.get()[0].fileName, "sunrise.png");
    EXPECT_TRUE(state.images.get()[0].thumbnail);
    EXPECT_TRUE(state.isDirty.get());
    EXPECT_TRUE(log.contains("Updated image in timeline: sunrise.png"));
}

// The stamp takes 28 bytes, so these names alone fit but not once edited: the name is cut
// after whole characters of the frame's name, keeping its ending, to 255 bytes at most.
TEST_F(ImageEditTest, AnEditOfAFrameWithALongNameIsSavedUnderAShortenedName)
{
    const Date when = Date::sinceUnixEpoch(1796700075);
    // 28 bytes, leaving 227 of the 255 for the frame's name.
    const std::string stamp = "edited_2026-12-08T03-21-15Z_";
    const auto repeat = [](const std::string& text, int times) {
        std::string repeated;
        for (int i = 0; i < times; ++i)
            repeated += text;
        return repeated;
    };
    struct Row {
        std::string name;
        std::string edited;
    };
    // Worked sizes: 251 x's plus ".png" is 255 bytes, and with the stamp only 223 x's fit (28 +
    // 223 + 4). 113 é's at 2 bytes cut to 110 (28 + 2 + 220 + 4 = 254), since 111 would need 256.
    // 62 four-byte characters cut to 55 (28 + 220 + 4 = 252).
    const std::vector<Row> rows {
        { repeat("x", 251) + ".png", stamp + repeat("x", 223) + ".png" },
        // A cut by bytes alone would split the 111th "é" in two.
        { "ab" + repeat("\u00E9", 113) + ".png", stamp + "ab" + repeat("\u00E9", 110) + ".png" },
        { repeat("\U0001F305", 62) + ".png", stamp + repeat("\U0001F305", 55) + ".png" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name.size());
        const auto image = withFile(keyImage(row.name), "old");
        state.setImages({ image }, std::nullopt, false);
        const auto edited = ui::writeEditedImage(pngBytes(), image, when);
        ASSERT_TRUE(edited) << edited.error();
        EXPECT_EQ(edited.value().file, folder.path() / row.edited);
        EXPECT_EQ(readAll(folder.path() / row.edited), pngBytes());
        ui::applyEditedImage(state, image, edited.value());
        EXPECT_EQ(state.images.get()[0].sourcePath, (folder.path() / row.edited).string());
        // The frame keeps its full original name; only the file on disk is shortened.
        EXPECT_EQ(state.images.get()[0].fileName, row.name);
    }
}

TEST_F(ImageEditTest, AFailedWriteIsReportedAndChangesNothing)
{
    LogRecorder log;
    auto image = keyImage("sunrise.png");
    // The folder of the source is a file, so nothing can be written there.
    std::ofstream(folder.path() / "blocker") << "x";
    // The parent of this path is a file, so creating the edited file beside it fails.
    image.sourcePath = (folder.path() / "blocker" / "sunrise.png").string();
    state.setImages({ image }, std::nullopt, false);
    state.isDirty = false;
    // Called without a date, as the sheet would.
    const auto failure = ui::writeEditedImage(pngBytes(), image);
    ASSERT_FALSE(failure);
    EXPECT_TRUE(failure.error().starts_with("Failed to save edited image: "));
    EXPECT_TRUE(log.anyStartsWith("Failed to save edited image: "));

    // A frame without a source path has no folder to write into, so the write fails and logs why.
    EXPECT_FALSE(ui::writeEditedImage(pngBytes(), keyImage("nopath.png")));
    EXPECT_TRUE(log.contains("No source path for image"));
}

TEST_F(ImageEditTest, AnEditLandsOnlyOnAFrameThatIsStillThereWithAPicture)
{
    const auto image = withFile(keyImage("sunrise.png"), "old");
    state.setImages({ image }, std::nullopt, false);
    state.isDirty = false;
    // Undecodable bytes are still written, so this succeeds, but no thumbnail is made.
    const auto undecodable = ui::writeEditedImage("not a picture", image);
    ASSERT_TRUE(undecodable);
    EXPECT_FALSE(undecodable.value().thumbnail);
    // Without a thumbnail, applying leaves the frame on its old source.
    ui::applyEditedImage(state, image, undecodable.value());
    EXPECT_EQ(state.images.get()[0].sourcePath, image.sourcePath);

    const auto edited = ui::writeEditedImage(pngBytes(), image);
    ASSERT_TRUE(edited);
    // The frame has been removed, so applying finds nothing to change and leaves the project
    // clean.
    state.setImages({}, std::nullopt, false);
    state.isDirty = false;
    ui::applyEditedImage(state, image, edited.value());
    EXPECT_TRUE(state.images.get().empty());
    EXPECT_FALSE(state.isDirty.get());
}

} // namespace
} // namespace tl::testing
