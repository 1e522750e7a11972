#pragma once

#include "desktop/SolarTimetable.h"
#include "desktop/StagedWallpaperFolder.h"
#include "desktop/WallpaperSource.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl::desktop {

// Where a GNOME background goes: a folder for its images (and slideshow), and the file that lists
// it in the Settings' Background panel.
struct GnomeFolders {
    std::filesystem::path backgroundFolder;
    std::filesystem::path propertiesFile;
    // Ends the slideshow's name: GNOME keeps the slideshow it read for a path, so new times need a new name.
    std::string slideshowSuffix;
};

// <dataHome>/backgrounds/NAME and <dataHome>/gnome-background-properties/NAME.xml.
GnomeFolders userGnomeFolders(const std::filesystem::path& dataHome, std::string_view name);

// A folder of the wallpaper's own inside a folder the user named, holding its listing too, so a later
// install replaces only that folder and nothing else the user keeps there.
GnomeFolders gnomeFoldersInside(const std::filesystem::path& folder, std::string_view name);

// What was written: the picture for the desktop's light key (the slideshow in time mode) and, for a
// light/dark pair, the dark one; `notes` tell the user what the writer had to leave out or guess.
// An earlier install it replaced is kept aside while this lives, so a desktop that then refuses the
// new one can be given the earlier one back.
struct GnomeWallpaper {
    std::filesystem::path picture;
    std::optional<std::filesystem::path> darkPicture;
    std::filesystem::path propertiesFile;
    std::map<std::size_t, std::filesystem::path> images; // each image index's picture file
    std::vector<std::filesystem::path> written;
    std::vector<std::string> notes;
    ReplacedWallpaperFolder replaced;
};

// Writes more files into the staged folder before it is swapped in, with all paths known.
using BeforeSwap = std::function<Result<void, DesktopError>(const GnomeWallpaper&, const StagedWallpaperFolder&)>;

// Time mode becomes a timed slideshow for `solarDay`; appearance mode a light/dark pair. The files are
// built beside the folder and swapped in once all are written, so a failure leaves an earlier
// install whole; every path written into them is absolute.
Result<GnomeWallpaper, DesktopError> writeGnomeWallpaper(const WallpaperSource& source, const SolarDay& solarDay,
    const GnomeFolders& folders, const DesktopProgress& progress = {}, const BeforeSwap& beforeSwap = {});

// The longest still picture a slideshow holds in one piece.
inline constexpr int kLongestStill = 1800;

// The wallpaper's slideshow in `folder`: NAME-a.xml or NAME-b.xml, by `suffix`.
std::filesystem::path slideshowFile(
    const std::filesystem::path& folder, std::string_view name, std::string_view suffix);

// GNOME's timed slideshow: starts on `day`, on the zone's clock, at the first slot's time and
// repeats every 24 hours. `files` maps image indices to their picture files.
std::string slideshowXml(const DayLoop& loop, const CivilDay& day, const TimeZone& zone,
    const std::map<std::size_t, std::filesystem::path>& files);

// Text as XML 1.0 holds it: markup characters escaped, and what XML cannot hold replaced by U+FFFD.
std::string xmlText(std::string_view text);

// The Background panel's listing of one wallpaper.
std::string backgroundPropertiesXml(std::string_view name, const std::filesystem::path& picture,
    const std::optional<std::filesystem::path>& darkPicture);

// Tells the user that a frame's sun position is never reached here, and how near the sun comes;
// the frame is named as the user knows it.
std::string distantFrameNote(const DistantFrame& frame, const std::string& imageName);

} // namespace tl::desktop
