#pragma once

#include "desktop/GnomeBackground.h"
#include "desktop/PlasmaPackage.h"
#include "desktop/RefreshSchedule.h"
#include "platform/DesktopBackground.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tl::desktop {

// What installing a wallpaper did: the files written, whether the desktop now shows it, and what the
// user is told, in order (what the writer left out first, the outcome last).
struct InstallReport {
    RunningDesktop desktop;
    bool applied = false;
    std::filesystem::path folder; // where the wallpaper's files are
    std::vector<std::filesystem::path> written;
    std::vector<std::string> messages;
};

// What the user is told on a desktop whose wallpaper cannot be set from here: which one was found.
std::string unsupportedDesktopText(const RunningDesktop& desktop);

// Writes the wallpaper under `dataHome` (~/.local/share) in the form the running desktop reads and
// sets it there. GNOME-like desktops get backgrounds/NAME plus a Background panel listing; Plasma a
// wallpaper package in wallpapers/NAME; any other desktop the GNOME files and a message naming the
// desktop found and the folder. A desktop that refuses the setting is an error naming the folder.
// A GNOME install keeps a record beside its slideshow; one whose times follow the sun is then kept
// refreshed by the upkeep's schedule, when given, and the user is told how to stop it. A preview
// shows the times of the day it was made for and is never refreshed. Installs, refreshes and
// removals run one at a time (the desktop work lock).
struct InstallUpkeep {
    RefreshSchedule* schedule = nullptr;
    std::filesystem::path origin; // the package or HEIC the wallpaper is made from, when there is one
    bool preview = false;
};
Result<InstallReport, DesktopError> installDesktopWallpaper(const WallpaperSource& source, const SolarDay& solarDay,
    const std::filesystem::path& dataHome, const RunningDesktop& desktop, DesktopBackground& background,
    const DesktopProgress& progress = {}, const InstallUpkeep& upkeep = {});

} // namespace tl::desktop
