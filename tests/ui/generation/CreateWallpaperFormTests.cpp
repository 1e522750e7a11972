/*
 * Tests the create-wallpaper sheet's form: the tables for aspect ratios, smoothness presets and
 * mood text, remembered values restored on a new model, how smoothness and tween count affect each
 * other, choosing, dropping and clearing a starting image, when Create is enabled, and what
 * happens when there is no server address. makeModel from CreateSheetTest builds each model over
 * the fixture's shared state, so a value stored in state before makeModel is what the new model
 * restores.
 */
#include "ui/generation/CreateSheetFixture.h"

#include "support/TestImageFiles.h"

#include <gtest/gtest.h>

namespace tl::ui {
namespace {

using namespace create_sheet;
using testing::CreateSheetTest;

TEST(CreateWallpaperTables, SizesAspectRatiosAndPresets)
{
    EXPECT_EQ(aspectRatioFor("1024x640"), "16:10");
    EXPECT_EQ(aspectRatioFor("1536x1024"), "3:2");
    // 800x600 is not a listed size, and the result is 16:9.
    EXPECT_EQ(aspectRatioFor("800x600"), "16:9");
    EXPECT_EQ(presetForTweenCount(2), SmoothnessPreset::subtle);
    EXPECT_EQ(presetForTweenCount(6), SmoothnessPreset::cinematic);
    EXPECT_EQ(presetForTweenCount(5), SmoothnessPreset::natural);
    // A prompt of only whitespace gives just the mood; otherwise trailing whitespace is trimmed
    // and the mood is joined with ", ".
    EXPECT_EQ(appendedMood(" \n\t", "Warm golden glow"), "Warm golden glow");
    EXPECT_EQ(appendedMood("lake  \n", "Warm golden glow"), "lake, Warm golden glow");
}

TEST_F(CreateSheetTest, RestoresRememberedSettingsWithinTheStepperRange)
{
    auto& fresh = makeModel();
    EXPECT_EQ(fresh.form().prompt, "");
    // A fresh model has an empty prompt, size 1024x576, 3 tweens and the natural preset.
    EXPECT_EQ(fresh.form().size, "1024x576");
    EXPECT_EQ(fresh.form().tweenCount, 3);
    EXPECT_EQ(fresh.form().smoothness, SmoothnessPreset::natural);

    // The remembered count sets both the count and the preset of the next model: 6 gives
    // cinematic, and 5 gives natural with a count of 5.
    state.lastMagicTweenCount = 6;
    EXPECT_EQ(makeModel().form().smoothness, SmoothnessPreset::cinematic);
    state.lastMagicTweenCount = 5;
    EXPECT_EQ(makeModel().form().smoothness, SmoothnessPreset::natural);
    // model is the most recently made model.
    EXPECT_EQ(model->form().tweenCount, 5);
    // A project file may carry a count the stepper cannot show.
    state.lastMagicTweenCount = 40;
    // Remembered counts are clamped to the stepper's 0 to 12: 40 becomes 12 and -3 becomes 0.
    EXPECT_EQ(makeModel().form().tweenCount, 12);
    state.lastMagicTweenCount = -3;
    EXPECT_EQ(makeModel().form().tweenCount, 0);
}

TEST_F(CreateSheetTest, SmoothnessDrivesTheCountButNotTheOtherWay)
{
    auto& sheet = makeModel();
    sheet.setTweenCount(9);
    // Choosing subtle sets the count to 2 even after 9; setting 7 afterwards leaves the preset at
    // subtle.
    sheet.setSmoothness(SmoothnessPreset::subtle);
    EXPECT_EQ(sheet.form().tweenCount, 2);
    sheet.setTweenCount(7);
    EXPECT_EQ(sheet.form().smoothness, SmoothnessPreset::subtle);
    sheet.setTweenCount(13);
    // setTweenCount clamps as well: 13 becomes 12 and -1 becomes 0.
    EXPECT_EQ(sheet.form().tweenCount, 12);
    sheet.setTweenCount(-1);
    EXPECT_EQ(sheet.form().tweenCount, 0);
}

TEST_F(CreateSheetTest, RememberedFileNameIsNoStartingImage)
{
    // Only a file name is remembered, not the bytes, so the form holds a URL but no data, Create
    // stays off and the preview is empty.
    state.lastMagicStartingImageFileName = std::string("beach.png");
    auto& sheet = makeModel();
    ASSERT_TRUE(sheet.form().startingImageURL);
    EXPECT_EQ(*sheet.form().startingImageURL, "beach.png");
    EXPECT_FALSE(sheet.form().startingImageData);
    EXPECT_FALSE(sheet.canGenerate());
    EXPECT_TRUE(sheet.previewImage().isNull());
}

TEST_F(CreateSheetTest, StartingImageChoiceDropAndClear)
{
    auto& sheet = makeModel();
    // A missing file gives the load error and stores no data; dismissError clears the error before
    // the next step.
    chosenFile = folder.path() / "missing.png";
    sheet.chooseStartingImage();
    EXPECT_EQ(sheet.status().errorMessage, "Failed to load starting image.");
    EXPECT_FALSE(sheet.form().startingImageData);
    sheet.dismissError();

    chosenFile = folder.path() / "start.png";
    test::writeBytes(*chosenFile, testing::pngFor("start"));
    sheet.chooseStartingImage();
    EXPECT_EQ(sheet.form().startingImageData, testing::pngFor("start"));
    EXPECT_EQ(state.lastMagicStartingImageFileName.get(), "start.png");
    EXPECT_FALSE(sheet.previewImage().isNull());

    // Dropped data has no file name, so the remembered name stays "start.png" while the URL is
    // cleared.
    sheet.acceptDroppedImage("bytes", std::nullopt);
    EXPECT_EQ(state.lastMagicStartingImageFileName.get(), "start.png");
    EXPECT_FALSE(sheet.form().startingImageURL);
    // Undecodable data is kept but shows the placeholder.
    EXPECT_TRUE(sheet.previewImage().isNull());

    sheet.clearStartingImage();
    EXPECT_FALSE(sheet.form().startingImageData);
    EXPECT_TRUE(sheet.previewImage().isNull());
    // Clearing also sets the remembered name to empty.
    EXPECT_EQ(state.lastMagicStartingImageFileName.get(), "");
}

TEST_F(CreateSheetTest, CreateIsEnabledByPromptOrImageAndAKeyOutsideTheServer)
{
    auto& sheet = makeModel();
    // A prompt of only whitespace does not count, but a dropped image alone enables Create.
    sheet.setPrompt("  \n ");
    EXPECT_FALSE(sheet.canGenerate());
    sheet.acceptDroppedImage(testing::pngFor("x"), std::nullopt);
    EXPECT_TRUE(sheet.canGenerate());
    // The mode only changes the form; the chosen image still counts.
    sheet.setMode(GenerationMode::generate);
    EXPECT_TRUE(sheet.canGenerate());
    // With the default model no provider is asked whether it is configured.
    EXPECT_EQ(provider.configuredQuestions.load(), 0);

    // A direct provider model needs a configured key: without one, Create is off and the warning
    // shows.
    provider.configured = false;
    auto& direct = makeModel("openai/gpt-image-1");
    direct.setPrompt("lake");
    EXPECT_FALSE(direct.canGenerate());
    EXPECT_TRUE(direct.showsMissingKeyWarning());
    provider.configured = true;
    EXPECT_TRUE(direct.canGenerate());
    // A blank model name never allows Create.
    EXPECT_FALSE(makeModel("   ").canGenerate());
}

// The build's default server address routes nowhere: nothing is sent, the sheet says so and how to
// use a key, and a key's own service is what a new sheet runs then.
TEST_F(CreateSheetTest, WithNoServerSetNothingIsSentAndAKeyIsTheWay)
{
    // Each call builds a copy of the fixture's services with an address under .invalid.
    const auto withoutServer = [this] {
        auto unset = services();
        unset.serverURL = [] { return std::string("https://api.tidelumine.invalid"); };
        return unset;
    };
    ui::CreateWallpaperModel serverModel(withoutServer(), [] {});
    serverModel.setPrompt("alpine lake");
    EXPECT_TRUE(serverModel.lacksServer());
    EXPECT_FALSE(serverModel.canGenerate());
    EXPECT_TRUE(serverModel.showsMissingKeyWarning());
    // Starting here changes nothing, and neither the transport nor the provider receives a
    // request.
    serverModel.startGeneration();
    EXPECT_FALSE(serverModel.status().isGenerating);
    EXPECT_TRUE(transport.requests().empty());
    EXPECT_TRUE(provider.callsSoFar().empty());

    // As tested: a true first flag gives the default model; otherwise the second flag picks
    // geminiKeyModel, then the third picks openAIKeyModel, and with neither the default model is
    // used.
    EXPECT_EQ(ui::sheetModel(false, true, true), ui::create_sheet::geminiKeyModel);
    EXPECT_EQ(ui::sheetModel(false, false, true), ui::create_sheet::openAIKeyModel);
    EXPECT_EQ(ui::sheetModel(false, false, false), ui::create_sheet::defaultModel);
    EXPECT_EQ(ui::sheetModel(true, true, true), ui::create_sheet::defaultModel);
    // With a key model the sheet uses the provider directly, so the missing server no longer
    // blocks it.
    ui::CreateWallpaperModel keyed(
        withoutServer(), [] {}, std::string(ui::create_sheet::openAIKeyModel));
    keyed.setPrompt("alpine lake");
    EXPECT_FALSE(keyed.lacksServer());
    EXPECT_TRUE(keyed.canGenerate());
    EXPECT_FALSE(keyed.showsMissingKeyWarning());
}

TEST_F(CreateSheetTest, StartWithNothingToGenerateChangesNothing)
{
    auto& sheet = makeModel();
    sheet.setPrompt("   ");
    sheet.startGeneration();
    EXPECT_FALSE(sheet.status().isGenerating);
    EXPECT_EQ(sheet.status().progressMessage, "");
    // A blank prompt leaves the status untouched and opens no batch.
    EXPECT_FALSE(state.hasOpenBatch());
}

TEST_F(CreateSheetTest, IdleCloseClosesAndMoodChipsAppend)
{
    auto& sheet = makeModel();
    sheet.setPrompt("lake   ");
    sheet.appendMoodSuggestion(moodSuggestions[1]);
    // The trailing spaces are trimmed before the mood is joined.
    EXPECT_EQ(sheet.form().prompt, "lake, Warm golden glow");
    sheet.cancelOrClose();
    // While no run is going, cancelOrClose closes the sheet once.
    EXPECT_EQ(closed, 1);
}

} // namespace
} // namespace tl::ui
