/*
 * Finds the GNOME wallpapers this program installed under a data folder, refreshes each one's
 * slideshow for a given day, and removes one on request. installedWallpapers scans backgrounds/
 * for folders that carry the owner mark and a readable record, and both the refresh-all and remove
 * paths work from that list while holding the desktop work lock. A refresh writes the day's times
 * under whichever of the two alternating slideshow names the setting does not use. It moves the
 * setting only while isShownBy says the setting is still the install's, rewrites the listing and
 * then the record, and deletes the older slideshow last. Removal first puts back the recorded
 * earlier setting for any key naming the install's files, then deletes the listing and folder, and
 * stops the schedule once no install is left.
 */
#include "desktop/InstalledWallpapers.h"

#include "desktop/DesktopWorkLock.h"
#include "desktop/GnomeBackground.h"
#include "desktop/SmallFile.h"
#include "desktop/StagedWallpaperFolder.h"
#include "platform/FileReplacement.h"

#include <algorithm>

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

// Whether the desktop's setting names `file`.
bool names(const GnomePictures& pictures, const fs::path& file)
{
    // A key that names no file gives an empty result, which never equals `file`.
    return fileOfUri(pictures.uri) == file || fileOfUri(pictures.darkUri) == file;
}

// True only when the key names a file and that file is one of the record's images; which image
// index it holds does not matter.
bool isImageOf(const std::optional<fs::path>& file, const InstallRecord& record)
{
    return file && std::any_of(record.images.begin(), record.images.end(), [&](const auto& image) {
        return image.second == *file;
    });
}

// Whether one of the setting's keys names a file in the install's folder.
bool namesInstallFile(const std::string& uri, const fs::path& folder)
{
    // Only the parent folder is compared, lexically: any file directly in the install's folder
    // counts, a file in a subfolder of it does not.
    const auto file = fileOfUri(uri);
    return file && file->parent_path() == folder;
}

bool showsInstall(const GnomePictures& pictures, const fs::path& folder)
{
    // One key is enough here, unlike isShownBy, which needs both: removal must put back every key
    // that still points into the folder.
    return namesInstallFile(pictures.uri, folder) || namesInstallFile(pictures.darkUri, folder);
}

// The wallpaper's slideshow of the two names it alternates between, NAME-a.xml and NAME-b.xml.
fs::path slideshowNamed(const fs::path& folder, std::string_view name, bool first)
{
    return slideshowFile(folder, name, first ? "-a" : "-b");
}

bool isSlideshowOf(const std::optional<fs::path>& file, const InstalledWallpaper& installed)
{
    // Either of the two alternating names counts, since which one is current depends on how many
    // refreshes have run.
    return file
        && (*file == slideshowNamed(installed.folder, installed.record.name, true)
            || *file == slideshowNamed(installed.folder, installed.record.name, false));
}

// Whether `listing` is the install's own Background panel listing: a regular file (no link) whose
// real folder is the install's or the listings' folder in the real data folder (neither a link
// to elsewhere), naming a file of the install.
bool isOwnListing(const fs::path& listing, const InstalledWallpaper& installed)
{
    std::error_code error;
    const fs::path folder = fs::canonical(listing.parent_path(), error);
    // The data folder is two levels above the install's folder, which sits at
    // DATA/backgrounds/NAME.
    const fs::path dataHome = fs::canonical(installed.folder.parent_path().parent_path(), error);
    if (error) return false;
    // A failed canonical gives an empty path, which matches neither allowed folder, so the listing
    // is not taken as the install's.
    const bool placed
        = folder == dataHome / "backgrounds" / installed.folder.filename() || folder == gnomeListingsFolder(dataHome);
    const auto text = readSmallFile(listing);
    // The listing must name a file under the install's folder, XML-escaped as written; the
    // trailing slash keeps a folder whose name only begins the same from matching.
    return placed && text && text.value()
        && text.value()->find("<filename>" + xmlText(installed.folder.string() + "/")) != std::string::npos;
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
    // Made absolute and lexically normal, so each folder found has the form that later path
    // comparisons, such as isSlideshowOf and showsInstall, expect.
    const fs::path backgrounds = fs::absolute(dataHome).lexically_normal() / "backgrounds";
    // A folder that cannot be listed, or an error partway through, ends the scan with what was
    // found so far; no error is returned.
    for (fs::directory_iterator it(backgrounds, error), end; !error && it != end; it.increment(error)) {
        const fs::path folder = it->path();
        if (!isOwnWallpaperFolder(folder)) continue;
        // A folder without the owner mark, or whose record is refused, is skipped silently.
        auto record = readInstallRecord(folder, gnomeListingsFolder(backgrounds.parent_path()));
        if (record) found.push_back({ folder, std::move(record).value() });
    }
    // Sorted by full folder path, so installs come out in folder-name order whatever order the
    // directory listed them in.
    std::sort(found.begin(), found.end(),
        [](const InstalledWallpaper& a, const InstalledWallpaper& b) { return a.folder < b.folder; });
    return found;
}

std::string nextSlideshowSuffix(
    const fs::path& folder, std::string_view name, const fs::path& recorded, const std::optional<GnomePictures>& shown)
{
    // The record is behind the setting when the setting moved on and the record could not be written.
    bool first = recorded != slideshowNamed(folder, name, true);
    // Example: the record names NAME-a.xml, so `first` starts false and NAME-b is chosen; if the
    // setting already shows NAME-b and not NAME-a, it flips back to NAME-a, the name the desktop
    // is not using. A record naming neither slideshow starts at NAME-a.
    if (shown && names(*shown, slideshowNamed(folder, name, first))
        && !names(*shown, slideshowNamed(folder, name, !first)))
        first = !first;
    return first ? "-a" : "-b";
}

bool isShownBy(const GnomePictures& pictures, const InstalledWallpaper& installed)
{
    const auto light = fileOfUri(pictures.uri);
    const auto dark = fileOfUri(pictures.darkUri);
    // A slideshow install counts only when both keys name the same one of its two slideshows; a
    // pictures-only install needs each key on one of its images, in any pairing.
    if (!installed.record.slideshow.empty()) return light == dark && isSlideshowOf(light, installed);
    return isImageOf(light, installed.record) && isImageOf(dark, installed.record);
}

Result<std::string, DesktopError> refreshInstalledWallpaper(
    const InstalledWallpaper& installed, const CivilDay& day, const TimeZone& zone, DesktopBackground& background)
{
    // A copy, so the slideshow and day can be updated and written back without touching the
    // caller's list.
    InstallRecord record = installed.record;
    // These cases return a message, not an error, so refreshInstalledWallpapers does not count
    // them as failed.
    if (record.schedule.frames.empty() || record.slideshow.empty())
        return "\"" + record.name + "\" shows the same times every day.";
    if (record.preview)
        return "\"" + record.name + "\" keeps the times of " + dayText(record.refreshed)
            + ", the day it was installed for; install it again without --date to have them follow each day.";
    const fs::path older = record.slideshow;
    const auto current = background.gnomePictures();
    // A setting that cannot be read becomes none: then the setting is left alone and the older
    // slideshow is kept, since it may still be shown.
    std::optional<GnomePictures> read = current ? std::optional(current.value()) : std::nullopt;
    const bool first = nextSlideshowSuffix(installed.folder, record.name, older, read) == "-a";
    const fs::path newer = slideshowNamed(installed.folder, record.name, first);
    // Times are worked out from the recorded sun positions of each frame for this place, day and
    // zone; no picture is read.
    const DayLoop loop = dayLoop(record.schedule, { record.place, day, zone });
    // The new slideshow is written before anything names it, so neither the setting nor the
    // listing ever points at a missing file.
    if (auto written = writeTextFile(newer, slideshowXml(loop, day, zone, record.images)); !written)
        return written.error();
    // The setting is the user's once it names anything but the slideshow set in both keys; then
    // only the install's own files move on.
    if (read && isShownBy(*read, installed)) {
        // Only the slideshow changes: the way the user chose to fit it stays.
        GnomePictures shown = *read;
        shown.uri = shown.darkUri = fileUriOf(newer);
        if (auto set = background.restoreGnomePictures(shown); !set) {
            // newer equals older when the record named NAME-a but the setting showed NAME-b: then
            // the file just rewritten is the recorded one and is kept.
            if (newer != older) removeFileQuietly(newer);
            return settingError(set.error());
        }
        // Updated so the check before removing the older slideshow sees the setting as now set,
        // naming the newer file.
        read = shown;
    }
    if (auto listed = writeTextFile(record.listing, backgroundPropertiesXml(record.name, newer, std::nullopt)); !listed)
        return listed.error();
    record.slideshow = newer;
    record.refreshed = day;
    // Written last; if it fails, the setting may already name the newer slideshow while the record
    // names the older, which nextSlideshowSuffix takes into account next time.
    if (auto kept = writeTextFile(installRecordFile(installed.folder), installRecordJson(record)); !kept)
        return kept.error();
    // Removed only once the setting is known not to name it; a setting that cannot be read may.
    if (read && older != newer && !names(*read, older)) removeFileQuietly(older);
    return "\"" + record.name + "\" now follows the sun of " + dayText(day) + " (" + newer.string() + ").";
}

Result<RefreshRun, DesktopError> refreshInstalledWallpapers(
    const fs::path& dataHome, const CivilDay& day, const TimeZone& zone, DesktopBackground& background)
{
    // The lock is held for the whole run; if it cannot be taken, nothing is refreshed.
    const auto lock = lockDesktopWork(dataHome);
    if (!lock) return lock.error();
    RefreshRun run;
    const std::vector<InstalledWallpaper> installs = installedWallpapers(dataHome);
    run.count = installs.size();
    for (const InstalledWallpaper& installed : installs) {
        // A failed install is counted and reported with its name, and the remaining installs are
        // still refreshed.
        const auto refreshed = refreshInstalledWallpaper(installed, day, zone, background);
        run.failed += !refreshed;
        run.told.push_back(refreshed ? refreshed.value() : installed.record.name + ": " + refreshed.error().text);
    }
    return run;
}

Result<std::vector<std::string>, DesktopError> removeInstalledWallpaper(
    const fs::path& dataHome, std::string_view name, DesktopBackground& background, RefreshSchedule* schedule)
{
    const auto lock = lockDesktopWork(dataHome);
    if (!lock) return lock.error();
    const std::vector<InstalledWallpaper> installs = installedWallpapers(dataHome);
    // Matched by the recorded name or by the folder name that folderName gives for `name`.
    const auto found = std::find_if(installs.begin(), installs.end(), [&](const InstalledWallpaper& installed) {
        return installed.record.name == name || installed.folder.filename() == folderName(name);
    });
    if (found == installs.end())
        return DesktopError { DesktopError::Kind::fileSystem,
            "No wallpaper named \"" + std::string(name) + "\" was installed by this program." };

    std::vector<std::string> told;
    const InstallRecord& record = found->record;
    // The setting needs putting back only when a key names a file in the install's folder; an
    // unreadable setting is left alone and removal goes ahead.
    if (const auto current = background.gnomePictures(); current && showsInstall(current.value(), found->folder)) {
        // Refused when there is no earlier setting, or when that setting itself points into this
        // folder, since restoring it would leave the desktop naming deleted files.
        if (!record.previous || showsInstall(*record.previous, found->folder))
            return DesktopError { DesktopError::Kind::settings,
                "\"" + record.name
                    + "\" is the desktop's background and no earlier one is known; choose another in Settings "
                      "first." };
        // Only the keys that name the install's files go back; one the user pointed elsewhere stays.
        GnomePictures earlier = current.value();
        if (namesInstallFile(earlier.uri, found->folder)) {
            earlier.uri = record.previous->uri;
            // The fit options travel with the light key; the dark key is given back on its own.
            earlier.options = record.previous->options;
        }
        if (namesInstallFile(earlier.darkUri, found->folder)) earlier.darkUri = record.previous->darkUri;
        // A setting that cannot be put back stops the removal before any file is deleted.
        if (auto restored = background.restoreGnomePictures(earlier); !restored) return settingError(restored.error());
        told.push_back("The desktop shows its earlier background again.");
    }
    std::error_code error;
    // A listing that fails isOwnListing is left where it is.
    if (isOwnListing(record.listing, *found)) fs::remove(record.listing, error);
    fs::remove_all(found->folder, error);
    if (error)
        return DesktopError { DesktopError::Kind::fileSystem, "Could not remove \"" + found->folder.string() + "\"." };
    told.push_back("Removed \"" + record.name + "\" (" + found->folder.string() + ").");
    // The scan is run again after the removal; the schedule is stopped only when no install is
    // left and a schedule was given.
    if (schedule && installedWallpapers(dataHome).empty()) {
        // The wallpaper is already removed when this error is returned.
        if (auto stopped = schedule->stopDailyRefresh(); !stopped) return stopped.error();
        told.push_back("No wallpaper's times are refreshed any more.");
    }
    return told;
}

} // namespace tl::desktop
