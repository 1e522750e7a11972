/*
 * Mirrors the selected image's sun position and light flag into local fields and reloads on any
 * change to the images, selection, last-selected id or mode. Edits are written back through the
 * app state, and a gesture wraps a run of edits in one undo grouping.
 */
#include "ui/inspector/ImageMetadataEditorModel.h"

#include "app/state/AppState.h"
#include "ui/inspector/Presets.h"

namespace tl::ui {

ImageMetadataEditorModel::ImageMetadataEditorModel(AppState& appState)
    : appState_(appState)
{
    const auto reload = [this] { loadFromImage(); };
    observations_.push_back(appState_.images.observe(reload));
    observations_.push_back(appState_.selectedImageIds.observe(reload));
    observations_.push_back(appState_.lastSelectedImageId.observe(reload));
    observations_.push_back(appState_.mode.observe(reload));
    loadFromImage();
}

ImageMetadataEditorModel::~ImageMetadataEditorModel()
{
    endGesture();
}

void ImageMetadataEditorModel::loadFromImage()
{
    const auto image = appState_.selectedImage();
    hasImage_ = image.has_value();
    mode_ = appState_.mode.get();
    // Without an image, or with a field unset, the editor shows altitude 0, azimuth 0 and light.
    altitude_ = image ? image->altitude.value_or(0) : 0;
    azimuth_ = image ? image->azimuth.value_or(0) : 0;
    isLight_ = image ? image->isLight.value_or(true) : true;
    changes_.notify();
}

void ImageMetadataEditorModel::setAltitude(double altitude)
{
    altitude_ = altitude;
    pushUpdate();
}

void ImageMetadataEditorModel::setAzimuth(double azimuth)
{
    azimuth_ = azimuth;
    pushUpdate();
}

void ImageMetadataEditorModel::setLight(bool isLight)
{
    isLight_ = isLight;
    pushUpdate();
}

void ImageMetadataEditorModel::pushUpdate()
{
    // In appearance mode only the light flag is sent; otherwise altitude and azimuth go together,
    // so each setter also resends the other's current value.
    if (mode_ == WallpaperMode::appearance)
        ui::setLight(appState_, isLight_);
    else
        applyPreset(appState_, altitude_, azimuth_);
}

void ImageMetadataEditorModel::beginGesture()
{
    // Closes any open grouping first, so groupings never nest; the manager is held weakly and
    // endGesture clears it, so a second end does nothing.
    endGesture();
    const auto manager = appState_.undoManager.lock();
    if (!manager) return;
    manager->beginUndoGrouping();
    gestureUndo_ = manager;
}

void ImageMetadataEditorModel::endGesture()
{
    if (const auto manager = std::exchange(gestureUndo_, {}).lock()) manager->endUndoGrouping();
}

} // namespace tl::ui
