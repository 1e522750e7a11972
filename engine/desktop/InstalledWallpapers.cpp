#include "engine/desktop/InstalledWallpapers.h"

#include "engine/desktop/GnomeBackground.h"
#include "engine/desktop/StagedWallpaperFolder.h"
#include "platform/FileReplacement.h"

#include <algorithm>

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

// Whether the desktop's setting names any file of the install.
bool showsInstall(const GnomePictures& pictures, const InstallRecord& record)
{
    for (const std::string& uri : { pictures.uri, pictures.darkUri }) {
        const auto file = fileOfUri(uri);
        if (!file) continue;
        if (!record.slideshow.empty() && *file == record.slideshow) return true;
        for (const auto& [index, image] : record.images)
            if (*file == image) return true;
    }
    return false;
}

DesktopError settingError(const DesktopSettingError& error)
{
    return { DesktopError::Kind::settings, error.text };
}

} // namespace

fs::path gnomeListingsFolder(const fs::path& dataHome)
{
    return dataHome / "gnome-background-properties";
}

std::vector<InstalledWallpaper> installedWallpapers(const fs::path& dataHome)
{
    std::vector<InstalledWallpaper> found;
    std::error_code error;
    const fs::path backgrounds = fs::absolute(dataHome).lexically_normal() / "backgrounds";
    for (fs::directory_iterator it(backgrounds, error), end; !error && it != end; it.increment(error)) {
        const fs::path folder = it->path();
        if (!isOwnWallpaperFolder(folder)) continue;
        auto record = readInstallRecord(folder, gnomeListingsFolder(backgrounds.parent_path()));
        if (record) found.push_back({ folder, std::move(record).value() });
    }
    std::sort(found.begin(), found.end(),
        [](const InstalledWallpaper& a, const InstalledWallpaper& b) { return a.folder < b.folder; });
    return found;
}

std::string nextSlideshowSuffix(const fs::path& current)
{
    return current.stem().string().ends_with("-a") ? "-b" : "-a";
}

Result<std::string, DesktopError> refreshInstalledWallpaper(
    const InstalledWallpaper& installed, const CivilDay& day, const TimeZone& zone, DesktopBackground& background)
{
    InstallRecord record = installed.record;
    if (record.schedule.frames.empty() || record.slideshow.empty())
        return "\"" + record.name + "\" shows the same times every day.";
    const fs::path older = record.slideshow;
    const fs::path newer = installed.folder / (folderName(record.name) + nextSlideshowSuffix(older) + ".xml");
    const DayLoop loop = dayLoop(record.schedule, { record.place, day, zone });
    if (auto written = writeTextFile(newer, slideshowXml(loop, day, record.images)); !written) return written.error();
    const auto current = background.gnomePictures();
    if (current && showsInstall(current.value(), record)) {
        // Only the slideshow changes: the way the user chose to fit it stays.
        GnomePictures shown = current.value();
        shown.uri = shown.darkUri = fileUriOf(newer);
        if (auto set = background.restoreGnomePictures(shown); !set) {
            removeFileQuietly(newer);
            return settingError(set.error());
        }
    }
    if (auto listed = writeTextFile(record.listing, backgroundPropertiesXml(record.name, newer, std::nullopt)); !listed)
        return listed.error();
    record.slideshow = newer;
    record.refreshed = day;
    if (auto kept = writeTextFile(installRecordFile(installed.folder), installRecordJson(record)); !kept)
        return kept.error();
    // Removed only once the setting is known to name the newer one; a setting that cannot be read
    // may still name it.
    if (current && older != newer) removeFileQuietly(older);
    return "\"" + record.name + "\" now follows the sun of " + dayText(day) + " (" + newer.string() + ").";
}

Result<std::vector<std::string>, DesktopError> removeInstalledWallpaper(
    const fs::path& dataHome, std::string_view name, DesktopBackground& background, RefreshSchedule* schedule)
{
    const std::vector<InstalledWallpaper> installs = installedWallpapers(dataHome);
    const auto found = std::find_if(installs.begin(), installs.end(), [&](const InstalledWallpaper& installed) {
        return installed.record.name == name || installed.folder.filename() == folderName(name);
    });
    if (found == installs.end())
        return DesktopError { DesktopError::Kind::fileSystem,
            "No wallpaper named \"" + std::string(name) + "\" was installed by this program." };

    std::vector<std::string> told;
    const InstallRecord& record = found->record;
    if (const auto current = background.gnomePictures(); current && showsInstall(current.value(), record)) {
        if (!record.previous || showsInstall(*record.previous, record))
            return DesktopError { DesktopError::Kind::settings,
                "\"" + record.name
                    + "\" is the desktop's background and no earlier one is known; choose another in Settings "
                      "first." };
        if (auto restored = background.restoreGnomePictures(*record.previous); !restored)
            return settingError(restored.error());
        told.push_back("The desktop shows its earlier background again.");
    }
    std::error_code error;
    if (fs::exists(fs::symlink_status(record.listing, error))) fs::remove(record.listing, error);
    fs::remove_all(found->folder, error);
    if (error)
        return DesktopError { DesktopError::Kind::fileSystem, "Could not remove \"" + found->folder.string() + "\"." };
    told.push_back("Removed \"" + record.name + "\" (" + found->folder.string() + ").");
    if (schedule && installedWallpapers(dataHome).empty()) {
        if (auto stopped = schedule->stop(); !stopped) return stopped.error();
        told.push_back("No wallpaper's times are refreshed any more.");
    }
    return told;
}

} // namespace tl::desktop
