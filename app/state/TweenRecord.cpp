/*
 * Builds the timeline record for one generated in-between frame. In time mode, the frame's
 * position t between source and target drives three interpolations: altitude linearly, azimuth
 * along the shorter arc, and hour forward through midnight. Both wrapping helpers fold results
 * back into their period.
 */
#include "app/state/TweenRecord.h"

#include "app/state/AppState.h"

#include <algorithm>
#include <cmath>

namespace tl {
namespace {

double wrapped(double value, double period)
{
    double result = std::fmod(value, period);
    if (result < 0) result += period;
    // A tiny negative remainder plus the period rounds up to the period itself.
    return result >= period ? 0.0 : result;
}

double azimuthBetween(double from, double to, double t)
{
    // For example, going from 350 to 10 gives fmod(-340, 360) = -340, then +20. At t = 0.5 that is
    // 360, which wraps to 0.
    double delta = std::fmod(to - from, 360.0);
    if (delta > 180)
        delta -= 360;
    else if (delta < -180)
        delta += 360;
    return wrapped(from + t * delta, 360);
}

double hourBetween(double from, double to, double t)
{
    double span = to - from;
    // The hour always moves forward. For example, 22 to 2 has a span of 4, so t = 0.5 gives 24,
    // which wraps to 0. Equal hours stay put.
    if (span < 0) span += 24;
    return wrapped(from + span * t, 24);
}

} // namespace

WallpaperImage makeTweenRecord(const WallpaperImage& source, const WallpaperImage& target, TweenStep step,
    WallpaperMode mode, const std::filesystem::path& file)
{
    WallpaperImage record {
        .id = Uuid::random(),
        .fileName = file.filename().string(),
        .isTween = true,
        .parentId = source.id,
        .sourcePath = file.string(),
    };
    // Appearance-mode frames get no altitude, azimuth or hour at all.
    if (mode == WallpaperMode::appearance) {
        record.isLight = source.isLight;
        return record;
    }
    // Steps are spread evenly and exclusive of both ends. For example, step 2 of 3 gives t = 2 / 4
    // = 0.5.
    const double t = static_cast<double>(step.number) / (std::max(1, step.count) + 1);
    // A missing altitude or azimuth on either side is taken as 0.
    const double fromAltitude = source.altitude.value_or(0);
    record.altitude = fromAltitude + t * (target.altitude.value_or(0) - fromAltitude);
    record.azimuth = azimuthBetween(source.azimuth.value_or(0), target.azimuth.value_or(0), t);
    record.timeOfDay = hourBetween(AppState::effectiveHour(source), AppState::effectiveHour(target), t);
    return record;
}

} // namespace tl
