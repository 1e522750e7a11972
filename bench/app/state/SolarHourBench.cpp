// Prints what the hour lookup and time-mode sorting of a timeline cost.
#include "app/state/AppState.h"

#include <chrono>
#include <iostream>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main()
{
    using namespace tl;

    // Times only the first call to solarTable; the printed label counts that call as building the
    // table.
    auto start = Clock::now();
    const auto rows = AppState::solarTable().size();
    std::cout << "solar table: " << rows << " rows built in " << microsecondsSince(start) << " us\n";

    // A fixed seed gives the same altitudes and azimuths on every run, so timings and checksums
    // compare across runs.
    std::mt19937 random{42};
    std::uniform_real_distribution<double> altitude{-60.0, 60.0};
    std::uniform_real_distribution<double> azimuth{0.0, 360.0};
    constexpr int lookups = 100000;
    double checksum = 0.0;
    start = Clock::now();
    // Summing the returned hours and printing the total keeps the lookups from being dropped as
    // unused work.
    for (int i = 0; i < lookups; ++i) checksum += AppState::hourForSolarPosition(altitude(random), azimuth(random));
    std::cout << "hour lookup: " << microsecondsSince(start) / lookups << " us each (checksum " << checksum << ")\n";

    // Timelines of 100 and then 1000 frames show how the cost grows, each with a fresh AppState
    // over in-memory defaults.
    for (const int count : {100, 1000}) {
        std::vector<WallpaperImage> timeline;
        for (int i = 0; i < count; ++i) {
            WallpaperImage image{.id = Uuid::random(), .fileName = "frame.png"};
            image.altitude = altitude(random);
            image.azimuth = azimuth(random);
            timeline.push_back(std::move(image));
        }
        InMemoryDefaults defaults;
        AppState state{defaults};
        start = Clock::now();
        state.setImages(std::move(timeline), WallpaperMode::time, false);
        // The elapsed microseconds are divided by 1000 to print milliseconds.
        std::cout << "sorting " << count << " frames by sun position: " << microsecondsSince(start) / 1000.0
                  << " ms\n";
    }
}
