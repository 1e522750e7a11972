/*
 * Sets up and removes the daily refresh of the user's installed wallpapers. When a systemd user
 * manager runs, it writes a service unit and a timer unit under the config home, reloads the
 * manager, enables the timer and removes any autostart entry. Otherwise it writes an autostart
 * desktop entry that runs at log-in. Every file written starts with kMark, and a file is replaced
 * or removed only when its first line is that mark. Commands go through the run_ callback;
 * runProgram spawns a command and waits for its exit code.
 */
#include "engine/desktop/RefreshSchedule.h"

#include "engine/desktop/WallpaperSource.h"
#include "platform/FileReplacement.h"

#include <fstream>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

// The first line of every file the schedule writes: the proof that it may replace or remove it.
constexpr std::string_view kMark = "# Written by Tidelumine to keep its desktop wallpapers' times right.";
constexpr const char* kUnitName = "tidelumine-wallpaper-refresh";

// A systemd command-line word: quoted, C-escaped, and with specifiers' percent signs doubled.
std::string unitWord(const std::string& word)
{
    // Each '"' and '\' gets a backslash and each '%' is doubled, so /opt/a%b/cli becomes
    // "/opt/a%%b/cli" and is not read as a specifier.
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

// A desktop entry's Exec word: quoted with the shell's reserved characters escaped, then escaped
// again as the entry's string value is, and field codes' percent signs doubled.
std::string execWord(const std::string& word)
{
    // Reserved characters get two backslashes: reading the string value removes one, and the other
    // escapes the character inside the Exec quotes; a$b becomes "a\\$b" in the file.
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += "\\\\";
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

bool isOwnFile(const fs::path& file)
{
    std::error_code error;
    // symlink_status makes a link count as not this program's, even one that points at a marked
    // file, so a link is never replaced or written through.
    if (!fs::is_regular_file(fs::symlink_status(file, error))) return false;
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    // Only an exact first line matches; an empty or unreadable file gives an empty line and so
    // does not count.
    return first == kMark;
}

bool isFree(const fs::path& file)
{
    std::error_code error;
    // A name is free when nothing is there, not even a dangling link, or when the file there
    // carries the mark.
    return !fs::exists(fs::symlink_status(file, error)) || isOwnFile(file);
}

DesktopError notOurs(const fs::path& file)
{
    return { DesktopError::Kind::fileSystem,
        "\"" + file.string() + "\" is not this program's, so it is left as it is and the times are not refreshed." };
}

DesktopError commandFailed(const std::vector<std::string>& command)
{
    std::string text;
    for (const std::string& word : command)
        text += (text.empty() ? "" : " ") + word;
    return { DesktopError::Kind::settings, "\"" + text + "\" failed." };
}

Result<void, DesktopError> writeOwnFile(const fs::path& file, const std::string& text)
{
    if (!isFree(file)) return notOurs(file);
    std::error_code error;
    // Missing parent folders, such as systemd/user or autostart, are created before the write.
    fs::create_directories(file.parent_path(), error);
    return writeTextFile(file, text);
}

void removeOwnFile(const fs::path& file)
{
    if (isOwnFile(file)) removeFileQuietly(file);
}

} // namespace

int runProgram(const std::vector<std::string>& command)
{
    // The pointers borrow `command`'s strings, which outlive the spawn; the cast only meets
    // posix_spawnp's char* type, and the trailing null pointer ends argv.
    std::vector<char*> words;
    for (const std::string& word : command)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH for the first word; a spawn that fails gives -1.
    if (posix_spawnp(&child, words.front(), nullptr, nullptr, words.data(), environ) != 0) return -1;
    int status = 0;
    // The wait is retried when a signal interrupts it; any other wait error gives -1.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child that did not exit normally gives -1; otherwise its exit code is returned, so 0 means
    // success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<ScheduleFolders> userScheduleFolders(const Environment& environment)
{
    ScheduleFolders folders;
    const auto config = environment.variable("XDG_CONFIG_HOME");
    const auto home = environment.variable("HOME");
    // XDG_CONFIG_HOME is used only when it is absolute, then HOME/.config; with neither there is
    // no config home, and so no schedule.
    if (config && fs::path(*config).is_absolute())
        folders.configHome = *config;
    else if (home && fs::path(*home).is_absolute())
        folders.configHome = fs::path(*home) / ".config";
    else
        return std::nullopt;
    // Without an absolute runtime folder, runtimeFolder stays empty and userManagerRuns reports
    // false.
    if (const auto runtime = environment.variable("XDG_RUNTIME_DIR"); runtime && fs::path(*runtime).is_absolute())
        folders.runtimeFolder = *runtime;
    folders.program = refreshProgram();
    return folders;
}

fs::path refreshProgram()
{
    std::error_code error;
    // /proc/self/exe names the running program; when it cannot be read, the bare command name is
    // left for PATH to find.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error) return "tidelumine-cli";
    // When run as the command-line program, its own path is used; otherwise the command-line
    // program is looked for beside the running one.
    if (self.filename() == "tidelumine-cli") return self;
    return self.parent_path() / "tidelumine-cli";
}

std::string refreshServiceUnit(const fs::path& program)
{
    return std::string(kMark)
        + "\n[Unit]\nDescription=Work out the times of Tidelumine's desktop wallpapers for today\n\n"
          "[Service]\nType=oneshot\nExecStart="
        + unitWord(program.string()) + " desktop --refresh\n";
}

std::string refreshTimerUnit()
{
    // The timer fires each day at 00:05, catches up on a missed run because it is Persistent, and
    // also runs 30 seconds after the manager starts.
    return std::string(kMark)
        + "\n[Unit]\nDescription=Work out the times of Tidelumine's desktop wallpapers each day\n\n"
          "[Timer]\nOnCalendar=*-*-* 00:05:00\nPersistent=true\nOnStartupSec=30s\n\n"
          "[Install]\nWantedBy=timers.target\n";
}

std::string refreshAutostartEntry(const fs::path& program)
{
    return std::string(kMark)
        + "\n[Desktop Entry]\nType=Application\nName=Tidelumine wallpaper times\n"
          "Comment=Works out the times of Tidelumine's desktop wallpapers for today\nExec="
        + execWord(program.string()) + " desktop --refresh\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
}

RefreshSchedule::RefreshSchedule(ScheduleFolders folders, RunProgram run)
    : folders_(std::move(folders))
    , run_(std::move(run))
{
}

fs::path RefreshSchedule::serviceFile() const
{
    return folders_.configHome / "systemd" / "user" / (std::string(kUnitName) + ".service");
}

fs::path RefreshSchedule::timerFile() const
{
    return folders_.configHome / "systemd" / "user" / (std::string(kUnitName) + ".timer");
}

fs::path RefreshSchedule::autostartFile() const
{
    return folders_.configHome / "autostart" / (std::string(kUnitName) + ".desktop");
}

bool RefreshSchedule::userManagerRuns() const
{
    std::error_code error;
    // The manager's private socket under the runtime folder is taken as the sign that a systemd
    // user manager runs.
    return folders_.runtimeFolder && fs::exists(*folders_.runtimeFolder / "systemd" / "private", error);
}

Result<std::string, DesktopError> RefreshSchedule::keep()
{
    // Without a user manager, only the autostart entry is written; any unit files are left as they
    // are.
    if (!userManagerRuns()) {
        if (auto written = writeOwnFile(autostartFile(), refreshAutostartEntry(folders_.program)); !written)
            return written.error();
        return "Its times will be kept up to date: they are worked out again for the day at each log-in (\""
            + autostartFile().string() + "\").";
    }
    // The service is written before the timer that starts it; a file at either place that lacks
    // the mark stops this before any command runs.
    if (auto written = writeOwnFile(serviceFile(), refreshServiceUnit(folders_.program)); !written)
        return written.error();
    if (auto written = writeOwnFile(timerFile(), refreshTimerUnit()); !written) return written.error();
    // daemon-reload runs first so the manager sees the new units before enable --now links the
    // timer and starts it; a nonzero exit from either ends with an error naming the command.
    for (const std::vector<std::string>& command :
        { std::vector<std::string> { "systemctl", "--user", "daemon-reload" },
            std::vector<std::string> { "systemctl", "--user", "enable", "--now", std::string(kUnitName) + ".timer" } })
        if (run_(command) != 0) return commandFailed(command);
    // The timer does the autostart entry's work now.
    removeOwnFile(autostartFile());
    return std::string("Its times will be kept up to date: they are worked out again each day shortly after "
                       "midnight and at log-in (the systemd user timer ")
        + kUnitName + ".timer).";
}

Result<void, DesktopError> RefreshSchedule::stop()
{
    // Disabling and unlinking happen only when the timer file carries the mark.
    if (isOwnFile(timerFile())) {
        // The result of disable is not checked, so the files are removed whatever the manager
        // reports.
        if (userManagerRuns()) run_({ "systemctl", "--user", "disable", "--now", std::string(kUnitName) + ".timer" });
        // Enabling linked the timer into timers.target; a link to anything else is not ours.
        const fs::path wants
            = folders_.configHome / "systemd" / "user" / "timers.target.wants" / timerFile().filename();
        std::error_code error;
        // The wants link is removed only when it points exactly at this timer file.
        if (fs::is_symlink(fs::symlink_status(wants, error)) && fs::read_symlink(wants, error) == timerFile())
            fs::remove(wants, error);
    }
    // The unit files are removed before the reload so the manager forgets them; the autostart
    // entry is removed last.
    removeOwnFile(timerFile());
    removeOwnFile(serviceFile());
    if (userManagerRuns()) run_({ "systemctl", "--user", "daemon-reload" });
    removeOwnFile(autostartFile());
    return {};
}

std::optional<RefreshSchedule> userRefreshSchedule(const Environment& environment)
{
    const auto folders = userScheduleFolders(environment);
    if (!folders) return std::nullopt;
    return RefreshSchedule(*folders);
}

std::string RefreshSchedule::state() const
{
    std::error_code error;
    if (isOwnFile(timerFile())) {
        const fs::path wants
            = folders_.configHome / "systemd" / "user" / "timers.target.wants" / timerFile().filename();
        // The timer counts as enabled when a link of its name sits in timers.target.wants; where
        // that link points is not checked here.
        return fs::is_symlink(fs::symlink_status(wants, error))
            ? "daily systemd user timer, enabled (" + timerFile().string() + ")"
            : "systemd user timer, not enabled (" + timerFile().string() + ")";
    }
    // With no timer carrying the mark, an autostart entry carrying it is reported; with neither,
    // "none".
    if (isOwnFile(autostartFile())) return "at log-in, by the autostart entry \"" + autostartFile().string() + "\"";
    return "none";
}

} // namespace tl::desktop
