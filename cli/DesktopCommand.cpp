/*
 * Carries out the desktop command. runDesktop sends refresh, status and remove to the records of
 * installed wallpapers under the user's data folder. The three writing targets go through
 * writeDesktopWallpaper, in this order: check the output folder, settle the place, make a scratch
 * folder, read the frames, build the desktop wallpaper with its solar day, then write GNOME files,
 * a Plasma package, or an install for the running desktop. Any exception on these paths ends as a
 * failure message.
 */
#include "cli/DesktopCommand.h"

#include "app/package/DynamicWallpaperImport.h"
#include "app/package/ProjectPackage.h"
#include "cli/FileFailure.h"
#include "cli/WorkingFolder.h"
#include "desktop/DesktopInstall.h"
#include "desktop/InstalledWallpapers.h"
#include "desktop/ProjectWallpaper.h"
#include "engine/heic/DynamicHeicReader.h"
#include "platform/ExceptionText.h"
#include "platform/UserFolders.h"

namespace tl::cli {
namespace {

namespace fs = std::filesystem;

// The part of an opened source that the desktop writers need. Both HEIC imports and packages are
// brought into this shape.
struct WallpaperProject {
    std::vector<WallpaperImage> images;
    WallpaperMode mode = WallpaperMode::time;
};

// Whether `source` shows its frames by the sun (or the clock), whose times on GNOME need a place;
// read without decoding a picture.
Result<bool, CommandFailure> followsTheSun(const fs::path& source)
{
    if (isDynamicWallpaperFile(source)) {
        const auto reader = desktop::DynamicHeicReader::open(source);
        if (!reader) return heicFailure(source, reader.error().message());
        // Only the light/dark appearance layout counts as having no times; every other layout
        // needs a place.
        return !std::holds_alternative<desktop::AppearancePair>(reader.value().wallpaper().layout);
    }
    const auto opened = readPackage(source);
    if (!opened) return packageFailure(source, opened.error().description);
    // In a package, only the time mode follows the sun.
    return opened.value().project.mode == WallpaperMode::time;
}

// The place the times are worked out for: the one given, else this computer's, asked only when the
// wallpaper's times need one.
Result<std::optional<Location>, CommandFailure> placeFor(
    const DesktopCommand& command, const LocateComputer& locate, std::ostream& notes)
{
    // Plasma's light/dark pair has no times.
    const bool plasma = command.target == DesktopCommand::Target::plasma
        || (command.target == DesktopCommand::Target::apply && runningDesktop().family == DesktopFamily::plasma);
    // A location given on the command line is used as it is, even for Plasma. Plasma without one
    // gets no place, and the service is never asked.
    if (command.location || plasma) return command.location;
    const auto sunny = followsTheSun(command.source);
    if (!sunny) return sunny.error();
    // Frames without sun times need no place, so the possibly slow service is skipped.
    if (!sunny.value()) return std::optional<Location> {};
    // The service may take its whole timeout to answer; say what the wait is for.
    notes << "Asking the desktop's location service where this computer is (--location skips this)...\n";
    // Flushed so the note shows before `locate` blocks.
    notes.flush();
    const auto found = locate();
    if (!found) return found.error();
    notes << "Working out the times for this computer's location, " << found.value().latitude << ", "
          << found.value().longitude << ", from the location service.\n";
    return std::optional(found.value());
}

// The frames as the window would hold them after opening `source`; a HEIC's go into `scratch`.
Result<WallpaperProject, CommandFailure> readWallpaperProject(
    const fs::path& source, const std::optional<Location>& location, const fs::path& scratch, ProgressLine& progress)
{
    if (isDynamicWallpaperFile(source)) {
        std::optional<ClockPlace> place;
        // The clock place is built only when there is a location; otherwise the import gets none.
        if (location) place = ClockPlace { *location, TimeZone::current() };
        auto imported = importDynamicWallpaper(source, scratch, place, {}, progress.imageCounter("Read"));
        if (!imported) return heicFailure(source, imported.error().message);
        return WallpaperProject { std::move(imported.value().images), imported.value().mode };
    }
    auto opened = readPackage(source);
    if (!opened) return packageFailure(source, opened.error().description);
    return WallpaperProject { std::move(opened.value().project.images), opened.value().project.mode };
}

// Both a missing date and one that parseDay rejects give today.
desktop::CivilDay dayFor(const DesktopCommand& command)
{
    // The command line took only a calendar day.
    return command.date ? desktop::parseDay(*command.date).value_or(desktop::localToday()) : desktop::localToday();
}

desktop::SolarDay solarDayFor(const DesktopCommand& command, const std::optional<Location>& location)
{
    // The location is empty only when placeFor decided no place was needed (Plasma, or frames
    // without sun times); then 0, 0 fills the day's place.
    return { location.value_or(Location { 0, 0 }), dayFor(command), TimeZone::current() };
}

Result<std::filesystem::path, CommandFailure> dataFolder()
{
    // Needed by every path that reads or writes installed wallpapers: apply, refresh, status and
    // remove.
    const auto dataHome = userDataFolder();
    if (!dataHome)
        return CommandFailure { "Your data folder could not be found (neither XDG_DATA_HOME nor HOME is set)." };
    return *dataHome;
}

void tell(std::ostream& notes, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        notes << line << '\n';
}

Result<void, CommandFailure> writeDesktopWallpaper(
    const DesktopCommand& command, const LocateComputer& locate, ProgressLine& progress, std::ostream& notes)
{
    // The GNOME and Plasma output folders are made and checked first, so a folder that cannot be
    // written fails before the location service is asked or any frame is decoded.
    if (command.target == DesktopCommand::Target::gnome || command.target == DesktopCommand::Target::plasma)
        if (const auto refused = folderFailure(command.folder)) return *refused;
    const auto location = placeFor(command, locate, notes);
    if (!location) return location.error();
    // The scratch folder holds a HEIC's imported frames. It lives until this function returns, so
    // it outlives every write below that reads those frames.
    const auto scratch = WorkingFolder::make();
    if (!scratch) return scratch.error();
    auto project = readWallpaperProject(command.source, location.value(), scratch.value().path(), progress);
    if (!project) return project.error();
    auto source
        = desktop::projectWallpaper(command.source.stem().string(), project.value().images, project.value().mode);
    if (!source) return CommandFailure { source.error().text };
    const desktop::SolarDay day = solarDayFor(command, location.value());
    // One counter, used by whichever target runs.
    const auto reportImage = progress.imageCounter("Wrote");

    switch (command.target) {
    case DesktopCommand::Target::gnome: {
        const auto written = desktop::writeGnomeWallpaper(
            source.value(), day, desktop::gnomeFoldersInside(command.folder, source.value().name), reportImage);
        // Ends the progress line before the result or any note is written.
        progress.finish();
        if (!written) return CommandFailure { written.error().text };
        tell(notes, written.value().notes);
        notes << "Wrote " << written.value().picture.string() << '\n';
        return {};
    }
    case DesktopCommand::Target::plasma: {
        const auto written = desktop::writePlasmaPackage(
            source.value(), command.folder / desktop::folderName(source.value().name), reportImage);
        progress.finish();
        if (!written) return CommandFailure { written.error().text };
        tell(notes, written.value().notes);
        notes << "Wrote " << written.value().package.string() << '\n';
        return {};
    }
    case DesktopCommand::Target::apply: {
        const auto dataHome = dataFolder();
        if (!dataHome) return dataHome.error();
        const auto background = makeGioDesktopBackground();
        auto schedule = desktop::userRefreshSchedule();
        // Another day's times are a preview, which a daily refresh would undo at once.
        const bool preview = !(day.day == desktop::localToday());
        const auto installed = desktop::installDesktopWallpaper(source.value(), day, dataHome.value(), runningDesktop(),
            *background, reportImage, { schedule ? &*schedule : nullptr, fs::absolute(command.source), preview });
        progress.finish();
        if (!installed) return CommandFailure { installed.error().text };
        // The last message says why a wallpaper that was not set is not; it is the failure's.
        const auto& messages = installed.value().messages;
        if (!installed.value().applied) {
            // This relies on a wallpaper that was not applied carrying at least one message. All
            // messages but the last become notes.
            tell(notes, { messages.begin(), messages.end() - 1 });
            return CommandFailure { messages.back() };
        }
        tell(notes, messages);
        return {};
    }
    // Refresh, status and remove are sent elsewhere by runDesktop and never reach this switch.
    default:
        return {};
    }
}

Result<void, CommandFailure> refreshInstalls(const DesktopCommand& command, std::ostream& notes)
{
    const auto dataHome = dataFolder();
    if (!dataHome) return dataHome.error();
    const auto background = makeGioDesktopBackground();
    const auto run
        = desktop::refreshInstalledWallpapers(dataHome.value(), dayFor(command), TimeZone::current(), *background);
    if (!run) return CommandFailure { run.error().text };
    // Having none is not a failure. The refresh's own lines still follow.
    if (run.value().count == 0) notes << "No desktop wallpaper installed by this program is left to refresh.\n";
    tell(notes, run.value().told);
    // The refresh's lines are printed before the failure. For example, 2 failures out of 5 give "2
    // of 5 wallpapers could not be refreshed."
    if (run.value().failed)
        return CommandFailure { std::to_string(run.value().failed) + " of " + std::to_string(run.value().count)
            + " wallpapers could not be refreshed." };
    return {};
}

Result<void, CommandFailure> listInstalls(std::ostream& out)
{
    const auto dataHome = dataFolder();
    if (!dataHome) return dataHome.error();
    const auto installs = desktop::installedWallpapers(dataHome.value());
    if (installs.empty()) out << "No desktop wallpaper is installed by this program.\n";
    // When the background's GNOME pictures cannot be read, each "shown" line is left out.
    const auto shown = makeGioDesktopBackground()->gnomePictures();
    for (const desktop::InstalledWallpaper& installed : installs) {
        const desktop::InstallRecord& record = installed.record;
        out << record.name << '\n' << "  folder: " << installed.folder.string() << '\n';
        if (!record.source.empty()) out << "  made from: " << record.source.string() << '\n';
        if (shown)
            out << "  shown: "
                << (desktop::isShownBy(shown.value(), installed)
                           ? "yes, it is the desktop's background\n"
                           : "no longer: another background was chosen since; only its own files are refreshed\n");
        // An empty schedule means fixed frames. There is no place or refresh day to show, so the
        // loop moves to the next install.
        if (record.schedule.frames.empty()) {
            out << "  times: the same every day\n";
            continue;
        }
        out << "  place: " << record.place.latitude << ", " << record.place.longitude << '\n'
            << "  times for: " << desktop::dayText(record.refreshed)
            << (record.preview ? " (a preview for that day: never refreshed)\n" : " (last refreshed)\n");
    }
    // Printed even when nothing is installed.
    const auto schedule = desktop::userRefreshSchedule();
    out << "Refreshed by: " << (schedule ? schedule->state() : std::string("none")) << '\n';
    return {};
}

Result<void, CommandFailure> removeInstall(const DesktopCommand& command, std::ostream& notes)
{
    const auto dataHome = dataFolder();
    if (!dataHome) return dataHome.error();
    const auto background = makeGioDesktopBackground();
    auto schedule = desktop::userRefreshSchedule();
    // The wallpaper is removed by the name given after --remove. Without a schedule, null is
    // passed.
    const auto removed = desktop::removeInstalledWallpaper(
        dataHome.value(), command.installed, *background, schedule ? &*schedule : nullptr);
    if (!removed) return CommandFailure { removed.error().text };
    tell(notes, removed.value());
    return {};
}

} // namespace

Result<void, CommandFailure> runDesktop(const DesktopCommand& command, const LocateComputer& locate,
    ProgressLine& progress, std::ostream& out, std::ostream& notes)
{
    // A reader or decoder may throw (out of memory on a huge metadata block); the command still ends in a message.
    try {
        switch (command.target) {
        case DesktopCommand::Target::refresh:
            return refreshInstalls(command, notes);
        case DesktopCommand::Target::status:
            return listInstalls(out);
        case DesktopCommand::Target::remove:
            return removeInstall(command, notes);
        default:
            return writeDesktopWallpaper(command, locate, progress, notes);
        }
    } catch (...) {
        return CommandFailure { "The wallpaper could not be written: " + currentExceptionText() + "." };
    }
}

} // namespace tl::cli
