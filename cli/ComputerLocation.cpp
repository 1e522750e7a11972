/*
 * Turns the location provider's callback answer into a blocking call for the command line.
 * askForLocation sets an Answer as the provider's delegate, asks for one fix and runs Answer's
 * loop until settle records a fix or a failure. desktopLocationService wraps this in a function
 * that first makes sure a QCoreApplication exists.
 */
#include "cli/ComputerLocation.h"

#include "platform/qt/QtLocationProvider.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <optional>
#include <string>

namespace tl::cli {
namespace {

class Answer final : public LocationProviderDelegate {
public:
    void didChangeAuthorization(LocationProvider&) override { }
    void didChangeAuthorizationStatus(LocationProvider&, LocationAuthorizationStatus) override { }
    void didUpdateLocations(LocationProvider&, const std::vector<Location>& locations) override
    {
        // An empty batch settles nothing, so the loop keeps waiting for a later update or a
        // failure.
        if (locations.empty()) return;
        settle(locations.back());
    }
    void didFailWithError(LocationProvider&, const std::string& description) override
    {
        settle(CommandFailure { "This computer's location is not known (" + description
            + "): give it with --location LATITUDE,LONGITUDE." });
    }

    std::optional<Result<Location, CommandFailure>> result;
    QEventLoop loop;

private:
    // Only the first answer counts and later ones are dropped; quitting the loop is what lets
    // askForLocation return.
    void settle(Result<Location, CommandFailure> answer)
    {
        if (result) return;
        result = std::move(answer);
        loop.quit();
    }
};

} // namespace

Result<Location, CommandFailure> askForLocation(LocationProvider& provider)
{
    Answer answer;
    provider.setDelegate(&answer);
    provider.requestLocation();
    // A provider may answer from inside the request, before there is a loop to leave.
    if (!answer.result) answer.loop.exec();
    // Cleared before returning, since `answer` is a local that ends with this call.
    provider.setDelegate(nullptr);
    return std::move(*answer.result);
}

LocateComputer desktopLocationService()
{
    return [] {
        // The service answers through Qt's event loop, which the command line otherwise never runs.
        static int argc = 1;
        static char name[] = "tidelumine-cli";
        static char* argv[] = { name, nullptr };
        std::optional<QCoreApplication> application;
        // An application that already exists is reused; one made here ends with the call, after
        // `provider`, which is declared later and so destroyed first.
        if (!QCoreApplication::instance()) application.emplace(argc, argv);
        QtLocationProvider provider;
        return askForLocation(provider);
    };
}

} // namespace tl::cli
