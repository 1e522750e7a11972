/*
 * Estimates an image's hour of day from either its stored hour or its sun position. A sun-position
 * table is built once, lazily, by sampling the solar model every five minutes through one fixed
 * day, in UTC, at a fixed latitude and longitude. A sun position is turned into an hour by finding
 * the nearest sample in that table. effectiveHour prefers a stored hour, then a sun position, then
 * 0.
 */
#include "app/state/AppState.h"

#include "engine/sun/SolarPositionService.h"
#include "engine/sun/TimeZone.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace tl {
namespace {

constexpr double kReferenceLatitude = 40.0;
constexpr double kReferenceLongitude = 0.0;
constexpr int kMinutesPerSample = 5;
constexpr int kMinutesPerDay = 24 * 60;

std::vector<AppState::SolarTimeSample> buildSolarTable()
{
    using namespace std::chrono;
    const TimeZone utc = TimeZone::utc();
    // Every estimated hour follows this one reference day and place, not the image's own location
    // or date.
    const auto referenceDay = sys_days{year{2024} / March / 20};
    const Date reference = Date::sinceUnixEpoch(static_cast<double>(referenceDay.time_since_epoch() / 1s));

    std::vector<AppState::SolarTimeSample> table;
    // 1440 / 5 gives 288 samples, one every five minutes from 00:00 to 23:55.
    table.reserve(kMinutesPerDay / kMinutesPerSample);
    for (int minute = 0; minute < kMinutesPerDay; minute += kMinutesPerSample) {
        const auto sun = SolarPositionService::sunPosition(reference.adding(minute * 60.0), utc, kReferenceLatitude,
                                                           kReferenceLongitude);
        // The hour is fractional. For example, minute 90 is stored as 1.5.
        table.push_back({minute / 60.0, sun.elevation, sun.azimuth});
    }
    return table;
}

}  // namespace

const std::vector<AppState::SolarTimeSample>& AppState::solarTable()
{
    // A function-local static is built on first use, and only once, even with concurrent callers.
    static const std::vector<SolarTimeSample> table = buildSolarTable();
    return table;
}

double AppState::hourForSolarPosition(double altitude, double azimuth)
{
    double bestScore = std::numeric_limits<double>::max();
    double bestHour = 0.0;
    for (const auto& sample : solarTable()) {
        // Wraps the azimuth difference into [-180, 180]. For example, a sample at 350 and a query
        // at 10 give fmod(340, 360) = 340, then -20, so north-crossing neighbours count as close.
        double turn = std::fmod(sample.azimuth - azimuth, 360.0);
        if (turn > 180.0) {
            turn -= 360.0;
        } else if (turn < -180.0) {
            turn += 360.0;
        }
        // Each term is scaled to its range, so 90° of altitude weighs the same as 180° of azimuth.
        const double altitudeTerm = (altitude - sample.altitude) / 90.0;
        const double azimuthTerm = turn / 180.0;
        const double score = altitudeTerm * altitudeTerm + azimuthTerm * azimuthTerm;
        // The comparison is strict, so on a tie the earlier sample in the day wins.
        if (score < bestScore) {
            bestScore = score;
            bestHour = sample.hour;
        }
    }
    return bestHour;
}

double AppState::effectiveHour(const WallpaperImage& image)
{
    // Non-finite values count as absent: they must never reach the sort.
    if (image.timeOfDay && std::isfinite(*image.timeOfDay)) {
        // Folds any finite hour into [0, 24). For example, 25.5 gives 1.5 and -1 gives 23.
        double hour = std::fmod(*image.timeOfDay, 24.0);
        if (hour < 0.0) hour += 24.0;
        // A tiny negative remainder plus 24 rounds up to 24, which is hour 0.
        return hour >= 24.0 ? 0.0 : hour;
    }
    if (image.altitude && image.azimuth && std::isfinite(*image.altitude) && std::isfinite(*image.azimuth)) {
        return hourForSolarPosition(*image.altitude, *image.azimuth);
    }
    // Images with neither a usable hour nor a full sun position sort as midnight.
    return 0.0;
}

}  // namespace tl
