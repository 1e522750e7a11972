/*
 * Picks caption text for a frame in the library: a time-of-day preset's label in time mode when
 * the frame's angles match a table row, and otherwise a Light/Dark or sun-position caption.
 */
#include "ui/library/ImageCaptions.h"

#include "app/state/TimeOfDayTable.h"
#include "ui/common/NumberFormat.h"

namespace tl::ui {

std::optional<std::string_view> presetLabel(const WallpaperImage& image, WallpaperMode mode)
{
    if (mode != WallpaperMode::time) return std::nullopt;
    // Missing angles are matched as 0.
    const auto* row = matchingTimeOfDayRow(image.altitude.value_or(0), image.azimuth.value_or(0));
    if (!row) return std::nullopt;
    return row->label;
}

QString imageCaption(const WallpaperImage& image, WallpaperMode mode)
{
    if (mode == WallpaperMode::appearance) {
        // A frame with no light flag is captioned Light.
        return image.isLight.value_or(true) ? QStringLiteral("Light") : QStringLiteral("Dark");
    }
    return sunPositionCaption(image.altitude, image.azimuth);
}

} // namespace tl::ui
