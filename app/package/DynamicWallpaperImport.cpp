/*
 * Turns a dynamic HEIC into the frames of a new project. importDynamicWallpaper wraps
 * importFrames, which opens the file with DynamicHeicReader, decodes each image in order, writes
 * it as a numbered PNG into the working folder and reads it back through readFrameFile. Only after
 * every image is written does place read the file's layout and fill in each frame's sun position,
 * light role or the project's mode, returning the notice the user sees. Clock-time layouts get
 * their sun positions computed on a fixed equinox day, at the given place or at the reference
 * place.
 */
#include "app/package/DynamicWallpaperImport.h"

#include "app/package/FrameFile.h"
#include "app/package/PackageLocation.h"
#include "engine/heic/DynamicHeicReader.h"
#include "engine/sun/SolarPositionService.h"
#include "platform/ExceptionText.h"
#include "platform/ImageDecoding.h"
#include "platform/Overloaded.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ranges>

namespace tl {
namespace {

namespace fs = std::filesystem;

// The spring equinox the clock times are placed on, fixed so a file opens the same every year.
Date springEquinox(const TimeZone& zone)
{
    using namespace std::chrono;
    // The same calendar day is used every year, so the same file always gets the same positions.
    const auto day = sys_days { year { 2024 } / March / 20 };
    // Seconds from the Unix epoch to 00:00 UTC on that day.
    const Date midnightUtc = Date::sinceUnixEpoch(static_cast<double>(day.time_since_epoch() / 1s));
    // Shifts to local midnight in `zone`. For example, a zone 7200 seconds ahead of GMT gives
    // 22:00 UTC the day before, which is midnight there.
    return midnightUtc.adding(-zone.secondsFromGMT(midnightUtc));
}

// Writes the magnitude with two decimals and picks the letter by sign. For example, -3.456 with
// 'E' and 'W' gives "3.46° W".
std::string degrees(double value, char positive, char negative)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f° %c", std::abs(value), value < 0 ? negative : positive);
    return text;
}

// Names the place actually used. Without `place` that is the reference place, flagged as having no
// known location.
std::string clockNotice(const std::optional<ClockPlace>& place)
{
    const Location where = place ? place->location : referenceClockPlace().location;
    return "This wallpaper shows its images by the clock. Each time was turned into the sun's position at "
        + degrees(where.latitude, 'N', 'S') + ", " + degrees(where.longitude, 'E', 'W')
        + (place ? "" : " (no location is known)") + " on the spring equinox.";
}

// Used when the layout holds no schedule (monostate).
constexpr const char* plainNotice
    = "This file has no dynamic-wallpaper information, so its images were opened as plain frames.";

// Gives the frames their places from the file's layout; the notice, if any, for the user.
std::optional<std::string> place(std::vector<WallpaperImage>& images, WallpaperMode& mode,
    const desktop::DynamicHeicReader& reader, const std::optional<ClockPlace>& clockPlace)
{
    return std::visit(Overloaded {
                          [&](std::monostate) -> std::optional<std::string> { return plainNotice; },
                          [&](const desktop::SolarSchedule& schedule) -> std::optional<std::string> {
                              // Walking backwards means the earliest entry for an image is written
                              // last. If entries 0 and 3 both name image 2, entry 0's sun position
                              // is the one kept.
                              for (const auto& frame : std::views::reverse(schedule.frames)) { // the first entry wins
                                  images[frame.imageIndex].altitude = frame.sun.altitudeDegrees;
                                  images[frame.imageIndex].azimuth = frame.sun.azimuthDegrees;
                              }
                              for (std::size_t i = 0; i < images.size(); ++i)
                                  images[i].isLight = reader.solarLight()[i];
                              return std::nullopt;
                          },
                          [&](const desktop::TimeOfDaySchedule& schedule) -> std::optional<std::string> {
                              // Missing place falls back to the reference place, matching what
                              // clockNotice reports.
                              const ClockPlace where = clockPlace.value_or(referenceClockPlace());
                              const Date midnight = springEquinox(where.zone);
                              for (const auto& frame : std::views::reverse(schedule.frames)) {
                                  // dayFraction is a share of the day after local midnight. For
                                  // example, 0.5 adds 43200 seconds, giving local noon.
                                  const auto sun
                                      = SolarPositionService::sunPosition(midnight.adding(frame.dayFraction * 86400.0),
                                          where.zone, where.location.latitude, where.location.longitude);
                                  images[frame.imageIndex].altitude = sun.elevation;
                                  images[frame.imageIndex].azimuth = sun.azimuth;
                              }
                              // A clock-time layout always yields a notice, whether or not a place
                              // was given.
                              return clockNotice(clockPlace);
                          },
                          [&](const desktop::AppearancePair& pair) -> std::optional<std::string> {
                              // Only the two images the pair names get a role here; the mode
                              // switch makes the project read them by appearance.
                              mode = WallpaperMode::appearance;
                              images[pair.darkImageIndex].isLight = false;
                              images[pair.lightImageIndex].isLight = true;
                              return std::nullopt;
                          },
                      },
        reader.wallpaper().layout);
}

// Stops at the first problem. A stop request seen before an image is decoded returns an error with
// `cancelled` set and no message.
Result<ImportedWallpaper, WallpaperImportError> importFrames(const fs::path& heic, const fs::path& workingFolder,
    const std::optional<ClockPlace>& clockPlace, std::stop_token stop,
    const std::function<void(std::size_t, std::size_t)>& progress)
{
    const auto reader = desktop::DynamicHeicReader::open(heic);
    if (!reader) return WallpaperImportError { reader.error().message() };
    const std::size_t count = reader.value().wallpaper().imageCount;
    ImportedWallpaper imported;
    const std::string stem = heic.stem().string();
    for (std::size_t i = 0; i < count; ++i) {
        if (stop.stop_requested()) return WallpaperImportError { {}, true };
        const auto pixels = reader.value().decodeImage(i);
        if (!pixels) return WallpaperImportError { pixels.error().message() };
        char number[32];
        // The stem plus a 1-based, two-digit number. For example, image 0 of "Sky.heic" becomes
        // "Sky-01.png", and index 99 becomes "Sky-100.png".
        std::snprintf(number, sizeof number, "-%02zu.png", i + 1);
        const fs::path file = workingFolder / (stem + number);
        // A PNG that fails to write or to read back ends the import, with a message naming the
        // working folder.
        auto frame = writePng(pixels.value(), file) ? readFrameFile(file) : std::nullopt;
        if (!frame)
            return WallpaperImportError { "The images could not be written to " + workingFolder.string() + "." };
        imported.images.push_back(std::move(*frame));
        if (progress) progress(i + 1, count);
    }
    // Placement waits until all frames exist, because the layout refers to them by image index.
    imported.notice = place(imported.images, imported.mode, reader.value(), clockPlace);
    return imported;
}

} // namespace

ClockPlace referenceClockPlace()
{
    // A fixed place on the UTC clock.
    return { { 40.0, 0.0 }, TimeZone::utc() };
}

bool isDynamicWallpaperFile(const fs::path& path)
{
    std::string extension = path.extension().string();
    // Lower-cases the extension so "Wall.HEIC" matches too.
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return extension == ".heic" || extension == ".heif";
}

std::optional<fs::path> openableForSelection(const fs::path& selection)
{
    std::error_code error;
    // Anything else, including a folder with a HEIC extension, is left to packageForSelection.
    if (isDynamicWallpaperFile(selection) && fs::is_regular_file(selection, error)) return selection;
    return packageForSelection(selection);
}

Result<ImportedWallpaper, WallpaperImportError> importDynamicWallpaper(const fs::path& heic,
    const fs::path& workingFolder, const std::optional<ClockPlace>& clockPlace, std::stop_token stop,
    const std::function<void(std::size_t, std::size_t)>& progress)
{
    // Runs on workers, where a throw (a failed allocation of a large frame) would end the program.
    try {
        return importFrames(heic, workingFolder, clockPlace, std::move(stop), progress);
    } catch (...) {
        return WallpaperImportError { currentExceptionText() };
    }
}

} // namespace tl
