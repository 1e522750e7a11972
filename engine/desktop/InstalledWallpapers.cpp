/*
 * Finds, refreshes and removes the wallpapers this program installed in the data home's
 * backgrounds folder. installedWallpapers lists the owner-marked folders whose install record
 * reads back. refreshInstalledWallpaper writes the day's slideshow under whichever of two
 * alternating names the desktop setting does not show, then points the setting, the listing and
 * the record at it, in that order, and only after that removes the older file.
 * removeInstalledWallpaper first restores the earlier background when the install is shown, then
 * deletes its listing and folder, and stops the refresh schedule once no install is left.
 */
#include "engine/desktop/InstalledWallpapers.h"

#include "engine/desktop/GnomeBackground.h"
#include "engine/desktop/StagedWallpaperFolder.h"
#include "platform/FileReplacement.h"

#include <algorithm>

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

// Whether the desktop's setting names `file`.
bool names(const GnomePictures& pictures, const fs::path& file)
{
    // Both the light (uri) and the dark (darkUri) picture of the setting are compared with `file`.
    return fileOfUri(pictures.uri) == file || fileOfUri(pictures.darkUri) == file;
}

// Whether the desktop's setting names any file of the install.
bool showsInstall(const GnomePictures& pictures, const InstallRecord& record)
{
    // An install without a slideshow can only be matched by its images.
    if (!record.slideshow.empty() && names(pictures, record.slideshow)) return true;
    return std::any_of(
        record.images.begin(), record.images.end(), [&](const auto& image) { return names(pictures, image.second); });
}

// The wallpaper's slideshow of the two names it alternates between, NAME-a.xml and NAME-b.xml.
fs::path slideshowNamed(const fs::path& folder, std::string_view name, bool first)
{
    // For the name "My Sky" and `first`, this is FOLDER/My Sky-a.xml; the name goes through
    // folderName, as the folder's own name does.
    return folder / (folderName(name) + (first ? "-a" : "-b") + ".xml");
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
    // The data home is made absolute and normalised, so every folder returned is a full,
    // normalised path.
    const fs::path backgrounds = fs::absolute(dataHome).lexically_normal() / "backgrounds";
    // A backgrounds folder that cannot be listed, or an error partway through, ends the scan with
    // what was found so far rather than failing.
    for (fs::directory_iterator it(backgrounds, error), end; !error && it != end; it.increment(error)) {
        const fs::path folder = it->path();
        // Only folders that carry the owner mark are looked at; anything else in backgrounds is
        // ignored, and a folder whose record cannot be read is skipped.
        if (!isOwnWallpaperFolder(folder)) continue;
        auto record = readInstallRecord(folder, gnomeListingsFolder(backgrounds.parent_path()));
        if (record) found.push_back({ folder, std::move(record).value() });
    }
    // Sorting by folder path keeps the order stable whatever order the directory yields.
    std::sort(found.begin(), found.end(),
        [](const InstalledWallpaper& a, const InstalledWallpaper& b) { return a.folder < b.folder; });
    return found;
}

std::string nextSlideshowSuffix(
    const fs::path& folder, std::string_view name, const fs::path& recorded, const std::optional<GnomePictures>& shown)
{
    // The record is behind the setting when the setting moved on and the record could not be written.
    bool first = recorded != slideshowNamed(folder, name, true);
    // The name that is not recorded is the default, and it flips only when the setting names that
    // file and not the other. Example: recorded NAME-a.xml gives first=false (b); if the setting
    // shows NAME-b.xml and not NAME-a.xml, first becomes true and "-a" is returned, so the file on
    // show is never overwritten.
    if (shown && names(*shown, slideshowNamed(folder, name, first))
        && !names(*shown, slideshowNamed(folder, name, !first)))
        first = !first;
    return first ? "-a" : "-b";
}

Result<std::string, DesktopError> refreshInstalledWallpaper(
    const InstalledWallpaper& installed, const CivilDay& day, const TimeZone& zone, DesktopBackground& background)
{
    InstallRecord record = installed.record;
    // Without solar frames or a slideshow there is nothing that depends on the day, so this
    // succeeds with a note rather than an error.
    if (record.schedule.frames.empty() || record.slideshow.empty())
        return "\"" + record.name + "\" shows the same times every day.";
    const fs::path older = record.slideshow;
    const auto current = background.gnomePictures();
    // A setting that cannot be read is kept as none; below, that skips moving the setting and
    // keeps the older file.
    const auto read = current ? std::optional(current.value()) : std::nullopt;
    const bool first = nextSlideshowSuffix(installed.folder, record.name, older, read) == "-a";
    const fs::path newer = slideshowNamed(installed.folder, record.name, first);
    const DayLoop loop = dayLoop(record.schedule, { record.place, day, zone });
    // The new slideshow is written before anything points at it, so a failure here leaves the
    // setting, the listing and the record untouched.
    if (auto written = writeTextFile(newer, slideshowXml(loop, day, record.images)); !written) return written.error();
    // The setting is moved only when it shows this install or the other slideshow name, so a
    // background the user chose elsewhere stays.
    if (read && (showsInstall(*read, record) || names(*read, slideshowNamed(installed.folder, record.name, !first)))) {
        // Only the slideshow changes: the way the user chose to fit it stays.
        GnomePictures shown = *read;
        // The light and the dark picture both point at the one slideshow.
        shown.uri = shown.darkUri = fileUriOf(newer);
        if (auto set = background.restoreGnomePictures(shown); !set) {
            // When the setting cannot be moved, the new file is removed, unless it has the older
            // file's name, which the setting may still show.
            if (newer != older) removeFileQuietly(newer);
            return settingError(set.error());
        }
    }
    // The listing and then the record follow the setting; if either write fails, the record still
    // names the older file, and nextSlideshowSuffix allows for that next time.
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
    // An install matches by its recorded name or by the folder name that `name` would produce.
    const auto found = std::find_if(installs.begin(), installs.end(), [&](const InstalledWallpaper& installed) {
        return installed.record.name == name || installed.folder.filename() == folderName(name);
    });
    if (found == installs.end())
        return DesktopError { DesktopError::Kind::fileSystem,
            "No wallpaper named \"" + std::string(name) + "\" was installed by this program." };

    std::vector<std::string> told;
    const InstallRecord& record = found->record;
    // When the desktop shows this install, an earlier background must be known and must not itself
    // be this install; otherwise removal is refused, so the desktop is not left naming deleted
    // files.
    if (const auto current = background.gnomePictures(); current && showsInstall(current.value(), record)) {
        if (!record.previous || showsInstall(*record.previous, record))
            return DesktopError { DesktopError::Kind::settings,
                "\"" + record.name
                    + "\" is the desktop's background and no earlier one is known; choose another in Settings "
                      "first." };
        // The earlier background is restored before any file goes; if that fails, nothing is
        // removed.
        if (auto restored = background.restoreGnomePictures(*record.previous); !restored)
            return settingError(restored.error());
        told.push_back("The desktop shows its earlier background again.");
    }
    std::error_code error;
    // symlink_status lets a listing that is a link be found and removed as the link itself.
    if (fs::exists(fs::symlink_status(record.listing, error))) fs::remove(record.listing, error);
    fs::remove_all(found->folder, error);
    if (error)
        return DesktopError { DesktopError::Kind::fileSystem, "Could not remove \"" + found->folder.string() + "\"." };
    told.push_back("Removed \"" + record.name + "\" (" + found->folder.string() + ").");
    // The list is read again after the removal; once no install is left, the schedule that
    // refreshes installs is stopped.
    if (schedule && installedWallpapers(dataHome).empty()) {
        if (auto stopped = schedule->stop(); !stopped) return stopped.error();
        told.push_back("No wallpaper's times are refreshed any more.");
    }
    return told;
}

} // namespace tl::desktop
