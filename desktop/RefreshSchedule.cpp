/*
 * Keeps the installed wallpapers' times refreshed each day by running `tidelumine-cli desktop
 * --refresh`, through a systemd user timer and service when the user manager runs, or else through
 * an autostart entry at log-in. Every file it writes starts with kMark, and it replaces or removes
 * only files that start with that line. Commands such as systemctl go through the RunProgram a
 * schedule holds; runProgram spawns them and captures their output. state() reads these files back
 * to say which way the refresh is set up, whether its program still runs and how the last systemd
 * run ended.
 */
#include "desktop/RefreshSchedule.h"

#include "desktop/LaunchWords.h"
#include "desktop/SmallFile.h"
#include "desktop/WallpaperSource.h"
#include "platform/FileReplacement.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so the child gets this process's environment.
extern char** environ;

namespace tl::desktop {

namespace fs = std::filesystem;

namespace {

// The first line of every file the schedule writes: the proof that it may replace or remove it.
constexpr std::string_view kMark = "# Written by Tidelumine to keep its desktop wallpapers' times right.";
// Shared by the .service, .timer and .desktop files and by the systemctl commands.
constexpr const char* kUnitName = "tidelumine-wallpaper-refresh";
constexpr const char* kProgramName = "tidelumine-cli";
// Output kept from a command is capped at 64 KiB.
constexpr std::size_t kLongestOutput = 64 * 1024;

// The file's text when it is one of the schedule's own; none when nothing is there or it is another's.
std::optional<std::string> ownFileText(const fs::path& file)
{
    auto text = readSmallFile(file);
    // A read error, a missing file and a file whose first line is not exactly the mark all give
    // none.
    if (!text || !text.value() || !text.value()->starts_with(std::string(kMark) + "\n")) return std::nullopt;
    return std::move(text).value();
}

bool isOwnFile(const fs::path& file)
{
    return ownFileText(file).has_value();
}

bool isFree(const fs::path& file)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as present and blocks
    // writing unless it reads as one of the schedule's own files.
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
    // Example: `"systemctl --user daemon-reload" failed.`
    return { DesktopError::Kind::settings, "\"" + text + "\" failed." };
}

Result<void, DesktopError> writeOwnFile(const fs::path& file, const Result<std::string, DesktopError>& text)
{
    // A text that could not be made is reported before the file is checked.
    if (!text) return text.error();
    if (!isFree(file)) return notOurs(file);
    std::error_code error;
    // A folder that cannot be made shows up as a failed write.
    fs::create_directories(file.parent_path(), error);
    return writeTextFile(file, text.value());
}

void removeOwnFile(const fs::path& file)
{
    if (isOwnFile(file)) removeFileQuietly(file);
}

bool isExecutableFile(const fs::path& file)
{
    std::error_code error;
    // A regular file, following links, that this process may execute.
    return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

// The value of the line starting with `key` in `text`.
std::optional<std::string_view> valueOf(std::string_view text, std::string_view key)
{
    for (std::size_t at = 0; at < text.size();) {
        // A last line without a newline ends at the text's end. Example: key "Result=" on the line
        // "Result=success" gives "success".
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with(key)) return line.substr(key.size());
        at = end + 1;
    }
    return std::nullopt;
}

// Owns both pipe ends and closes any still open; closeEnd marks an end closed so the destructor
// does not close it twice.
struct Pipe {
    int ends[2] = { -1, -1 };
    ~Pipe()
    {
        for (const int end : ends)
            if (end >= 0) ::close(end);
    }
    void closeEnd(int which)
    {
        ::close(ends[which]);
        ends[which] = -1;
    }
};

} // namespace

ProgramRun runProgram(const std::vector<std::string>& command)
{
    // argv for the child; the strings in `command` outlive the spawn, and the const_cast only
    // suits posix_spawn's signature.
    std::vector<char*> words;
    for (const std::string& word : command)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    Pipe output;
    // Close-on-exec keeps the read end out of the child; dup2 puts a copy of the write end on its
    // stdout.
    if (::pipe2(output.ends, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.ends[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, words.front(), &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {};
    // The parent's write end must close, or the read loop would never see end of file.
    output.closeEnd(1);
    ProgramRun run;
    char buffer[4096];
    for (;;) {
        const ssize_t read = ::read(output.ends[0], buffer, sizeof buffer);
        if (read < 0 && errno == EINTR) continue;
        if (read <= 0) break;
        // Reading continues past the cap so the child never blocks on a full pipe; the kept text
        // may exceed the cap by less than one buffer.
        if (run.output.size() < kLongestOutput) run.output.append(buffer, static_cast<std::size_t>(read));
    }
    int status = 0;
    // Retried when a signal interrupts; any other wait error returns the output read so far
    // without an exit status.
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return run;
    // A child ended by a signal gets -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::optional<ScheduleFolders> userScheduleFolders(const Environment& environment)
{
    ScheduleFolders folders;
    const auto config = environment.variable("XDG_CONFIG_HOME");
    const auto home = environment.variable("HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME/.config; without either, absolute,
    // there is no schedule.
    if (config && fs::path(*config).is_absolute())
        folders.configHome = *config;
    else if (home && fs::path(*home).is_absolute())
        folders.configHome = fs::path(*home) / ".config";
    else
        return std::nullopt;
    // Optional: without it, userManagerRuns is false and the autostart entry is used.
    if (const auto runtime = environment.variable("XDG_RUNTIME_DIR"); runtime && fs::path(*runtime).is_absolute())
        folders.runtimeFolder = *runtime;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    // An unreadable /proc/self/exe leaves only the PATH folders to search.
    folders.program = findRefreshProgram(error ? fs::path() : self, environment);
    return folders;
}

std::optional<fs::path> findRefreshProgram(const fs::path& self, const Environment& environment)
{
    std::vector<fs::path> candidates;
    if (!self.empty()) {
        // The command line itself, or the one beside the window.
        candidates.push_back(self.parent_path() / kProgramName);
        // The window run from a build tree: shell/ beside cli/.
        candidates.push_back(self.parent_path().parent_path() / "cli" / kProgramName);
    }
    const std::string path = environment.variable("PATH").value_or("");
    // Runs to the string's end so the last entry is read; empty or relative entries are skipped.
    // Example: "/usr/bin::/bin" gives /usr/bin and /bin.
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t end = std::min(path.find(':', at), path.size());
        const fs::path folder = path.substr(at, end - at);
        if (folder.is_absolute()) candidates.push_back(folder / kProgramName);
        at = end + 1;
    }
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (!isExecutableFile(candidate)) continue;
        const fs::path real = fs::canonical(candidate, error);
        // The first executable candidate wins, resolved through links so the files written name
        // the real program.
        if (!error) return real;
    }
    return std::nullopt;
}

Result<std::string, DesktopError> refreshServiceUnit(const fs::path& program)
{
    const auto word = unitExecWord(program.string());
    if (!word) return word.error();
    return std::string(kMark)
        + "\n[Unit]\nDescription=Work out the times of Tidelumine's desktop wallpapers for today\n\n"
          "[Service]\nType=oneshot\nExecStart="
        + word.value() + " desktop --refresh\n";
}

std::string refreshTimerUnit()
{
    return std::string(kMark)
        + "\n[Unit]\nDescription=Work out the times of Tidelumine's desktop wallpapers each day\n\n"
          "[Timer]\nOnCalendar=*-*-* 00:05:00\nPersistent=true\nOnStartupSec=30s\n\n"
          "[Install]\nWantedBy=timers.target\n";
}

Result<std::string, DesktopError> refreshAutostartEntry(const fs::path& program)
{
    const auto word = desktopExecWord(program.string());
    if (!word) return word.error();
    return std::string(kMark)
        + "\n[Desktop Entry]\nType=Application\nName=Tidelumine wallpaper times\n"
          "Comment=Works out the times of Tidelumine's desktop wallpapers for today\nExec="
        + word.value() + " desktop --refresh\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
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

fs::path RefreshSchedule::timerLink() const
{
    // The link that `systemctl enable` makes for this timer.
    return folders_.configHome / "systemd" / "user" / "timers.target.wants" / timerFile().filename();
}

bool RefreshSchedule::userManagerRuns() const
{
    std::error_code error;
    // The user manager's private socket under the runtime folder is taken as proof that it runs.
    return folders_.runtimeFolder && fs::exists(*folders_.runtimeFolder / "systemd" / "private", error);
}

Result<std::string, DesktopError> RefreshSchedule::startDailyRefresh()
{
    if (!folders_.program)
        return DesktopError { DesktopError::Kind::fileSystem,
            "The times are not refreshed each day: tidelumine-cli, which refreshes them, was found neither beside "
            "this program nor on PATH." };
    // Without the user manager, only the autostart entry is written.
    if (!userManagerRuns()) {
        if (auto written = writeOwnFile(autostartFile(), refreshAutostartEntry(*folders_.program)); !written)
            return written.error();
        return "Its times will be kept up to date: they are worked out again for the day at each log-in (\""
            + autostartFile().string() + "\").";
    }
    // Both unit files are written before systemd is asked to reload and enable them.
    if (auto written = writeOwnFile(serviceFile(), refreshServiceUnit(*folders_.program)); !written)
        return written.error();
    if (auto written = writeOwnFile(timerFile(), refreshTimerUnit()); !written) return written.error();
    // The first command that exits non-zero stops the setup with its command line in the error.
    for (const std::vector<std::string>& command :
        { std::vector<std::string> { "systemctl", "--user", "daemon-reload" },
            std::vector<std::string> { "systemctl", "--user", "enable", "--now", std::string(kUnitName) + ".timer" } })
        if (run_(command).status != 0) return commandFailed(command);
    // The timer does the autostart entry's work now.
    removeOwnFile(autostartFile());
    return std::string("Its times will be kept up to date: they are worked out again each day shortly after "
                       "midnight and at log-in (the systemd user timer ")
        + kUnitName + ".timer).";
}

Result<void, DesktopError> RefreshSchedule::stopDailyRefresh()
{
    // The timer is disabled only when its file is this program's own.
    if (isOwnFile(timerFile())) {
        if (userManagerRuns()) run_({ "systemctl", "--user", "disable", "--now", std::string(kUnitName) + ".timer" });
        // Enabling linked the timer into timers.target; a link to anything else is not ours.
        std::error_code error;
        // The link is removed only when it points at exactly this timer file.
        if (fs::is_symlink(fs::symlink_status(timerLink(), error))
            && fs::read_symlink(timerLink(), error) == timerFile())
            fs::remove(timerLink(), error);
    }
    removeOwnFile(timerFile());
    removeOwnFile(serviceFile());
    // Reloaded after the unit files are gone, so systemd forgets them.
    if (userManagerRuns()) run_({ "systemctl", "--user", "daemon-reload" });
    removeOwnFile(autostartFile());
    // Always succeeds: files that are not this program's, and failed commands, are left as they
    // are.
    return {};
}

std::optional<RefreshSchedule> userRefreshSchedule(const Environment& environment)
{
    const auto folders = userScheduleFolders(environment);
    if (!folders) return std::nullopt;
    return RefreshSchedule(*folders);
}

std::string RefreshSchedule::programState(const fs::path& file, bool unit) const
{
    const auto text = ownFileText(file);
    // Reads ExecStart from the service or Exec from the autostart entry, then its first quoted
    // word, the program path.
    const auto line = text ? valueOf(*text, unit ? "ExecStart=" : "Exec=") : std::nullopt;
    const auto program = line ? (unit ? firstUnitExecWord(*line) : firstDesktopExecWord(*line)) : std::nullopt;
    if (!program)
        return "; it names no program this program can read, so it fails: install a wallpaper again to mend it";
    if (!isExecutableFile(*program))
        return "; but the program it runs, \"" + *program
            + "\", is gone or not executable, so it fails: install a wallpaper again to point it at this program";
    return "";
}

std::string RefreshSchedule::lastRunState() const
{
    if (!userManagerRuns()) return "";
    const ProgramRun shown = run_({ "systemctl", "--user", "show", std::string(kUnitName) + ".service", "--property",
        "Result", "--property", "ExecMainStatus" });
    // A failed systemctl call or output without Result= counts as not knowing.
    const auto result = shown.status == 0 ? valueOf(shown.output, "Result=") : std::nullopt;
    if (!result) return "; whether its last run succeeded could not be asked";
    if (*result == "success") return "";
    const auto status = valueOf(shown.output, "ExecMainStatus=");
    return "; its last run failed (" + std::string(*result) + (status ? ", status " + std::string(*status) : "") + ")";
}

std::string RefreshSchedule::state() const
{
    std::error_code error;
    if (isOwnFile(timerFile())) {
        // Enabled is judged only by a link being present, wherever it points.
        const std::string enabled = fs::is_symlink(fs::symlink_status(timerLink(), error))
            ? "daily systemd user timer, enabled (" + timerFile().string() + ")"
            : "systemd user timer, not enabled (" + timerFile().string() + ")";
        return enabled + programState(serviceFile(), true) + lastRunState();
    }
    if (isOwnFile(autostartFile()))
        return "at log-in, by the autostart entry \"" + autostartFile().string() + "\""
            + programState(autostartFile(), false);
    // When neither file is this program's, a read error on either is shown in place of a plain
    // "none".
    for (const fs::path& file : { timerFile(), autostartFile() })
        if (const auto read = readSmallFile(file); !read) return "none (" + read.error().text + ")";
    return "none";
}

} // namespace tl::desktop
