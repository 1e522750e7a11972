#pragma once

#include "desktop/DesktopError.h"
#include "desktop/SolarTimetable.h"
#include "platform/DesktopBackground.h"
#include "platform/Result.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace tl::desktop {

// What an installed GNOME wallpaper needs to have its times worked out again without decoding a
// frame, and to be removed: kept inside the wallpaper's own folder, beside its slideshow.
struct InstallRecord {
    std::string name;
    std::filesystem::path source; // the package or HEIC it was made from
    Location place { 0, 0 };
    SolarSchedule schedule; // empty for a wallpaper whose times do not change with the day
    std::map<std::size_t, std::filesystem::path> images;
    std::filesystem::path slideshow; // the slideshow the desktop and the listing name now
    std::filesystem::path listing; // its Background panel listing
    CivilDay refreshed; // the day its times are for
    std::optional<GnomePictures> previous; // the setting it replaced, put back when it is removed
    bool preview = false; // its times were chosen for one day and are not refreshed
};

// <folder>/.tidelumine-install.json
std::filesystem::path installRecordFile(const std::filesystem::path& folder);

std::string installRecordJson(const InstallRecord& record);

// The record kept in `folder`, refused unless every file it names is the wallpaper's own: its
// pictures and slideshow inside `folder`, its listing there or in `listings`.
Result<InstallRecord, DesktopError> readInstallRecord(
    const std::filesystem::path& folder, const std::filesystem::path& listings);

} // namespace tl::desktop
