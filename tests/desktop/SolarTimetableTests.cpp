#include "DesktopTestSupport.h"
#include "desktop/SolarTimetable.h"
#include "engine/sun/TimeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace tl {
namespace {

using namespace desktop;

int loopLength(const DayLoop& loop)
{
    return std::accumulate(loop.turns.begin(), loop.turns.end(), 0,
        [](int sum, const TimedSlot& slot) { return sum + slot.holdSeconds + slot.fadeSeconds; });
}

TEST(SolarTimetable, EachFrameStartsWhenTheSunReachesItsPositionAndTheLoopLastsADay)
{
    const test::ScopedLocalZone mountain(test::kMountainTime);
    const SolarDay day { { 39.74, -104.99 }, { 2026, 9, 3 }, TimeZone::current() };
    // Midnight is found on the zone's clock, summer time included.
    EXPECT_EQ(dayStart(day.day, day.zone), test::clockDate(2026, 9, 3, 0, 0, 0, -6 * 3600));

    SolarSchedule schedule;
    for (std::size_t hour = 0; hour < 24; ++hour)
        schedule.frames.push_back({ hour,
            test::sunAt(test::clockDate(2026, 9, 3, static_cast<int>(hour), 20, 0, -6 * 3600), 39.74, -104.99) });
    const DayLoop loop = dayLoop(schedule, day);
    EXPECT_TRUE(loop.distantFrames.empty());
    EXPECT_EQ(loopLength(loop), 86400);
    ASSERT_FALSE(loop.turns.empty());
    EXPECT_EQ(loop.turns.front().startSecond, 0);
    int turnStart = 0;
    for (const TimedSlot& slot : loop.turns) {
        SCOPED_TRACE(slot.imageIndex);
        EXPECT_EQ(slot.startSecond, turnStart);
        EXPECT_LE(slot.fadeSeconds, 300);
        turnStart += slot.holdSeconds + slot.fadeSeconds;
        // By daylight each frame is on at the time it was taken, when the sun stands at its altitude.
        const int takenAt = static_cast<int>(slot.imageIndex) * 3600 + 20 * 60;
        if (slot.imageIndex >= 8 && slot.imageIndex <= 18) {
            EXPECT_LE(slot.startSecond, takenAt);
            EXPECT_GT(turnStart, takenAt);
        }
    }
}

TEST(SolarTimetable, FramesTheSunNeverComesNearAreReportedWithTheirDistance)
{
    // Amsterdam's sun stands at most about 61 degrees high at the June solstice.
    const SolarDay amsterdam { { 52.37, 4.90 }, { 2026, 6, 21 }, TimeZone::fixed(7200) };
    const SolarSchedule overhead { { { 0, { 80, 180 } },
        { 1, test::sunAt(test::clockDate(2026, 6, 21, 9, 0, 0, 7200), 52.37, 4.90) },
        { 2, test::sunAt(test::clockDate(2026, 6, 21, 15, 0, 0, 7200), 52.37, 4.90) } } };
    const DayLoop summer = dayLoop(overhead, amsterdam);
    ASSERT_EQ(summer.distantFrames.size(), 1u);
    EXPECT_EQ(summer.distantFrames[0].imageIndex, 0u);
    EXPECT_NEAR(summer.distantFrames[0].nearestDegrees, 80 - 61.1, 0.3);
    EXPECT_NEAR(summer.distantFrames[0].nearestSecond, 13 * 3600 + 40 * 60, 600);

    // Polar night: in Longyearbyen the sun stays below the horizon all day in December.
    const SolarDay svalbard { { 78.22, 15.65 }, { 2026, 12, 21 }, TimeZone::fixed(3600) };
    const DayLoop winter
        = dayLoop(SolarSchedule { { { 0, { 10, 120 } }, { 1, { -30, 0 } }, { 2, { -5, 250 } } } }, svalbard);
    // Of the rising side's frames the one at -30 degrees stays nearer the sun all morning.
    ASSERT_EQ(winter.distantFrames.size(), 1u);
    EXPECT_NEAR(winter.distantFrames[0].nearestDegrees, 10 + 11.6, 0.5);
    EXPECT_EQ(loopLength(winter), 86400);
}

TEST(SolarTimetable, TheDayStartsToTheSecondWhateverTheZonesOffsetAndDaysAreReadOnlyWhole)
{
    // An offset that is no whole quarter hour, as old local mean times are.
    EXPECT_EQ(dayStart({ 2026, 6, 21 }, TimeZone::fixed(3 * 3600 + 1234)),
        test::clockDate(2026, 6, 21, 0, 0, 0, 3 * 3600 + 1234));
    EXPECT_EQ(dayStart({ 2026, 6, 21 }, TimeZone::fixed(-(9 * 3600 + 30 * 60 + 7))),
        test::clockDate(2026, 6, 21, 0, 0, 0, -(9 * 3600 + 30 * 60 + 7)));

    EXPECT_EQ(parseDay("2024-02-29"), (CivilDay { 2024, 2, 29 }));
    EXPECT_EQ(dayText({ 2026, 3, 9 }), "2026-03-09");
    for (const char* text : { "2026-02-29", "2026-13-01", "2026-04-31", "2026-00-10", "2026/06/21", "2026-06-21x",
             "2026-6-21", "20260-6-21", "2026-0a-21", "+026-06-21", "2026-06- 1", "2026-1/-21", "202:-06-21", "" })
        EXPECT_EQ(parseDay(text), std::nullopt) << text;
}

TEST(SolarTimetable, ADayWhoseFramesAreAllOnOneSideOfNoonStillHasAFullLoopAndNoFadeIntoItself)
{
    const SolarDay day { { 52.37, 4.90 }, { 2026, 12, 21 }, TimeZone::fixed(3600) };
    const DayLoop evening = dayLoop(SolarSchedule { { { 0, { 10, 200 } }, { 1, { -20, 260 } } } }, day);
    EXPECT_EQ(loopLength(evening), 86400);
    ASSERT_FALSE(evening.turns.empty());
    EXPECT_TRUE(evening.distantFrames.empty());

    // The night's frame shows at the loop's end and again at its start: it does not fade into itself.
    const DayLoop loop = dayLoop(test::solsticeProject({ 52.37, 4.90 }), day);
    ASSERT_EQ(loop.turns.back().imageIndex, loop.turns.front().imageIndex);
    EXPECT_EQ(loop.turns.back().fadeSeconds, 0);
    for (std::size_t i = 0; i + 1 < loop.turns.size(); ++i)
        EXPECT_GT(loop.turns[i].fadeSeconds, 0) << i;
}

// The image the loop shows at `second` after the day's start.
std::size_t shownAt(const DayLoop& loop, int second)
{
    for (const TimedSlot& slot : loop.turns)
        if (second >= slot.startSecond && second < slot.startSecond + slot.holdSeconds) return slot.imageIndex;
    return SIZE_MAX; // cross-fading
}

TEST(SolarTimetable, ASunBelowEveryFrameOfItsSideShowsThatSidesNearestFrameNotTheNightsDarkest)
{
    // A night frame on the evening side, then one on the morning side.
    const SolarSchedule nightInTheEvening { { { 0, { -36, 340 } }, { 1, { -2, 120 } }, { 2, { 15, 150 } },
        { 3, { 20, 210 } }, { 4, { -3, 240 } } } };
    const SolarSchedule nightInTheMorning { { { 0, { -36, 20 } }, { 1, { -2, 120 } }, { 2, { 15, 150 } },
        { 3, { 20, 210 } }, { 4, { -3, 240 } } } };
    struct Row {
        const char* place;
        Location location;
        int morning; // seconds after midnight on the zone's clock at which the sun is below -2 degrees
        int evening; // ... and below -3 degrees after noon
    };
    for (const Row& row : { Row { "52 N", { 52.37, 4.90 }, 7 * 3600 + 45 * 60, 17 * 3600 },
             Row { "70 N", { 69.65, 18.96 }, 10 * 3600, 13 * 3600 + 30 * 60 } }) {
        SCOPED_TRACE(row.place);
        const SolarDay day { row.location, { 2026, 12, 21 }, TimeZone::fixed(3600) };
        const Date start = dayStart(day.day, day.zone);
        EXPECT_LT(
            test::sunAt(start.adding(row.morning), row.location.latitude, row.location.longitude).altitudeDegrees, -2);
        EXPECT_LT(
            test::sunAt(start.adding(row.evening), row.location.latitude, row.location.longitude).altitudeDegrees, -3);
        EXPECT_EQ(shownAt(dayLoop(nightInTheEvening, day), row.morning), 1u);
        EXPECT_EQ(shownAt(dayLoop(nightInTheMorning, day), row.evening), 4u);
    }
}

TEST(SolarTimetable, FramesDueAtTheSameMomentEachGetATurn)
{
    const SolarDay day { { 52.37, 4.90 }, { 2026, 6, 21 }, TimeZone::fixed(7200) };
    const SunPlacement noon = test::sunAt(test::clockDate(2026, 6, 21, 13, 40, 0, 7200), 52.37, 4.90);
    const DayLoop loop = dayLoop(SolarSchedule { { { 0, noon }, { 1, noon }, { 2, noon } } }, day);
    EXPECT_EQ(loopLength(loop), 86400);
    for (const TimedSlot& slot : loop.turns)
        EXPECT_EQ(slot.imageIndex, 0u); // frames of one light: the first stands for them all

    // Clock times: sorted, wrapped past midnight, a lone frame held all day without a fade.
    const DayLoop clock = dayLoop(TimeOfDaySchedule { { { 0, 0.75 }, { 1, 1.25 }, { 2, 0.0 } } });
    ASSERT_EQ(clock.turns.size(), 3u);
    EXPECT_EQ(clock.turns[0].imageIndex, 2u);
    EXPECT_EQ(clock.turns[1].startSecond, 21600);
    EXPECT_EQ(clock.turns[1].holdSeconds + clock.turns[1].fadeSeconds, 43200);
    EXPECT_EQ(loopLength(clock), 86400);
    const DayLoop lone = dayLoop(TimeOfDaySchedule { { { 4, 0.5 } } });
    ASSERT_EQ(lone.turns.size(), 1u);
    EXPECT_EQ(lone.turns[0].holdSeconds, 86400);
    EXPECT_EQ(lone.turns[0].fadeSeconds, 0);
}

} // namespace
} // namespace tl
