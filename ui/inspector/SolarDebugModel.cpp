/*
 * Computes what the sun preview shows. The place is the typed coordinates or the location
 * service's last fix; from it comes the sun's elevation and azimuth at the sample date in the
 * current time zone, and then the project image whose stored angles lie nearest. Every query
 * recomputes from the current state and nothing is cached. The setters, and observed changes to
 * the images, location, error and updating flag, call changed, which notifies observers so the
 * view can redraw.
 */
#include "ui/inspector/SolarDebugModel.h"

#include "app/state/AppState.h"
#include "engine/sun/TimeZone.h"
#include "platform/NumberText.h"
#include "platform/qt/QtText.h"
#include "ui/inspector/DegreesText.h"

#include <cmath>

namespace tl::ui {

double azimuthDistance(double a, double b)
{
    // fmod of the absolute difference lies in [0, 360); for 350 and 10 it is 340, and 360 − 340 =
    // 20 is the shorter way round.
    const double d = std::fmod(std::abs(a - b), 360.0);
    // At exactly 180 both ways are equal and d is returned.
    return d <= 360 - d ? d : 360 - d;
}

std::optional<ClosestFrame> closestFrame(const std::vector<WallpaperImage>& images, SunPosition sun)
{
    std::optional<ClosestFrame> best;
    // Read only once best holds a frame, so its starting value never decides anything.
    double bestSum = 0;
    for (const auto& image : images) {
        if (!image.altitude || !image.azimuth) continue;
        // A stored NaN would otherwise win every comparison it is part of by losing none.
        if (!std::isfinite(*image.altitude) || !std::isfinite(*image.azimuth)) continue;
        const double dAlt = std::abs(*image.altitude - sun.elevation);
        const double dAz = azimuthDistance(*image.azimuth, sun.azimuth);
        // Altitude and azimuth degrees weigh alike; for example, ΔAlt 3 and ΔAz 4 give 25.
        const double sum = dAlt * dAlt + dAz * dAz;
        // Strictly smaller: the earliest of equally near frames stays.
        if (!best || sum < bestSum) {
            best = ClosestFrame { image, dAlt, dAz };
            bestSum = sum;
        }
    }
    return best;
}

SolarDebugModel::SolarDebugModel(AppState& appState, std::unique_ptr<LocationProvider> location, Clock clock)
    : appState_(appState)
    , service_(std::move(location))
    , clock_(std::move(clock))
    , sampleDate_(clock_())
{
    // Image edits and location-service changes can alter every line, so they notify observers like
    // the setters do.
    const auto update = [this] { changed(); };
    observations_.push_back(appState_.images.observe(update));
    observations_.push_back(service_.lastLocation.observe(update));
    observations_.push_back(service_.errorMessage.observe(update));
    observations_.push_back(service_.isUpdating.observe(update));
}

void SolarDebugModel::setManualLatitude(std::string text)
{
    manualLatitude_ = std::move(text);
    changed();
}

void SolarDebugModel::setManualLongitude(std::string text)
{
    manualLongitude_ = std::move(text);
    changed();
}

void SolarDebugModel::setUseManualLocation(bool on)
{
    useManualLocation_ = on;
    changed();
}

void SolarDebugModel::requestLocation()
{
    // The answer arrives later through the service's observables, which call changed.
    service_.requestLocation();
}

void SolarDebugModel::refreshSampleDate()
{
    sampleDate_ = clock_();
    changed();
}

std::optional<Location> SolarDebugModel::effectiveLocation() const
{
    if (useManualLocation_) {
        // Whole C-locale numbers only; "nan" and "inf" are not places.
        const auto latitude = parseDecimal(manualLatitude_);
        // Longitude is parsed only after the latitude has parsed.
        const auto longitude = latitude ? parseDecimal(manualLongitude_) : std::nullopt;
        // If either text fails to parse, the last fix is used even though manual location is
        // switched on.
        if (latitude && longitude) return Location { *latitude, *longitude };
    }
    return service_.lastLocation.get();
}

std::optional<SunPosition> SolarDebugModel::sun() const
{
    const auto place = effectiveLocation();
    if (!place) return std::nullopt;
    // The time zone is read on every call, so a change in the system zone shows on the next query.
    return SolarPositionService::sunPosition(sampleDate_, TimeZone::current(), place->latitude, place->longitude);
}

std::optional<ClosestFrame> SolarDebugModel::closestFrame() const
{
    const auto position = sun();
    if (!position) return std::nullopt;
    // Uses the project's images as they are at the moment of the call.
    return ui::closestFrame(appState_.images.get(), *position);
}

QString SolarDebugModel::locationLine() const
{
    const auto place = effectiveLocation();
    if (!place) return QStringLiteral("No location available. Use manual coordinates or allow location access.");
    // Both coordinates are shown with two decimals.
    return QStringLiteral("Location: %1, %2").arg(degreesText(place->latitude, 2), degreesText(place->longitude, 2));
}

std::optional<QString> SolarDebugModel::sunLine(const QString& sampleTime) const
{
    const auto position = sun();
    if (!position) return std::nullopt;
    return QStringLiteral("Now: %1 • Alt %2 • Az %3")
        .arg(sampleTime, degreesText(position->elevation, 2), degreesText(position->azimuth, 2));
}

std::optional<QString> SolarDebugModel::closestFrameLine() const
{
    const auto closest = closestFrame();
    if (!closest) return std::nullopt;
    return QStringLiteral("Closest frame: %1 (ΔAlt %2, ΔAz %3)")
        .arg(toDisplayText(closest->image.fileName), degreesText(closest->altitudeDistance, 2),
            degreesText(closest->azimuthDistance, 2));
}

std::optional<QString> SolarDebugModel::errorLine() const
{
    const auto& message = service_.errorMessage.get();
    if (!message) return std::nullopt;
    // Present only while the service holds an error message.
    return QStringLiteral("Location error: ") + QString::fromStdString(*message);
}

} // namespace tl::ui
