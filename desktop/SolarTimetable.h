#pragma once

#include "engine/heic/DynamicWallpaper.h"
#include "engine/sun/TimeZone.h"
#include "platform/Date.h"
#include "platform/LocationProvider.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl::desktop {

// A day on the calendar of the place the times are worked out for.
struct CivilDay {
    int year = 2000;
    int month = 1;
    int day = 1;

    friend bool operator==(const CivilDay&, const CivilDay&) = default;
};

// Today on the process's local clock.
CivilDay localToday();

// The day as YYYY-MM-DD, and back: none for text of another shape or a day no calendar has.
std::string dayText(const CivilDay& day);
std::optional<CivilDay> parseDay(std::string_view text);

// The place, the day and the zone whose clock the times are read on.
struct SolarDay {
    Location place { 0, 0 };
    CivilDay day;
    TimeZone zone = TimeZone::utc();
};

// One image's turn in a 24-hour loop, in seconds after the day's first instant: shown alone for
// `holdSeconds`, then cross-faded into the next slot's image for `fadeSeconds`.
struct TimedSlot {
    std::size_t imageIndex = 0;
    int startSecond = 0;
    int holdSeconds = 0;
    int fadeSeconds = 0;
};

// A frame left out on this day because the sun never stands at its altitude on its side of noon.
struct DistantFrame {
    std::size_t imageIndex = 0;
    double nearestDegrees = 0; // the smallest gap between the sun's altitude and the frame's
    int nearestSecond = 0; // when that happens, after the day's first instant
};

// Slots in the order they are shown, starting with the earliest; their spans add up to 86400 s.
struct DayLoop {
    std::vector<TimedSlot> turns;
    std::vector<DistantFrame> distantFrames; // in file order
};

// The first instant of `day` on the zone's clock: its midnight, or where the clocks skip midnight
// (moved forward at 00:00) the moment they show the day at all; where midnight happens twice, the first.
Date dayStart(const CivilDay& day, const TimeZone& zone);

// What the zone's clock shows at `instant`: the day and the seconds since that day's 00:00.
struct ClockReading {
    CivilDay day;
    int second = 0;
};
ClockReading clockReading(Date instant, const TimeZone& zone);

// Each frame is shown while its light matches the sky's: the frame of the sun's side of noon (the
// frames' azimuths tell which side each was taken on) whose altitude is nearest the sun's, even
// while the sun is below every frame of that side. The loop starts at the day's first instant.
DayLoop dayLoop(const SolarSchedule& schedule, const SolarDay& solarDay);
// Each frame starts at its fraction of the day.
DayLoop dayLoop(const TimeOfDaySchedule& schedule);

} // namespace tl::desktop
