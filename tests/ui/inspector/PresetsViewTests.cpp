/*
 * Tests PresetsView, the grid of buttons that writes table sun angles in time mode, or only the
 * light flag in appearance mode, into the selected image. The fixture seeds two key images without
 * angles and clears the dirty flag. Tests find buttons by title, click them, and close each click
 * with endEvent so undo names and step counts can be checked. The file also covers the adaptive
 * column count and the artwork drawn for each table row.
 */
#include "app/state/TimeOfDayTable.h"
#include "ui/inspector/PresetArtwork.h"
#include "ui/inspector/PresetsView.h"

#include "ui/UiTestSupport.h"

#include <QPushButton>

namespace tl::ui {
namespace {

class PresetsTest : public tl::testing::AppStateTest {
protected:
    PresetsTest()
    {
        state.setImages({ testing::keyImage("a.png", 6), testing::keyImage("b.png", 20) }, WallpaperMode::time, true);
        state.isDirty = false;
    }
    // Returns the first button with this exact title. It records a non-fatal test failure and
    // returns nullptr when none matches.
    QPushButton* button(PresetsView& view, const QString& title)
    {
        for (auto* candidate : view.buttons()) {
            if (candidate->text() == title) return candidate;
        }
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
};

TEST_F(PresetsTest, ElevenTimeOfDayButtonsInTableOrderWithTheirTipsAndPictures)
{
    PresetsView view(state);
    ASSERT_EQ(view.buttons().size(), 11u);
    // Titles follow kTimeOfDayTable row order, and the i-th button's tooltip is that row's
    // helpText.
    const QStringList titles { "Night", "Astronomical", "Nautical", "Civil", "Golden AM", "Morning", "Midday",
        "Afternoon", "Golden PM", "Sunset", "Dusk" };
    for (std::size_t i = 0; i < view.buttons().size(); ++i) {
        const QPushButton& shown = *view.buttons()[i];
        EXPECT_EQ(shown.text(), titles.value(static_cast<qsizetype>(i)));
        EXPECT_EQ(shown.toolTip().toStdString(), kTimeOfDayTable[i].helpText);
        EXPECT_FALSE(shown.icon().isNull()) << shown.text().toStdString();
        // With autoDefault off, no preset becomes the default button when the view sits inside a
        // dialog.
        EXPECT_FALSE(shown.autoDefault());
    }
    EXPECT_EQ(button(view, "Dusk")->toolTip(), "Evening civil twilight after sunset (about -6° to -0.8° altitude).");
}

TEST_F(PresetsTest, EveryPresetStoresItsExactValuesAsOneEditImageStep)
{
    PresetsView view(state);
    state.select(state.images.get()[0].id);
    // Altitude and azimuth each button must store, in table order. For example, the tenth (Sunset)
    // stores -0.8 and 270.
    const std::vector<std::pair<double, double>> expected { { -30, 0 }, { -15, 90 }, { -9, 90 }, { -3, 90 }, { 5, 90 },
        { 20, 120 }, { 60, 180 }, { 20, 240 }, { 5, 270 }, { -0.8, 270 }, { -3, 270 } };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        view.buttons()[i]->click();
        endEvent();
        const auto image = state.selectedImage();
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->altitude, expected[i].first) << i;
        EXPECT_EQ(image->azimuth, expected[i].second) << i;
        EXPECT_EQ(undo->undoActionName(), "Edit Image");
    }
    EXPECT_TRUE(state.isDirty.get());
}

TEST_F(PresetsTest, TheSamePresetTwiceIsTwoStepsAndOneUndoKeepsItsValues)
{
    PresetsView view(state);
    state.select(state.images.get()[1].id);
    button(view, "Sunset")->click();
    endEvent();
    button(view, "Sunset")->click();
    endEvent();
    // Two clicks with identical values still make two steps. The first undo keeps the values, and
    // the second returns to an image with no altitude.
    undo->undo();
    EXPECT_EQ(state.selectedImage()->altitude, -0.8);
    EXPECT_EQ(state.selectedImage()->azimuth, 270.0);
    undo->undo();
    EXPECT_FALSE(state.selectedImage()->altitude.has_value());
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(PresetsTest, WithoutASelectionAPresetDoesNothing)
{
    PresetsView view(state);
    // With no image selected, a click records no step and leaves the project unchanged.
    button(view, "Midday")->click();
    endEvent();
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(state.isDirty.get());
}

TEST_F(PresetsTest, AppearanceModeOffersLightAndDarkForTheFlagOnly)
{
    state.setMode(WallpaperMode::appearance);
    auto image = state.images.get()[0];
    // Angles are set after switching to appearance mode, so the Dark and Light buttons can be
    // shown to leave them untouched.
    image.altitude = 12;
    image.azimuth = 100;
    state.updateImage(image);
    state.select(image.id);
    endEvent();

    PresetsView view(state);
    ASSERT_EQ(view.buttons().size(), 2u);
    EXPECT_EQ(view.buttons()[0]->toolTip(), "Use the light appearance image.");
    EXPECT_EQ(view.buttons()[1]->toolTip(), "Use the dark appearance image.");
    button(view, "Dark")->click();
    endEvent();
    EXPECT_EQ(state.selectedImage()->isLight, false);
    EXPECT_EQ(state.selectedImage()->altitude, 12.0);
    EXPECT_EQ(state.selectedImage()->azimuth, 100.0);
    button(view, "Light")->click();
    // No endEvent is needed before this check: the flag changes at once, and endEvent only closes
    // the undo step.
    EXPECT_EQ(state.selectedImage()->isLight, true);
}

TEST(AdaptiveColumns, AsManyColumnsOfAtLeastTheMinimumAsFit)
{
    // Arguments are width, minimum column width and spacing. Then n columns fit when n*100 +
    // (n-1)*8 is at most the width: three need 316, so 315 and 268 give two. A width below the
    // minimum, even zero, still gives one column.
    EXPECT_EQ(adaptiveColumnCount(268, 100, 8), 2);
    EXPECT_EQ(adaptiveColumnCount(316, 100, 8), 3);
    EXPECT_EQ(adaptiveColumnCount(315, 100, 8), 2);
    EXPECT_EQ(adaptiveColumnCount(40, 100, 8), 1);
    EXPECT_EQ(adaptiveColumnCount(0, 100, 8), 1);
}

TEST_F(PresetsTest, TheGridFollowsTheWidth)
{
    PresetsView view(state);
    // The view is shown so its layout reacts to the resizes.
    view.resize(268, 400);
    view.show();
    EXPECT_EQ(view.columnCount(), 2);
    view.resize(500, 400);
    // At width 500, four columns need 424 and five need 532, so four fit.
    EXPECT_EQ(view.columnCount(), 4);
}

TEST(PresetArtwork, EveryPictureTheTableNamesIsDrawn)
{
    for (const auto& row : kTimeOfDayTable) {
        const QString name = QString::fromUtf8(row.iconName.data(), static_cast<qsizetype>(row.iconName.size()));
        // The centre pixel of a 32x32 rendering must have some opacity, so each picture actually
        // draws something.
        const QImage picture = presetArtwork(name).pixmap(32, 32).toImage();
        ASSERT_FALSE(picture.isNull()) << row.iconName;
        EXPECT_GT(qAlpha(picture.pixel(16, 16)), 0) << row.iconName;
    }
    // An unknown name gives a null icon instead of a blank picture.
    EXPECT_TRUE(presetArtwork(u"no-such-picture").isNull());
}

} // namespace
} // namespace tl::ui
