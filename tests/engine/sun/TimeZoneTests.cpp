/*
 * Checks TimeZone::secondsFromGMT, the offset in seconds east of UTC at a given instant: fixed
 * zones return their offset at every instant, the local zone follows the TZ rule set by
 * ScopedLocalZone, and instants it cannot place give 0.
 */
#include "engine/sun/TimeZone.h"
#include "tests/engine/sun/TimeTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace tl {
namespace {

TEST(TimeZoneTest, FixedZonesKeepTheirOffsetAtEveryInstant)
{
    // One instant in 2024 and one in 1900, before the Unix epoch.
    for (const Date date : { test::clockDate(2024, 6, 21, 12, 0, 0), test::clockDate(1900, 1, 1, 0, 0, 0) }) {
        EXPECT_EQ(TimeZone::utc().secondsFromGMT(date), 0);
        EXPECT_EQ(TimeZone::fixed(-25200).secondsFromGMT(date), -25200);
        EXPECT_EQ(TimeZone::fixed(19800).secondsFromGMT(date), 19800);
    }
}

TEST(TimeZoneTest, LocalZoneFollowsDaylightSavingPerInstant)
{
    const test::ScopedLocalZone mountain { test::kMountainTime };
    const TimeZone local = TimeZone::current();

    // Under the Mountain rule a June instant is in summer time, UTC-6, and a January one in UTC-7.
    EXPECT_EQ(local.secondsFromGMT(test::clockDate(2010, 6, 21, 12, 0, 0)), -21600);
    EXPECT_EQ(local.secondsFromGMT(test::clockDate(2010, 1, 15, 12, 0, 0)), -25200);
    // 02:00 MDT on 2010-11-07 is the end of summer time.
    EXPECT_EQ(local.secondsFromGMT(test::clockDate(2010, 11, 7, 7, 59, 59.5)), -21600);
    // 08:00 UTC is the switch instant itself and already reads UTC-7; half a second earlier still
    // reads UTC-6, so the change is placed to within a fraction of a second.
    EXPECT_EQ(local.secondsFromGMT(test::clockDate(2010, 11, 7, 8, 0, 0)), -25200);
}

TEST(TimeZoneTest, LocalZoneCountsUnplaceableInstantsAsUtc)
{
    const test::ScopedLocalZone mountain { test::kMountainTime };
    const TimeZone local = TimeZone::current();

    // Instants too large, too small or not finite for the local conversion all fall back to an
    // offset of 0 instead of failing.
    EXPECT_EQ(local.secondsFromGMT(Date::sinceUnixEpoch(1e17)), 0); // a year beyond int
    EXPECT_EQ(local.secondsFromGMT(Date::sinceUnixEpoch(1e30)), 0); // beyond time_t
    EXPECT_EQ(local.secondsFromGMT(Date::sinceUnixEpoch(-1e30)), 0);
    EXPECT_EQ(local.secondsFromGMT(Date::sinceUnixEpoch(std::numeric_limits<double>::quiet_NaN())), 0);
    EXPECT_EQ(local.secondsFromGMT(Date::sinceUnixEpoch(std::numeric_limits<double>::infinity())), 0);
}

} // namespace
} // namespace tl
