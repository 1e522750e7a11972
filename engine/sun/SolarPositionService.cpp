/*
 * Gives the sun's position through the free function and otherwise serves as its
 * LocationProvider's delegate, storing authorization status, the latest location and the last
 * error in observables. The constructor registers the service as delegate and the destructor
 * unregisters it, so the provider never calls into a destroyed service.
 */
#include "engine/sun/SolarPositionService.h"

#include <utility>

namespace tl {

SunPosition SolarPositionService::sunPosition(Date date, const TimeZone& timeZone, double latitude, double longitude)
{
    return tl::sunPosition(date, timeZone, latitude, longitude);
}

SolarPositionService::SolarPositionService(std::unique_ptr<LocationProvider> manager)
    : manager_(std::move(manager))
{
    manager_->setDelegate(this);
}

SolarPositionService::~SolarPositionService()
{
    // Cleared before manager_ itself is destroyed, so no callback can reach this object during
    // destruction.
    manager_->setDelegate(nullptr);
}

void SolarPositionService::requestLocation()
{
    // State first: a provider may answer before these calls return.
    errorMessage = std::nullopt;
    isUpdating = true;
    // Authorization is asked for on each request; the fix comes later through didUpdateLocations
    // or didFailWithError.
    manager_->requestWhenInUseAuthorization();
    manager_->requestLocation();
}

void SolarPositionService::didChangeAuthorization(LocationProvider& manager)
{
    storeAuthorization(manager, manager.authorizationStatus());
}

void SolarPositionService::didChangeAuthorizationStatus(LocationProvider& manager, LocationAuthorizationStatus status)
{
    storeAuthorization(manager, status);
}

void SolarPositionService::storeAuthorization(LocationProvider& manager, LocationAuthorizationStatus status)
{
    authorizationStatus = status;
    // Only a fresh "always" grant fetches a fix on its own; it leaves isUpdating alone.
    if (status == LocationAuthorizationStatus::authorizedAlways) manager.requestLocation();
}

void SolarPositionService::didUpdateLocations(LocationProvider&, const std::vector<Location>& locations)
{
    // The newest fix is the last one; an empty list clears the stored location.
    lastLocation = locations.empty() ? std::nullopt : std::optional<Location> { locations.back() };
    isUpdating = false;
}

void SolarPositionService::didFailWithError(LocationProvider&, const std::string& localizedDescription)
{
    // The previous location stays in place; only the error and the busy flag change.
    errorMessage = localizedDescription;
    isUpdating = false;
}

} // namespace tl
