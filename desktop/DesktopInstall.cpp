/*
 * Installs a wallpaper for the running desktop and says what happened. The public entry wraps the
 * work in a catch-all, so any exception becomes a DesktopError. The work takes the desktop work
 * lock and, when it holds it, sweeps leftover staging folders. Then it either writes and sets a
 * Plasma package, or writes the GNOME files together with an install record, which is written into
 * the staged folder before the swap, and sets the pictures. If the desktop refuses the GNOME
 * pictures, the earlier install's folder and listing are given back. Otherwise the user gets a
 * preview note, or a daily refresh is started.
 */
#include "desktop/DesktopInstall.h"

#include "desktop/DesktopWorkLock.h"
#include "desktop/InstalledWallpapers.h"
#include "desktop/SmallFile.h"
#include "desktop/StagedWallpaperFolder.h"
#include "platform/ExceptionText.h"
#include "platform/FileReplacement.h"

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& path)
{
    return "\"" + path.string() + "\"";
}

// Used when there is nothing earlier to give back: the new files stay where they are, and the
// error names their folder.
DesktopError refused(const std::string& reason, const fs::path& folder)
{
    return { DesktopError::Kind::settings, reason + " The wallpaper's files are in " + quoted(folder) + "." };
}

// The desktop refused a new install: one that replaced an earlier install gives that back whole,
// its folder and its listing, which the unchanged setting still names.
DesktopError refusedInstall(
    const std::string& reason, GnomeWallpaper& written, const std::optional<std::string>& earlierListing)
{
    // The folder is the new install's. When no earlier install was kept aside, or it cannot be put
    // back, this falls back to the plain refusal.
    const fs::path folder = written.picture.parent_path();
    if (written.replaced.empty() || !written.replaced.putBack()) return refused(reason, folder);
    // writeGnomeWallpaper wrote a new listing, so it is undone: the earlier text is written back,
    // or the file is removed when there was none before.
    if (earlierListing)
        (void)writeTextFile(written.propertiesFile, *earlierListing);
    else
        removeFileQuietly(written.propertiesFile);
    return { DesktopError::Kind::settings,
        reason + " The wallpaper installed before in " + quoted(folder) + " is kept as it was." };
}

// The record a new GNOME install keeps: the setting it replaces is the one before any earlier
// install of the same wallpaper, so removing it puts back what the user had.
InstallRecord recordFor(const WallpaperSource& source, const SolarDay& solarDay, const InstallUpkeep& upkeep,
    const std::optional<InstallRecord>& earlier, const std::optional<GnomePictures>& current)
{
    // The four empty fields are filled later by keepRecord or by the lines below. The desktop's
    // current pictures are stored as the setting to put back.
    InstallRecord record { source.name, upkeep.origin, solarDay.place, {}, {}, {}, {}, solarDay.day, current,
        upkeep.preview };
    // Only a sun-following layout gets a schedule. An empty one means no daily refresh is offered
    // later.
    if (const auto* solar = std::get_if<SolarSchedule>(&source.wallpaper.layout)) record.schedule = *solar;
    // Suppose the desktop already shows this wallpaper's earlier slideshow. Then the earlier
    // record's own previous setting is carried over, so removal does not put back this program's
    // own slideshow. Any other current picture stays as the previous setting.
    if (earlier && current && fileOfUri(current->uri) == earlier->slideshow) record.previous = earlier->previous;
    return record;
}

Result<InstallReport, DesktopError> install(const WallpaperSource& source, const SolarDay& solarDay,
    const fs::path& dataHome, const RunningDesktop& desktop, DesktopBackground& background,
    const DesktopProgress& progress, const InstallUpkeep& upkeep)
{
    InstallReport report;
    report.desktop = desktop;
    // An absolute, normal path means the lock, the sweep and every folder are made from the same
    // path.
    const fs::path home = fs::absolute(dataHome).lexically_normal();
    // Waits up to kDesktopWorkWait for another install, refresh or removal, and fails if one is
    // still running.
    const auto lock = lockDesktopWork(home);
    if (!lock) return lock.error();
    // Without the lock (its file could not be made) another install may be staging right now.
    if (lock.value()->held())
        sweepLeftoverStaging(home / (desktop.family == DesktopFamily::plasma ? "wallpapers" : "backgrounds"));
    if (desktop.family == DesktopFamily::plasma) {
        auto package = writePlasmaPackage(source, userPlasmaFolder(home, source.name), progress);
        if (!package) return package.error();
        report.folder = package.value().package;
        report.written = package.value().written;
        report.messages = package.value().notes;
        if (auto set = background.setPlasmaPackage(report.folder); !set)
            return refused(set.error().text, report.folder);
        report.applied = true;
        report.messages.push_back("The wallpaper is set. Its files are in " + quoted(report.folder) + ".");
        return report;
    }

    // An earlier record is read only from a folder this program made. An unreadable record just
    // leaves `earlier` empty.
    GnomeFolders folders = userGnomeFolders(home, source.name);
    std::optional<InstallRecord> earlier;
    if (isOwnWallpaperFolder(folders.backgroundFolder)) {
        if (auto read = readInstallRecord(folders.backgroundFolder, gnomeListingsFolder(home)))
            earlier = std::move(read).value();
    }
    std::optional<GnomePictures> current;
    // Only the gnome family is asked for its current pictures. For any other family `current`
    // stays empty, so the record has nothing to put back.
    if (desktop.family == DesktopFamily::gnome) {
        if (auto read = background.gnomePictures()) current = std::move(read).value();
    }
    // GNOME keeps the slideshow it read for a path, so new times need a new name. The suffix is
    // chosen from the earlier slideshow and the current setting.
    folders.slideshowSuffix = nextSlideshowSuffix(
        folders.backgroundFolder, source.name, earlier ? earlier->slideshow : fs::path(), current);
    InstallRecord record = recordFor(source, solarDay, upkeep, earlier, current);
    // keepRecord is the hook that runs before the swap, once the images and slideshow are staged
    // and their final paths are known. A light/dark pair has a dark picture and so records no
    // slideshow. The record file is staged too, so it is swapped in with the files. It captures
    // `record` by reference.
    const auto keepRecord = [&](const GnomeWallpaper& written, const StagedWallpaperFolder& folder) {
        record.images = written.images;
        record.slideshow = written.darkPicture ? fs::path() : written.picture;
        record.listing = written.propertiesFile;
        return writeTextFile(folder.stagedPath(installRecordFile(folder.folder())), installRecordJson(record));
    };
    // The Background panel's listing as it is before the install, put back should the desktop refuse it.
    const auto earlierListing = readSmallFile(folders.propertiesFile);
    // A listing that cannot be read stops the install before anything is written.
    if (!earlierListing) return earlierListing.error();
    auto gnome = writeGnomeWallpaper(source, solarDay, folders, progress, keepRecord);
    if (!gnome) return gnome.error();
    report.folder = gnome.value().picture.parent_path();
    report.written = gnome.value().written;
    report.messages = gnome.value().notes;
    // On any other desktop the files are written but nothing is set, and `applied` stays false.
    if (desktop.family == DesktopFamily::other) {
        report.messages.push_back(
            unsupportedDesktopText(desktop) + " The wallpaper's files are in " + quoted(report.folder) + ".");
        return report;
    }
    // A slideshow has no dark picture, so both keys are given the same file.
    const fs::path dark = gnome.value().darkPicture.value_or(gnome.value().picture);
    if (auto set = background.setGnomePictures(gnome.value().picture, dark); !set)
        return refusedInstall(set.error().text, gnome.value(), earlierListing.value());
    gnome.value().replaced = ReplacedWallpaperFolder(); // the setting took: the earlier install, kept aside, goes
    report.applied = true;
    report.messages.push_back("The wallpaper is set. Its files are in " + quoted(report.folder) + ".");
    if (upkeep.preview && !record.schedule.frames.empty()) {
        report.messages.push_back("These are the times of " + dayText(solarDay.day)
            + ", a preview: they are not worked out again each day. Install it again without --date to have them "
              "follow each day.");
    } else if (upkeep.schedule && !record.schedule.frames.empty()) {
        // Whether the refresh starts or not, its text is passed on as a message, and the install
        // still succeeds.
        const auto kept = upkeep.schedule->startDailyRefresh();
        report.messages.push_back(kept ? kept.value() : kept.error().text);
        report.messages.push_back("To stop this and put the earlier background back, run: tidelumine-cli desktop "
                                  "--remove \""
            + record.name + "\"");
    }
    return report;
}

} // namespace

std::string unsupportedDesktopText(const RunningDesktop& desktop)
{
    const std::string found = desktop.name.empty()
        ? std::string("No desktop was named (XDG_CURRENT_DESKTOP is not set)")
        : "The desktop found is \"" + desktop.name + "\"";
    return found + "; its wallpaper cannot be set from here.";
}

Result<InstallReport, DesktopError> installDesktopWallpaper(const WallpaperSource& source, const SolarDay& solarDay,
    const fs::path& dataHome, const RunningDesktop& desktop, DesktopBackground& background,
    const DesktopProgress& progress, const InstallUpkeep& upkeep)
{
    // Callers run this on worker threads, which no exception may leave.
    try {
        return install(source, solarDay, dataHome, desktop, background, progress, upkeep);
    } catch (...) {
        // Turns any exception into a `failed` error carrying its text.
        return DesktopError { DesktopError::Kind::failed,
            "The wallpaper could not be written: " + currentExceptionText() + "." };
    }
}

} // namespace tl::desktop
