#pragma once

#include "desktop/InstallRecord.h"
#include "desktop/RefreshSchedule.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tl::desktop {

// A GNOME wallpaper this program installed: its own folder under backgrounds/ and the record in it.
struct InstalledWallpaper {
    std::filesystem::path folder;
    InstallRecord record;
};

// <dataHome>/gnome-background-properties, where the Background panel's listings are.
std::filesystem::path gnomeListingsFolder(const std::filesystem::path& dataHome);

// The installs under `dataHome` (~/.local/share) in name order; folders without this program's
// owner mark and record are not among them.
std::vector<InstalledWallpaper> installedWallpapers(const std::filesystem::path& dataHome);

// The suffix of the slideshow a new set of times for the wallpaper `name` in `folder` takes: of
// NAME-a.xml and NAME-b.xml, the one the desktop's setting (`shown`, when it could be read) does not
// name, since GNOME keeps the slideshow it has read for a path and takes new times only under a new
// one; else the other of the one the record names (`recorded`).
std::string nextSlideshowSuffix(const std::filesystem::path& folder, std::string_view name,
    const std::filesystem::path& recorded, const std::optional<GnomePictures>& shown);

// Whether the desktop's setting is still what the install set: its slideshow in both keys, or its
// light and dark pictures. Once the user chose anything else in Settings, it is theirs.
bool isShownBy(const GnomePictures& pictures, const InstalledWallpaper& installed);

// Writes the install's times for `day` under its other slideshow name without decoding a frame,
// points its listing and, while the setting is still what the install set, the setting at it, and
// removes the older slideshow only once nothing names it. An install for a chosen day keeps it.
// Says what was done.
Result<std::string, DesktopError> refreshInstalledWallpaper(
    const InstalledWallpaper& installed, const CivilDay& day, const TimeZone& zone, DesktopBackground& background);

// Every install under `dataHome` refreshed for `day`, under the desktop work lock: what each said.
struct RefreshRun {
    std::vector<std::string> told;
    std::size_t count = 0;
    std::size_t failed = 0;
};
Result<RefreshRun, DesktopError> refreshInstalledWallpapers(
    const std::filesystem::path& dataHome, const CivilDay& day, const TimeZone& zone, DesktopBackground& background);

// Removes the install named `name` (its folder, and its listing once it is proven its own) and, while the desktop shows
// it, puts back the setting it replaced; the last one removed takes the schedule with it. Says what was done.
Result<std::vector<std::string>, DesktopError> removeInstalledWallpaper(const std::filesystem::path& dataHome,
    std::string_view name, DesktopBackground& background, RefreshSchedule* schedule);

} // namespace tl::desktop
