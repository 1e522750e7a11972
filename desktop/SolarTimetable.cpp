/*
 * Works out the 24-hour image loops of dynamic wallpapers and the calendar arithmetic they rest
 * on. For a solar schedule, dayStart finds the day's first instant on the zone's clock, then
 * dayLoop samples the sun each minute, asks SkyMatcher which frame fits, bisects every change of
 * frame to the second and hands the changes to skyLoop, which turns them into slots; frames never
 * picked are listed with their nearest approach. A time-of-day schedule goes through loopFrom
 * instead, which sorts the start seconds and spreads them apart before cutting slots. The day's
 * text form, its parsing and today's local date sit alongside.
 */
#include "desktop/SolarTimetable.h"

#include "engine/sun/SunPosition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <utility>

namespace tl::desktop {

CivilDay localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r reads the process's zone; tm_year counts from 1900 and tm_mon from 0, hence the
    // additions below.
    localtime_r(&now, &local);
    return { local.tm_year + 1900, local.tm_mon + 1, local.tm_mday };
}

std::string dayText(const CivilDay& day)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

std::optional<CivilDay> parseDay(std::string_view text)
{
    // A non-digit makes the field -1, which the range check below refuses; "2024-0a-05" gives
    // month -1.
    const auto digits = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    // The shape is checked first because digits indexes the text without bounds checks.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const CivilDay day { digits(0, 4), digits(5, 2), digits(8, 2) };
    if (day.year < 0 || day.month < 1 || day.day < 1) return std::nullopt;
    // ok() refuses days that do not exist, such as 2023-02-29 or month 13.
    const std::chrono::year_month_day date { std::chrono::year { day.year },
        std::chrono::month { static_cast<unsigned>(day.month) }, std::chrono::day { static_cast<unsigned>(day.day) } };
    if (!date.ok()) return std::nullopt;
    return day;
}

namespace {

constexpr int kDaySeconds = 86400;
// The sun is sampled once a minute; fades last at most five minutes.
constexpr int kSampleStep = 60;
constexpr int kLongestFade = 300;

struct FrameStart {
    std::size_t imageIndex;
    int second;
};

// Frames that would start at the same moment are pushed apart so each is shown for a while; the
// backward pass keeps the last one clear of the loop's end.
void spreadApart(std::vector<FrameStart>& starts)
{
    const int count = static_cast<int>(starts.size());
    // count is never zero here, as loopFrom returns early on no frames; with 2000 frames the gap
    // is 86400 / 2000 = 43 s instead of 60.
    const int gap = std::max(1, std::min(kSampleStep, kDaySeconds / count));
    for (int i = 1; i < count; ++i)
        starts[i].second = std::max(starts[i].second, starts[i - 1].second + gap);
    int limit = starts.front().second + kDaySeconds;
    for (int i = count - 1; i > 0; --i) {
        starts[i].second = std::min(starts[i].second, limit - gap);
        limit = starts[i].second;
    }
}

DayLoop loopFrom(std::vector<FrameStart> starts)
{
    DayLoop loop;
    if (starts.empty()) return loop;
    // The stable sort keeps file order among frames at the same second, so spreading pushes the
    // later-listed ones later.
    std::stable_sort(
        starts.begin(), starts.end(), [](const FrameStart& a, const FrameStart& b) { return a.second < b.second; });
    spreadApart(starts);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The last slot runs until the first start a day later, so the spans add up to exactly
        // 86400.
        const int end = i + 1 < starts.size() ? starts[i + 1].second : starts.front().second + kDaySeconds;
        const int span = end - starts[i].second;
        // A quarter of the span, capped at 300 s: a 600 s span holds 450 s and fades 150 s; a lone
        // frame would only fade into itself.
        const int fade = starts.size() == 1 ? 0 : std::min(kLongestFade, span / 4);
        // Spreading can push a start past 86400, so it is wrapped back into the day.
        loop.turns.push_back({ starts[i].imageIndex, starts[i].second % kDaySeconds, span - fade, fade });
    }
    return loop;
}

} // namespace

namespace {

constexpr double kWidestOffset = 15 * 3600.0; // further from UTC than any zone's clock
constexpr double kCoarseStep = 15 * 60.0; // no zone changes its clock twice in this time

double unixDay(const CivilDay& day)
{
    using namespace std::chrono;
    const sys_days days { year { day.year } / month { static_cast<unsigned>(day.month) }
        / std::chrono::day { static_cast<unsigned>(day.day) } };
    return static_cast<double>(days.time_since_epoch().count());
}

// Days since 1970-01-01 that the zone's clock shows at `instant`.
double clockDay(Date instant, const TimeZone& zone)
{
    // floor puts a local time before 1970 on the earlier day, not day 0.
    return std::floor((instant.secondsSinceUnixEpoch() + zone.secondsFromGMT(instant)) / kDaySeconds);
}

} // namespace

Date dayStart(const CivilDay& day, const TimeZone& zone)
{
    const double wanted = unixDay(day);
    const auto reached = [&](double seconds) { return clockDay(Date::sinceUnixEpoch(seconds), zone) >= wanted; };
    // The first quarter hour that shows the day, from before any zone could, then the second within it;
    // a clock set back across midnight cannot make a later return to the day look like its start.
    double after = wanted * kDaySeconds - kWidestOffset;
    while (!reached(after))
        after += kCoarseStep;
    double before = after - kCoarseStep;
    // before never shows the day and after always does, so halving closes on the first second that
    // shows it.
    while (after - before > 1) {
        const double middle = std::floor((before + after) / 2);
        (reached(middle) ? after : before) = middle;
    }
    return Date::sinceUnixEpoch(after);
}

ClockReading clockReading(Date instant, const TimeZone& zone)
{
    const double local = instant.secondsSinceUnixEpoch() + zone.secondsFromGMT(instant);
    // floor keeps the second in 0..86399 even for local times before 1970.
    const double days = std::floor(local / kDaySeconds);
    const std::chrono::year_month_day date { std::chrono::sys_days { std::chrono::days { static_cast<int>(days) } } };
    return { { static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                 static_cast<int>(unsigned(date.day())) },
        static_cast<int>(local - days * kDaySeconds) };
}

namespace {

bool risingSide(SunPlacement sun)
{
    // Azimuths under 180 count as the rising side, both for the frames and for the sun.
    return sun.azimuthDegrees < 180;
}

// The frame whose light matches the sky's: of the frames taken on the sun's side of noon, the one
// nearest the sun's altitude. A side without frames borrows them all.
class SkyMatcher {
public:
    explicit SkyMatcher(const SolarSchedule& schedule)
    {
        for (const SolarFrame& frame : schedule.frames)
            (risingSide(frame.sun) ? rising_ : setting_).push_back(frame);
        // Borrowing makes both sides non-empty for any non-empty schedule, which frameFor needs;
        // dayLoop never builds a matcher for an empty one.
        if (rising_.empty()) rising_ = setting_;
        if (setting_.empty()) setting_ = rising_;
    }

    std::size_t frameFor(SunPlacement sun) const
    {
        const std::vector<SolarFrame>& side = risingSide(sun) ? rising_ : setting_;
        const SolarFrame* nearest = nullptr;
        // Strict < keeps the earliest frame in file order on a tie.
        for (const SolarFrame& frame : side) {
            if (!nearest
                || std::abs(frame.sun.altitudeDegrees - sun.altitudeDegrees)
                    < std::abs(nearest->sun.altitudeDegrees - sun.altitudeDegrees))
                nearest = &frame;
        }
        return nearest->imageIndex;
    }

private:
    std::vector<SolarFrame> rising_;
    std::vector<SolarFrame> setting_;
};

// The loop follows the day's own sky from its first instant, so a day whose clocks change starts
// right too; each change of frame is found to the second.
DayLoop skyLoop(const std::vector<FrameStart>& changes)
{
    DayLoop loop;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const FrameStart& next = changes[(i + 1) % changes.size()];
        // The last change runs to the day's end, and its fade goes into the first slot, as the
        // loop repeats.
        const int end = i + 1 < changes.size() ? next.second : kDaySeconds;
        const int span = end - changes[i].second;
        // Consecutive changes always differ, so a zero fade happens only when the last image is
        // also the first.
        const int fade = next.imageIndex == changes[i].imageIndex ? 0 : std::min(kLongestFade, span / 4);
        loop.turns.push_back({ changes[i].imageIndex, changes[i].second, span - fade, fade });
    }
    return loop;
}

} // namespace

DayLoop dayLoop(const SolarSchedule& schedule, const SolarDay& solarDay)
{
    if (schedule.frames.empty()) return {};
    const Date start = dayStart(solarDay.day, solarDay.zone);
    const auto sunAt = [&](int second) {
        const SunPosition sun
            = sunPosition(start.adding(second), solarDay.zone, solarDay.place.latitude, solarDay.place.longitude);
        return SunPlacement { sun.elevation, sun.azimuth };
    };
    const SkyMatcher matcher(schedule);
    // The first slot always starts at second 0 with whatever frame the sky shows then.
    std::vector<FrameStart> changes { { matcher.frameFor(sunAt(0)), 0 } };
    std::map<std::size_t, DistantFrame> nearestApproach;
    // Each minute also records, for every frame regardless of side, the sample where the sun's
    // altitude came closest to its own.
    for (int second = 0; second < kDaySeconds; second += kSampleStep) {
        const SunPlacement sun = sunAt(second);
        for (const SolarFrame& frame : schedule.frames) {
            const double gap = std::abs(frame.sun.altitudeDegrees - sun.altitudeDegrees);
            auto [entry, added]
                = nearestApproach.try_emplace(frame.imageIndex, DistantFrame { frame.imageIndex, gap, second });
            if (gap < entry->second.nearestDegrees) entry->second = { frame.imageIndex, gap, second };
        }
        const std::size_t frame = matcher.frameFor(sun);
        if (frame == changes.back().imageIndex) continue;
        // The previous sample showed the old frame and this one the new; halving finds the first
        // second of the new frame.
        int before = second - kSampleStep;
        int after = second;
        while (after - before > 1) {
            const int middle = (before + after) / 2;
            (matcher.frameFor(sunAt(middle)) == frame ? after : before) = middle;
        }
        changes.push_back({ frame, after });
    }
    DayLoop loop = skyLoop(changes);
    for (const SolarFrame& frame : schedule.frames) {
        const bool shown = std::any_of(loop.turns.begin(), loop.turns.end(),
            [&](const TimedSlot& slot) { return slot.imageIndex == frame.imageIndex; });
        // at() always finds the frame, as every frame was entered at second 0.
        if (!shown) loop.distantFrames.push_back(nearestApproach.at(frame.imageIndex));
    }
    return loop;
}

DayLoop dayLoop(const TimeOfDaySchedule& schedule)
{
    std::vector<FrameStart> starts;
    for (const TimedFrame& frame : schedule.frames) {
        // The fraction wraps into [0, 1), so 1.25 and 0.25 both start at 21600 s and -0.25 at
        // 64800 s; a non-finite one starts at midnight.
        const double fraction
            = std::isfinite(frame.dayFraction) ? frame.dayFraction - std::floor(frame.dayFraction) : 0;
        starts.push_back(
            { frame.imageIndex, std::min(kDaySeconds - 1, static_cast<int>(std::lround(fraction * kDaySeconds))) });
    }
    return loopFrom(std::move(starts));
}

} // namespace tl::desktop
