#pragma once

#include "desktop/DesktopError.h"
#include "platform/Environment.h"
#include "platform/Result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tl::desktop {

// What running a program gave: its exit status (-1 when it could not start or did not exit) and
// what it printed.
struct ProgramRun {
    int status = -1;
    std::string output;
};
// Runs a program (the first word, looked up on PATH) to its end.
using RunProgram = std::function<ProgramRun(const std::vector<std::string>& command)>;
ProgramRun runProgram(const std::vector<std::string>& command);

// Where the schedule's files go and what it runs.
struct ScheduleFolders {
    std::filesystem::path configHome; // $XDG_CONFIG_HOME or ~/.config
    std::optional<std::filesystem::path> runtimeFolder; // $XDG_RUNTIME_DIR
    std::optional<std::filesystem::path> program; // tidelumine-cli's real path; none when there is none
};

// The folders of the user this process runs for; none when no home can be found.
std::optional<ScheduleFolders> userScheduleFolders(const Environment& environment = processEnvironment());

// The real path of the command line for the program at `self`: `self` when it is the command line,
// else tidelumine-cli beside it, in the cli/ folder of the build tree it runs from, or on PATH;
// none where none is an executable file.
std::optional<std::filesystem::path> findRefreshProgram(
    const std::filesystem::path& self, const Environment& environment);

// The user unit that refreshes the wallpapers' times, the timer that runs it each day shortly after
// midnight (catching up on a day the computer was off) and at log-in, and the autostart entry used
// where no systemd user manager runs. A program path either file cannot hold is refused.
Result<std::string, DesktopError> refreshServiceUnit(const std::filesystem::path& program);
std::string refreshTimerUnit();
Result<std::string, DesktopError> refreshAutostartEntry(const std::filesystem::path& program);

// Keeps the installed wallpapers' times refreshed: a systemd user timer, enabled, while a user
// manager runs; an XDG autostart entry otherwise. Only files carrying this program's mark are
// ever replaced or removed.
class RefreshSchedule {
public:
    explicit RefreshSchedule(ScheduleFolders folders, RunProgram run = runProgram);

    std::filesystem::path serviceFile() const;
    std::filesystem::path timerFile() const;
    std::filesystem::path autostartFile() const;

    // Writes and enables the timer, or the autostart entry, so the times are worked out again each
    // day; says what will run the refresh.
    Result<std::string, DesktopError> startDailyRefresh();
    // Disables and removes both.
    Result<void, DesktopError> stopDailyRefresh();
    // What runs the refresh now, in words, and whether it can: its program is there and its last run did not fail.
    std::string state() const;

private:
    bool userManagerRuns() const;
    std::filesystem::path timerLink() const; // where enabling links the timer into timers.target
    std::string programState(const std::filesystem::path& file, bool unit) const;
    std::string lastRunState() const;

    ScheduleFolders folders_;
    RunProgram run_;
};

// The schedule of the user whose folders `environment` names; none when no home can be found.
std::optional<RefreshSchedule> userRefreshSchedule(const Environment& environment = processEnvironment());

} // namespace tl::desktop
