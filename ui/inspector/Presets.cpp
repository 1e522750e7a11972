/*
 * Both edits change a copy of the selected image and write it back through updateImage; when
 * nothing is selected they do nothing.
 */
#include "ui/inspector/Presets.h"

#include "app/state/AppState.h"

namespace tl::ui {

void applyPreset(AppState& appState, double altitude, double azimuth)
{
    auto image = appState.selectedImage();
    if (!image) return;
    image->altitude = altitude;
    image->azimuth = azimuth;
    appState.updateImage(*image);
}

void setLight(AppState& appState, bool isLight)
{
    auto image = appState.selectedImage();
    if (!image) return;
    image->isLight = isLight;
    appState.updateImage(*image);
}

} // namespace tl::ui
