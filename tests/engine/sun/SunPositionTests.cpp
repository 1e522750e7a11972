/*
 * Checks the solar position calculation against fixed reference values and against properties it
 * must keep. Each test calls sunPosition with an instant, a time zone and a latitude and longitude
 * in degrees, and reads back elevation and azimuth in degrees. Reference instants are built with
 * clockDate, which turns a wall-clock reading at a given UTC offset into an absolute Date, so the
 * same instant can be described in any zone. The zone test uses ScopedLocalZone so that
 * TimeZone::current() follows a daylight-saving rule while it runs.
 */
#include "engine/sun/SolarPositionService.h"
#include "tests/engine/sun/TimeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tl {
namespace {

using test::clockDate;

// Allowed gap in degrees between computed and reference angles, used for both elevation and
// azimuth.
constexpr double kTolerance = 0.01;
// Seconds in an hour; zone offsets below are in seconds east of UTC, so -7 * kHour is UTC-7.
constexpr int kHour = 3600;

// One reference case: date is the absolute instant, zoneOffset is the fixed zone it is evaluated
// in, and the last four fields are latitude, longitude, expected elevation and expected azimuth,
// all in degrees.
struct Reference {
    Date date;
    int zoneOffset;
    double latitude;
    double longitude;
    double elevation;
    double azimuth;
};

// Expected values from the NOAA solar calculator spreadsheet (NOAA_Solar_Calculations_day.xls),
// evaluated independently with its own formulas and without atmospheric refraction.
const Reference kReferences[] = {
    { clockDate(2024, 6, 21, 12, 0, 0, -7 * kHour), -7 * kHour, 40.0, -105.0, 73.4304, 178.4007 },
    { clockDate(2000, 1, 1, 12, 0, 0), 0, 51.5, 0.0, 15.4640, 179.2120 },
    // Boulder at the 2010 June solstice, local MDT.
    { clockDate(2010, 6, 21, 0, 0, 0, -6 * kHour), -6 * kHour, 40.0, -105.0, -24.9508, 344.3849 },
    { clockDate(2010, 6, 21, 6, 0, 0, -6 * kHour), -6 * kHour, 40.0, -105.0, 3.9315, 62.4319 },
    { clockDate(2010, 6, 21, 9, 0, 0, -6 * kHour), -6 * kHour, 40.0, -105.0, 37.0376, 89.0080 },
    { clockDate(2010, 6, 21, 12, 0, 0, -6 * kHour), -6 * kHour, 40.0, -105.0, 68.9238, 137.1700 },
    { clockDate(2010, 6, 21, 15, 0, 0, -6 * kHour), -6 * kHour, 40.0, -105.0, 60.1294, 245.2647 },
    { clockDate(2010, 6, 21, 18, 0, 0, -6 * kHour), -6 * kHour, 40.0, -105.0, 26.3022, 279.4647 },
    // Before 1970.
    { clockDate(1950, 3, 15, 10, 30, 0, 1 * kHour), 1 * kHour, 48.85, 2.35, 29.4712, 135.7599 },
    { clockDate(1900, 12, 1, 7, 15, 30, -5 * kHour), -5 * kHour, -33.9, 151.2, -30.4326, 204.0077 },
};

// Each reference is evaluated in its own fixed zone; the failure message names the instant by its
// Unix seconds so a failing row can be found.
TEST(SunPositionTest, MatchesNoaaReferenceValues)
{
    for (const auto& reference : kReferences) {
        const auto position = SolarPositionService::sunPosition(
            reference.date, TimeZone::fixed(reference.zoneOffset), reference.latitude, reference.longitude);
        EXPECT_NEAR(position.elevation, reference.elevation, kTolerance) << reference.date.secondsSinceUnixEpoch();
        EXPECT_NEAR(position.azimuth, reference.azimuth, kTolerance) << reference.date.secondsSinceUnixEpoch();
    }
}

TEST(SunPositionTest, ZonePassedDoesNotChangeTheResult)
{
    // Makes the process's local zone a daylight-saving rule, so TimeZone::current() is neither UTC
    // nor a plain fixed offset during this test.
    const test::ScopedLocalZone mountain { test::kMountainTime };
    // The current zone plus fixed offsets from UTC-10 to UTC+14, including 19800 seconds (5 h 30
    // min), which is not a whole number of hours.
    const TimeZone zones[]
        = { TimeZone::current(), TimeZone::fixed(-10 * kHour), TimeZone::fixed(19800), TimeZone::fixed(14 * kHour) };
    for (const auto& reference : kReferences) {
        // Fractions of a second added to each instant check that sub-second parts pick up no
        // zone-dependent difference either.
        for (const double fraction : { 0.0, 0.25, 0.75 }) {
            const Date date = reference.date.adding(fraction);
            // The UTC result is the baseline; with a 1e-9 tolerance every other zone must give
            // effectively the same angles, so the zone must not shift the instant.
            const auto expected = sunPosition(date, TimeZone::utc(), reference.latitude, reference.longitude);
            for (const auto& zone : zones) {
                const auto position = sunPosition(date, zone, reference.latitude, reference.longitude);
                EXPECT_NEAR(position.elevation, expected.elevation, 1e-9);
                EXPECT_NEAR(position.azimuth, expected.azimuth, 1e-9);
            }
        }
    }
}

TEST(SunPositionTest, StaysInRangeAndOnTheRightSideThroughTheYear)
{
    // Latitudes run from near each pole through the equator and 23.44 degrees; 6 latitudes by 365
    // days by 24 hours is 52560 positions, and ASSERT stops at the first bad one.
    for (const double latitude : { -89.9, -45.0, 0.0, 23.44, 45.0, 89.9 }) {
        for (int day = 0; day < 365; ++day) {
            for (int hour = 0; hour < 24; ++hour) {
                // Date::adding takes seconds, so each day adds 86400 to the 2023-01-01 instant at
                // the given UTC hour.
                const Date date = clockDate(2023, 1, 1, hour, 0, 0).adding(day * 86400.0);
                const auto position = sunPosition(date, TimeZone::utc(), latitude, 0.0);
                // Azimuth must lie in [0, 360) and elevation in [-90, 90].
                ASSERT_GE(position.azimuth, 0.0);
                ASSERT_LT(position.azimuth, 360.0);
                ASSERT_GE(position.elevation, -90.0);
                ASSERT_LE(position.elevation, 90.0);
                // On the Greenwich meridian the clock stays within 17 minutes of solar time.
                if (hour >= 1 && hour <= 11) {
                    // From 01:00 to 11:00 UTC the sun must be in the eastern half, azimuth below
                    // 180; the references show azimuth growing clockwise from north, about 62 at
                    // 06:00 and 279 at 18:00 local time.
                    ASSERT_LT(position.azimuth, 180.0) << latitude << " " << day << " " << hour;
                }
                // Hour 12 is skipped because within 17 minutes of solar noon the azimuth may fall
                // either side of 180; hours 13 to 23 must give more than 180.
                if (hour >= 13) {
                    ASSERT_GT(position.azimuth, 180.0) << latitude << " " << day << " " << hour;
                }
                // At UTC midnight the sun must be below the horizon, but only checked within 60
                // degrees of the equator, where it cannot stay up all night; hour 0 gets no side
                // check.
                if (hour == 0 && std::abs(latitude) < 60.0) {
                    ASSERT_LT(position.elevation, 0.0) << latitude << " " << day;
                }
            }
        }
    }
}

// At Unix time 0, 00:00 UTC, longitude -90 on the equator is near 18:00 solar time, so one second
// moves the elevation measurably; the checks then show fractional seconds are floored, not
// truncated toward zero.
TEST(SunPositionTest, ClockTimeUsesWholeSecondsFlooredAlsoBefore1970)
{
    // On the equator at local 18:00 the sun sinks about 0.004 degrees a second.
    const auto at = [](double unixSeconds) {
        return sunPosition(Date::sinceUnixEpoch(unixSeconds), TimeZone::utc(), 0.0, -90.0).elevation;
    };
    // A one-second step must change elevation by more than 2e-3 degrees, so the next two checks
    // can tell whole seconds apart.
    ASSERT_GT(std::abs(at(0.0) - at(-1.0)), 2e-3);
    // -0.5 s must match -1 s, as floor gives -1; truncation toward zero would give 0 and fail
    // here.
    EXPECT_NEAR(at(-0.5), at(-1.0), 1e-4);
    // 0.5 s floors to 0 s.
    EXPECT_NEAR(at(0.5), at(0.0), 1e-4);
}

TEST(SunPositionTest, LongitudesOutsideTheUsualRangeWrapAroundAndNeverHang)
{
    // clockDate without an offset gives 18:00 UTC.
    const Date date = clockDate(2010, 6, 21, 18, 0, 0);
    const auto base = sunPosition(date, TimeZone::utc(), 40.0, -105.0);
    // 255 is -105 + 360, -465 is -105 - 360, and the last value is 1000 turns away; each must
    // return and give the -105 result within 1e-6 degrees.
    for (const double longitude : { 255.0, -465.0, -105.0 + 360.0 * 1000.0 }) {
        const auto wrapped = sunPosition(date, TimeZone::utc(), 40.0, longitude);
        EXPECT_NEAR(wrapped.elevation, base.elevation, 1e-6);
        EXPECT_NEAR(wrapped.azimuth, base.azimuth, 1e-6);
    }
    // An infinite longitude cannot be reduced to a turn, and both angles must come out NaN rather
    // than a number.
    const auto infinite = sunPosition(date, TimeZone::utc(), 40.0, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(infinite.elevation));
    EXPECT_TRUE(std::isnan(infinite.azimuth));
}

} // namespace
} // namespace tl
