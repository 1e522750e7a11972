/*
 * Tests the inspector column and view on a LibraryContext built from the UI test state. Generation
 * services use an unreachable transport, and location comes from a factory making Qt providers.
 * The fixture seeds two key images, gives sun angles only to the first, and clears the dirty flag.
 * Tests select images through the state and read the widgets the view rebuilds in response: texts,
 * mode buttons, the metadata editor, presets and the sun preview. They also check the undo names
 * of edits. The file ends with the degree formatting rules.
 */
#include "generation/GenerationServices.h"
#include "platform/qt/QtLocationProvider.h"
#include "support/UnreachableTransport.h"
#include "ui/inspector/DegreesText.h"
#include "ui/inspector/ImageMetadataEditor.h"
#include "ui/inspector/InspectorColumn.h"
#include "ui/inspector/InspectorView.h"
#include "ui/inspector/PresetsView.h"
#include "ui/inspector/SolarDebugView.h"
#include "ui/inspector/TracklessSlider.h"
#include "ui/library/LibraryContext.h"

#include "ui/UiTestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

namespace tl::ui {
namespace {

// Gathers the text of every label and button anywhere below root (findChildren searches
// recursively by default). This lets a test ask whether a string is shown at all.
QStringList texts(const QWidget& root)
{
    QStringList found;
    for (const auto* label : root.findChildren<QLabel*>())
        found << label->text();
    for (const auto* button : root.findChildren<QAbstractButton*>())
        found << button->text();
    return found;
}

class InspectorTest : public tl::testing::UiStateTest {
protected:
    InspectorTest()
    {
        // Only the first image gets angles (-3 altitude, 90 azimuth). The second has none, which
        // the editor shows as 0.0°.
        auto image = testing::keyImage("dawn.png", 6);
        image.altitude = -3;
        image.azimuth = 90;
        state.setImages({ image, testing::keyImage("plain.png", 12) }, WallpaperMode::time, true);
        state.isDirty = false;
    }
    const WallpaperImage& image(std::size_t index) const { return state.images.get()[index]; }

    tl::testing::UnreachableTransport transport;
    FixedEnvironment environment;
    // Members are built in declaration order: generation uses transport, defaults and environment,
    // and context then uses window and generation. Reordering these fields would hand them
    // unconstructed objects.
    GenerationServices generation { transport, defaults, environment };
    QWidget window;
    LibraryContext context { state, ui, window, generation };
    LocationProviderFactory location = [] { return std::make_unique<QtLocationProvider>(); };
};

TEST_F(InspectorTest, TheColumnShowsOnlyWithTheInspectorOnImagesAndASelection)
{
    // The column is visible only while the inspector is switched on, images exist and one of them
    // is selected.
    InspectorColumn column(context);
    EXPECT_TRUE(column.isHidden());
    state.select(image(0).id);
    EXPECT_FALSE(column.isHidden());
    EXPECT_EQ(column.inspector().width(), 300);
    ui.showsInspector = false;
    EXPECT_TRUE(column.isHidden());
    ui.showsInspector = true;
    // Removing all images hides the column again even though the inspector is switched on.
    state.setImages({}, std::nullopt, false);
    EXPECT_TRUE(column.isHidden());
}

TEST_F(InspectorTest, WithoutASelectedImageOnlyTheEmptyStateShows)
{
    InspectorView inspector(context, location);
    EXPECT_TRUE(inspector.showsEmptyState());
    const QStringList shown = texts(*inspector.widget());
    EXPECT_TRUE(shown.contains("No Selection"));
    EXPECT_TRUE(shown.contains("Select an image to edit its metadata"));
    EXPECT_FALSE(shown.contains("Mode"));
    EXPECT_EQ(inspector.editor(), nullptr);
    EXPECT_EQ(inspector.presets(), nullptr);
    EXPECT_EQ(inspector.solarView(), nullptr);
}

TEST_F(InspectorTest, TimeModeShowsBothAngleRowsWithTheirTexts)
{
    InspectorView inspector(context, location);
    state.select(image(1).id);
    ASSERT_NE(inspector.editor(), nullptr);
    const QStringList shown = texts(*inspector.widget());
    for (const char* text : { "Mode", "Time", "Appearance", "Metadata", "Altitude", "Azimuth",
             "Sun elevation above horizon (-90° to 90°)", "Sun position from north (0° to 360°)" })
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;
    auto& editor = *inspector.editor();
    EXPECT_EQ(editor.altitudeText()->text(), "0.0°"); // no sun position yet
    EXPECT_EQ(editor.lightSwitch(), nullptr);
    EXPECT_TRUE(inspector.modeButton(WallpaperMode::time)->isChecked());
    ASSERT_NE(inspector.presets(), nullptr);
    // Time mode offers eleven presets, while appearance mode below offers two.
    EXPECT_EQ(inspector.presets()->buttons().size(), 11u);
    EXPECT_NE(inspector.solarView(), nullptr);

    state.select(image(0).id);
    EXPECT_EQ(editor.altitudeText()->text(), "-3.0°");
    EXPECT_EQ(editor.azimuthSlider()->value(), 90);
    // Selecting another image refreshes the editor without recording any undo step.
    EXPECT_FALSE(undo->canUndo());

    // The slider's lower end stores -90 and shows it.
    editor.altitudeSlider()->setFocus();
    // Home moves the slider to its minimum, which must be stored as exactly -90 and shown with one
    // decimal.
    QTest::keyClick(editor.altitudeSlider(), Qt::Key_Home);
    endEvent();
    EXPECT_EQ(state.selectedImage()->altitude, -90.0);
    EXPECT_EQ(editor.altitudeText()->text(), "-90.0°");
    EXPECT_EQ(undo->undoActionName(), "Edit Image");
}

TEST_F(InspectorTest, ThePickerSwitchesToAppearanceWithTheLightSwitch)
{
    InspectorView inspector(context, location);
    state.select(image(0).id);
    // Switching the mode is an undoable step of its own, named "Change Mode".
    inspector.modeButton(WallpaperMode::appearance)->click();
    endEvent();
    EXPECT_EQ(state.mode.get(), WallpaperMode::appearance);
    EXPECT_EQ(undo->undoActionName(), "Change Mode");

    ASSERT_NE(inspector.editor(), nullptr);
    QCheckBox* light = inspector.editor()->lightSwitch();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->text(), "Light Appearance");
    // An image with no light flag is shown as light.
    EXPECT_TRUE(light->isChecked()); // no flag reads as light
    EXPECT_EQ(inspector.editor()->altitudeSlider(), nullptr);
    EXPECT_TRUE(inspector.modeButton(WallpaperMode::appearance)->isChecked());
    EXPECT_EQ(inspector.solarView(), nullptr); // the sun preview is for time mode only
    EXPECT_EQ(inspector.presets()->buttons().size(), 2u);

    // A flag changed elsewhere shows without writing anything back.
    QSignalSpy clicks(light, &QCheckBox::clicked);
    auto dark = image(0);
    dark.isLight = false;
    state.updateImage(dark);
    endEvent();
    EXPECT_FALSE(light->isChecked());
    EXPECT_EQ(clicks.count(), 0);

    // A click checks the box again and writes isLight true to the selected image.
    light->click();
    endEvent();
    EXPECT_EQ(state.selectedImage()->isLight, true);
}

TEST_F(InspectorTest, TheSunPreviewsTypedPlaceIsDroppedWithTheSelection)
{
    InspectorView inspector(context, location);
    state.select(image(0).id);
    ASSERT_NE(inspector.solarView(), nullptr);
    // Manual location survives switching to another image, but clearing the selection drops the
    // preview, and the rebuilt one starts without it.
    inspector.solarView()->model().setUseManualLocation(true);
    // Another image keeps the preview as it is.
    state.select(image(1).id);
    ASSERT_NE(inspector.solarView(), nullptr);
    EXPECT_TRUE(inspector.solarView()->model().useManualLocation());

    state.select(std::nullopt);
    EXPECT_EQ(inspector.solarView(), nullptr);
    state.select(image(0).id);
    ASSERT_NE(inspector.solarView(), nullptr);
    EXPECT_FALSE(inspector.solarView()->model().useManualLocation());
}

// Rounds to the given number of decimals with a point. Any value that rounds to zero loses its
// minus sign, for example -0.004 at two decimals gives "0.00°".
TEST(DegreesText, OneDecimalWithAPointAndNoNegativeZero)
{
    EXPECT_EQ(degreesText(12.46, 1), "12.5°");
    EXPECT_EQ(degreesText(-90, 1), "-90.0°");
    EXPECT_EQ(degreesText(-0.04, 1), "0.0°");
    EXPECT_EQ(degreesText(-0.0, 1), "0.0°");
    EXPECT_EQ(degreesText(-12.3456, 2), "-12.35°");
    EXPECT_EQ(degreesText(-0.004, 2), "0.00°");
}

} // namespace
} // namespace tl::ui
