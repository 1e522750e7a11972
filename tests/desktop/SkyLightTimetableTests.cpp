#include "DesktopTestSupport.h"
#include "desktop/GnomeBackground.h"
#include "engine/sun/TimeTestSupport.h"
#include "support/TestImageFiles.h"

#include <gnome-bg/gnome-bg-slide-show.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>

namespace tl {
namespace {

namespace fs = std::filesystem;
using namespace desktop;

struct Place {
    const char* name;
    Location location;
    const char* zoneRule;
};

const Place kAmsterdam { "Amsterdam", { 52.37, 4.90 }, "CET-1CEST,M3.5.0,M10.5.0/3" };
const Place kSouth { "40 S", { -40.0, 4.90 }, "UTC0" };

bool rising(SunPlacement sun)
{
    return sun.azimuthDegrees < 180;
}

// The frame whose light matches the sky: among the frames taken on the sun's side of noon (all of
// them when that side has none), the one whose altitude is nearest the sun's.
std::size_t skyFrame(const SolarSchedule& schedule, SunPlacement sun)
{
    std::vector<SolarFrame> side;
    std::copy_if(schedule.frames.begin(), schedule.frames.end(), std::back_inserter(side),
        [&](const SolarFrame& frame) { return rising(frame.sun) == rising(sun); });
    if (side.empty()) side = schedule.frames;
    return std::min_element(side.begin(), side.end(), [&](const SolarFrame& a, const SolarFrame& b) {
        return std::abs(a.sun.altitudeDegrees - sun.altitudeDegrees)
            < std::abs(b.sun.altitudeDegrees - sun.altitudeDegrees);
    })->imageIndex;
}

struct Slide {
    double seconds;
    std::string file; // "" while cross-fading
};

// The slideshow's slides in order; GNOME's reader lists only the still ones, so the file is read.
std::vector<Slide> slidesOf(const std::string& xml)
{
    std::vector<Slide> slides;
    const std::regex slide(R"(<(static|transition)[^>]*>\s*<duration>(\d+)</duration>\s*<(file|from)>([^<]*)<)");
    for (std::sregex_iterator it(xml.begin(), xml.end(), slide), end; it != end; ++it)
        slides.push_back({ std::stod((*it)[2]), (*it)[1] == "static" ? (*it)[4].str() : "" });
    return slides;
}

std::string shownAt(const std::vector<Slide>& slides, double startTime, Date instant)
{
    double total = 0;
    for (const Slide& slide : slides)
        total += slide.seconds;
    double offset = std::fmod(instant.secondsSinceUnixEpoch() - startTime, total);
    if (offset < 0) offset += total;
    for (const Slide& slide : slides) {
        if (offset < slide.seconds) return slide.file;
        offset -= slide.seconds;
    }
    return "";
}

struct DayScore {
    double matchingShare = 0;
    double worstError = 0; // degrees between the sun's altitude and the shown frame's
    double worstAllowed = 0; // the same for the sky's own frame
};

// Installs the slideshow for `day` and asks GNOME's own reader, minute by minute over that day on
// the place's clock, which frame it shows.
DayScore scoreDay(const SolarSchedule& schedule, const Place& place, CivilDay day)
{
    const test::ScopedLocalZone zone(place.zoneRule);
    const SolarDay solarDay { place.location, day, TimeZone::current() };
    const test::ScratchFolder scratch;
    std::map<std::size_t, fs::path> files;
    std::map<std::string, std::size_t> frameOfFile;
    for (const SolarFrame& frame : schedule.frames) {
        files[frame.imageIndex] = scratch.path / ("frame-" + std::to_string(frame.imageIndex) + ".jpg");
        frameOfFile[files[frame.imageIndex].string()] = frame.imageIndex;
    }
    const fs::path xml = scratch.path / "day.xml";
    const std::string text = slideshowXml(dayLoop(schedule, solarDay), day, solarDay.zone, files);
    std::ofstream(xml) << text;
    // GNOME's reader says when the loop starts on the local clock and how long it lasts.
    const test::GnomeReaderLeaksIgnored ignored;
    g_autoptr(GnomeBGSlideShow) show = gnome_bg_slide_show_new(xml.c_str());
    EXPECT_TRUE(gnome_bg_slide_show_load(show, nullptr));
    const std::vector<Slide> slides = slidesOf(text);
    EXPECT_DOUBLE_EQ(gnome_bg_slide_show_get_total_duration(show), 86400.0);
    // GNOME looks at a still again only every 1/64 of its length: a long one would hold up the next fade.
    for (const Slide& slide : slides) {
        EXPECT_GT(slide.seconds, 0);
        if (!slide.file.empty()) {
            EXPECT_LE(slide.seconds, 1800) << slide.file;
        }
    }
    // GNOME counts the loop from the same instant as the times were worked out from.
    const Date midnight = dayStart(day, solarDay.zone);
    EXPECT_EQ(gnome_bg_slide_show_get_start_time(show), midnight.secondsSinceUnixEpoch());
    const std::chrono::sys_days next = std::chrono::sys_days {
        std::chrono::year { day.year } / std::chrono::month { static_cast<unsigned>(day.month) }
        / std::chrono::day { static_cast<unsigned>(day.day) }
    } + std::chrono::days { 1 };
    const std::chrono::year_month_day nextDay { next };
    const CivilDay tomorrow { static_cast<int>(nextDay.year()), static_cast<int>(unsigned(nextDay.month())),
        static_cast<int>(unsigned(nextDay.day())) };
    const int minutes = static_cast<int>(std::lround(
        (dayStart(tomorrow, solarDay.zone).secondsSinceUnixEpoch() - midnight.secondsSinceUnixEpoch()) / 60));

    DayScore score;
    int matching = 0;
    for (int minute = 0; minute < minutes; ++minute) {
        const Date instant = midnight.adding(minute * 60.0 + 30);
        const SunPlacement sun = test::sunAt(instant, place.location.latitude, place.location.longitude);
        const std::size_t sky = skyFrame(schedule, sun);
        score.worstAllowed
            = std::max(score.worstAllowed, std::abs(schedule.frames[sky].sun.altitudeDegrees - sun.altitudeDegrees));
        const auto shown = frameOfFile.find(shownAt(slides, gnome_bg_slide_show_get_start_time(show), instant));
        if (shown == frameOfFile.end()) continue; // cross-fading
        matching += shown->second == sky;
        score.worstError = std::max(
            score.worstError, std::abs(schedule.frames[shown->second].sun.altitudeDegrees - sun.altitudeDegrees));
    }
    score.matchingShare = static_cast<double>(matching) / minutes;
    return score;
}

void expectFollowsTheSky(const SolarSchedule& schedule, const Place& place, CivilDay day)
{
    SCOPED_TRACE(std::string(place.name) + " " + std::to_string(day.year) + "-" + std::to_string(day.month) + "-"
        + std::to_string(day.day));
    const DayScore score = scoreDay(schedule, place, day);
    std::printf("%s %d-%02d-%02d: %.1f %% of minutes match, worst altitude error %.1f deg (frames allow %.1f)\n",
        place.name, day.year, day.month, day.day, 100 * score.matchingShare, score.worstError, score.worstAllowed);
    EXPECT_GE(score.matchingShare, 0.90);
    EXPECT_LE(score.worstError, score.worstAllowed + 3);
}

const CivilDay kSeasons[] = { { 2026, 3, 20 }, { 2026, 6, 21 }, { 2026, 9, 22 }, { 2026, 12, 21 } };

TEST(SkyLightTimetable, TheShownFrameMatchesTheSkysLightOnEveryDayOfTheYear)
{
    const SolarSchedule amsterdamProject = test::solsticeProject(kAmsterdam.location);
    for (const CivilDay& day : kSeasons) {
        expectFollowsTheSky(amsterdamProject, kAmsterdam, day);
        expectFollowsTheSky(amsterdamProject, kSouth, day);
        expectFollowsTheSky(test::solsticeProject(kSouth.location), kSouth, day);
    }
}

// The sample project's frames, at the sun positions its file gives them.
SolarSchedule sampleProject()
{
    std::ifstream in(fs::path(TIDELUMINE_SAMPLES_DIR) / "Seaside.vorrind" / "project.json");
    const nlohmann::json project = nlohmann::json::parse(in);
    SolarSchedule schedule;
    for (const nlohmann::json& image : project.at("images"))
        schedule.frames.push_back(
            { schedule.frames.size(), { image.at("altitude").get<double>(), image.at("azimuth").get<double>() } });
    return schedule;
}

TEST(SkyLightTimetable, TheSamplesFramesFollowTheSkyInBothHemispheres)
{
    const SolarSchedule sample = sampleProject();
    ASSERT_GE(sample.frames.size(), 2u);
    for (const CivilDay& day : kSeasons) {
        expectFollowsTheSky(sample, kAmsterdam, day);
        expectFollowsTheSky(sample, kSouth, day);
    }
}

TEST(SkyLightTimetable, DaysOnWhichTheClocksChangeKeepTheSkysLight)
{
    const SolarSchedule amsterdamProject = test::solsticeProject(kAmsterdam.location);
    for (const CivilDay& day : { CivilDay { 2026, 3, 29 }, CivilDay { 2026, 10, 25 } })
        expectFollowsTheSky(amsterdamProject, kAmsterdam, day);
}

// Chile moves its clocks forward at midnight, so 6 September 2026 starts at 01:00; the Azores move
// them forward at midnight in March and back to midnight in October, when midnight comes twice.
const Place kSantiago { "Santiago", { -33.45, -70.67 }, "<-04>4<-03>,M9.1.0/0,M4.1.0/0" };
const Place kAzores { "Ponta Delgada", { 37.74, -25.67 }, "<-01>1<+00>,M3.5.0/0,M10.5.0/1" };

TEST(SkyLightTimetable, ZonesWhoseClocksChangeAtMidnightStartTheLoopWhereGnomeDoes)
{
    EXPECT_EQ(dayStart({ 2026, 9, 6 }, TimeZone::fixed(0)), test::clockDate(2026, 9, 6, 0, 0, 0));
    {
        const test::ScopedLocalZone zone(kSantiago.zoneRule);
        EXPECT_EQ(dayStart({ 2026, 9, 6 }, TimeZone::current()), test::clockDate(2026, 9, 6, 1, 0, 0, -3 * 3600));
    }
    {
        const test::ScopedLocalZone zone(kAzores.zoneRule);
        EXPECT_EQ(dayStart({ 2026, 3, 29 }, TimeZone::current()), test::clockDate(2026, 3, 29, 1, 0, 0));
        EXPECT_EQ(dayStart({ 2026, 10, 25 }, TimeZone::current()), test::clockDate(2026, 10, 25, 0, 0, 0));
    }
    expectFollowsTheSky(test::solsticeProject(kSantiago.location), kSantiago, { 2026, 9, 6 });
    const SolarSchedule azores = test::solsticeProject(kAzores.location);
    expectFollowsTheSky(azores, kAzores, { 2026, 3, 29 });
    expectFollowsTheSky(azores, kAzores, { 2026, 10, 25 });
}

} // namespace
} // namespace tl
