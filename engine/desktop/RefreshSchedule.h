#pragma once

#include "engine/desktop/DesktopError.h"
#include "platform/Environment.h"
#include "platform/Result.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tl::desktop {

// Runs a program (the first word, looked up on PATH) and gives its exit status; -1 when it could not start.
using RunProgram = std::function<int(const std::vector<std::string>& command)>;
int runProgram(const std::vector<std::string>& command);

// Where the schedule's files go and what it runs.
struct ScheduleFolders {
    std::filesystem::path configHome; // $XDG_CONFIG_HOME or ~/.config
    std::optional<std::filesystem::path> runtimeFolder; // $XDG_RUNTIME_DIR
    std::filesystem::path program; // tidelumine-cli
};

// The folders of the user this process runs for; none when no home can be found.
std::optional<ScheduleFolders> userScheduleFolders(const Environment& environment = processEnvironment());

// tidelumine-cli beside the running program (the program itself when it is the command line).
std::filesystem::path refreshProgram();

// The user unit that refreshes the wallpapers' times, the timer that runs it each day shortly after
// midnight (catching up on a day the computer was off) and at log-in, and the autostart entry used
// where no systemd user manager runs.
std::string refreshServiceUnit(const std::filesystem::path& program);
std::string refreshTimerUnit();
std::string refreshAutostartEntry(const std::filesystem::path& program);

// Keeps the installed wallpapers' times refreshed: a systemd user timer, enabled, while a user
// manager runs; an XDG autostart entry otherwise. Only files carrying this program's mark are
// ever replaced or removed.
class RefreshSchedule {
public:
    explicit RefreshSchedule(ScheduleFolders folders, RunProgram run = runProgram);

    std::filesystem::path serviceFile() const;
    std::filesystem::path timerFile() const;
    std::filesystem::path autostartFile() const;

    // Installs and enables whichever the session offers; says what will run the refresh.
    Result<std::string, DesktopError> keep();
    // Disables and removes both.
    Result<void, DesktopError> stop();
    // What runs the refresh now, in words.
    std::string state() const;

private:
    bool userManagerRuns() const;

    ScheduleFolders folders_;
    RunProgram run_;
};

// The schedule of the user whose folders `environment` names; none when no home can be found.
std::optional<RefreshSchedule> userRefreshSchedule(const Environment& environment = processEnvironment());

} // namespace tl::desktop
