/*
 * Tests SolarPositionService against the fake provider. The fixture hands ownership of the
 * provider to the service and keeps a raw pointer for driving callbacks. Each test calls the
 * service or fires provider callbacks, then checks the service's observable values and the
 * provider's request log.
 */
#include "engine/sun/SolarPositionService.h"
#include "tests/engine/sun/FakeLocationProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tl {
namespace {

using Status = LocationAuthorizationStatus;
using Requests = std::vector<std::string>;

class SolarPositionServiceTest : public ::testing::Test {
protected:
    SolarPositionServiceTest()
    {
        auto provider = std::make_unique<test::FakeLocationProvider>(log);
        fake = provider.get();
        service = std::make_unique<SolarPositionService>(std::move(provider));
    }

    // Declared before service so it is destroyed last and still exists when the provider's
    // destructor writes into it.
    test::FakeLocationProvider::Log log;
    test::FakeLocationProvider* fake = nullptr;
    std::unique_ptr<SolarPositionService> service;
};

TEST_F(SolarPositionServiceTest, StartsIdleAsDelegateAndDetachesBeforeItsProviderGoes)
{
    EXPECT_TRUE(fake->isDelegate(service.get()));
    EXPECT_EQ(service->authorizationStatus.get(), Status::notDetermined);
    EXPECT_EQ(service->lastLocation.get(), std::nullopt);
    EXPECT_EQ(service->errorMessage.get(), std::nullopt);
    EXPECT_FALSE(service->isUpdating.get());
    EXPECT_TRUE(log.requests.empty());

    // Destroying the service destroys its provider; the delegate must already be detached by then,
    // and fake dangles afterwards.
    service.reset();
    EXPECT_FALSE(log.destroyedWithDelegate);
}

TEST_F(SolarPositionServiceTest, RequestClearsTheErrorAndAsksForAuthorizationThenOneFix)
{
    fake->fail("earlier failure");
    service->requestLocation();

    EXPECT_EQ(log.requests, (Requests { "authorization", "location" }));
    EXPECT_TRUE(service->isUpdating.get());
    EXPECT_EQ(service->errorMessage.get(), std::nullopt);
}

// The failure arrives before requestLocation returns, so isUpdating ends false only if the service
// raises it before asking the provider.
TEST_F(SolarPositionServiceTest, AnswerArrivingInsideTheRequestStillEndsTheUpdate)
{
    fake->answerRequest
        = [](test::FakeLocationProvider& provider) { provider.fail("The operation couldn't be completed."); };
    service->requestLocation();

    EXPECT_FALSE(service->isUpdating.get());
    EXPECT_EQ(service->errorMessage.get(), "The operation couldn't be completed.");
}

TEST_F(SolarPositionServiceTest, UpdateKeepsTheNewestFixAndAnEmptyListClearsIt)
{
    service->requestLocation();
    fake->updateLocations({ { 10.0, 20.0 }, { 40.0, -105.0 } });
    EXPECT_EQ(service->lastLocation.get(), (Location { 40.0, -105.0 }));
    EXPECT_FALSE(service->isUpdating.get());

    service->requestLocation();
    fake->updateLocations({});
    EXPECT_EQ(service->lastLocation.get(), std::nullopt);
    EXPECT_FALSE(service->isUpdating.get());
}

TEST_F(SolarPositionServiceTest, FailureReportsItsDescriptionAndKeepsTheLastFix)
{
    // A fix delivered without any request is still kept as the last location.
    fake->updateLocations({ { 51.5, 0.0 } });
    service->requestLocation();
    fake->fail("Location unknown");

    EXPECT_EQ(service->errorMessage.get(), "Location unknown");
    EXPECT_FALSE(service->isUpdating.get());
    EXPECT_EQ(service->lastLocation.get(), (Location { 51.5, 0.0 }));
}

TEST_F(SolarPositionServiceTest, OnlyAnAlwaysGrantFetchesAFixAndItLeavesUpdatingAlone)
{
    for (const auto status :
        { Status::notDetermined, Status::restricted, Status::denied, Status::authorizedWhenInUse }) {
        fake->changeAuthorization(status);
        EXPECT_EQ(service->authorizationStatus.get(), status);
        fake->changeAuthorizationStatus(status);
        EXPECT_EQ(service->authorizationStatus.get(), status);
    }
    EXPECT_TRUE(log.requests.empty());

    // authorizedAlways triggers a location request but never an authorization request.
    fake->changeAuthorization(Status::authorizedAlways);
    EXPECT_EQ(log.requests, Requests { "location" });
    // The older callback trusts the status it carries, not the provider's.
    fake->status = Status::denied;
    fake->changeAuthorizationStatus(Status::authorizedAlways);
    EXPECT_EQ(service->authorizationStatus.get(), Status::authorizedAlways);
    EXPECT_EQ(log.requests, (Requests { "location", "location" }));
    // Fetches started by an authorization change never go through the service's own
    // requestLocation, so isUpdating stays false.
    EXPECT_FALSE(service->isUpdating.get());
}

} // namespace
} // namespace tl
