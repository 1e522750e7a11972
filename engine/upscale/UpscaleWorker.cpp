/*
 * Runs the upscaler as a child process over a Unix socket pair and a line protocol: start waits
 * for "ready <kernels>", then each request sends command lines and reads the answers. answer kills
 * the child on stop and reaps it when the channel closes; reap waits once, keeping status_ for
 * endedError.
 */
#include "engine/upscale/UpscaleWorker.h"

#include "engine/upscale/ProcessorLimit.h"
#include "engine/upscale/UpscaleWorkerEnvironment.h"
#include "engine/upscale/UpscaleWorkerProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace tl {
namespace {

UpscaleError cancelled()
{
    return UpscaleError::of(UpscaleError::Kind::cancelled);
}

// The file actions and attributes of a spawn, released however it ends.
struct SpawnSettings {
    posix_spawn_file_actions_t actions {};
    SpawnSettings() { posix_spawn_file_actions_init(&actions); }
    ~SpawnSettings() { posix_spawn_file_actions_destroy(&actions); }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;
};

std::string describeEnd(int status)
{
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // sigabbrev_np returns null for a number without a name, which is shown as "?".
        const char* name = sigabbrev_np(signal);
        std::string text = "killed by signal " + std::to_string(signal) + " (SIG" + (name ? name : "?") + ")";
        if (signal == SIGKILL) text += ", as the system does when memory runs out";
        return text;
    }
    // waitpid without WUNTRACED reports only ended children, so this is a normal exit.
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

} // namespace

UpscaleWorker::Launch UpscaleWorker::forShippedModel(const std::filesystem::path& model)
{
    return { findUpscaleWorker(), model, upscaleWorkerEnvironment(environ, processorsAllowed()) };
}

UpscaleWorker::UpscaleWorker(pid_t process, int descriptor)
    : process_(process)
    , channel_(descriptor)
{
}

UpscaleWorker::~UpscaleWorker()
{
    // Kills first, so a worker in the middle of a request cannot keep the destructor waiting.
    reap(true);
}

Result<std::unique_ptr<UpscaleWorker>, UpscaleError> UpscaleWorker::start(const Launch& launch)
{
    int ends[2];
    // Both ends close on exec so no other spawned child inherits them; failing even to make the
    // pair is reported as modelLoadFailed.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return UpscaleError::of(UpscaleError::Kind::modelLoadFailed);
    // The worker's end goes to its descriptor 3 by a dup2, which only clears close-on-exec when the
    // two differ.
    const int childEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, upscaleWorkerDescriptor + 1);
    close(ends[1]);
    std::vector<std::string> arguments { launch.program.string(), "--model", launch.model.string() };
    std::vector<char*> argumentPointers, environmentPointers;
    for (auto& argument : arguments)
        argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);
    auto environment = launch.environment;
    for (auto& variable : environment)
        environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);
    pid_t process = -1;
    // EBADF stays when the duplicate failed, so that case skips the spawn and ends as workerEnd.
    int spawned = EBADF;
    if (childEnd >= 0) {
        SpawnSettings settings;
        posix_spawn_file_actions_adddup2(&settings.actions, childEnd, upscaleWorkerDescriptor);
        spawned = posix_spawn(&process, launch.program.c_str(), &settings.actions, nullptr, argumentPointers.data(),
            environmentPointers.data());
        // The parent drops its copy after spawning, successful or not, so the child's exit alone
        // closes the channel.
        close(childEnd);
    }
    if (spawned != 0) {
        close(ends[0]);
        if (spawned == ENOENT || spawned == EACCES) return UpscaleError::missingWorker(launch.program.string());
        return UpscaleError::workerEnd(std::strerror(spawned));
    }
    std::unique_ptr<UpscaleWorker> worker(new UpscaleWorker(process, ends[0]));
    // Waits, without a stop, for the first line; a closed channel instead reaps the child and
    // reports how it ended.
    const auto ready = worker->answer({});
    if (!ready) return worker->endedError();
    if (const auto error = errorOfLine(*ready)) return *error;
    if (!ready->starts_with("ready ")) return UpscaleError::workerEnd("it answered \"" + *ready + "\"");
    worker->kernels_ = ready->substr(6);
    return worker;
}

std::optional<std::string> UpscaleWorker::answer(const std::stop_token& stop)
{
    if (ended_) return std::nullopt;
    std::optional<std::string> line;
    {
        // Gone before the worker is reaped, so no kill can reach a process that took its number.
        const std::stop_callback killing(stop, [this] { ::kill(process_, SIGKILL); });
        // A stop during this wait kills the worker, closing its socket so receive returns none.
        line = channel_.receive();
    }
    if (!line) reap(false);
    return line;
}

void UpscaleWorker::reap(bool kill)
{
    if (ended_) return;
    if (kill) ::kill(process_, SIGKILL);
    // Retries waits that a signal interrupted; after ended_ is set, later calls neither kill nor
    // wait.
    while (waitpid(process_, &status_, 0) < 0 && errno == EINTR) { }
    ended_ = true;
}

UpscaleError UpscaleWorker::endedError()
{
    reap(false);
    return UpscaleError::workerEnd(describeEnd(status_));
}

Result<void, UpscaleError> UpscaleWorker::upscale(const std::filesystem::path& input,
    const std::filesystem::path& staging, const std::stop_token& stop, const ImageUpscalingTool::TileProgress& tileDone)
{
    // Paths travel a line each.
    if (input.native().find('\n') != std::string::npos) return UpscaleError::imageLoad(input.string());
    // A newline would split a path across protocol lines; the input is then reported as
    // unreadable, the staging path as unwritable.
    if (staging.native().find('\n') != std::string::npos)
        return UpscaleError::of(UpscaleError::Kind::outputWriteFailed);
    // A failed send means the worker is gone; a requested stop reports cancellation instead of how
    // it ended.
    if (ended_ || !channel_.send("upscale") || !channel_.send(input.native()) || !channel_.send(staging.native()))
        return stop.stop_requested() ? cancelled() : endedError();
    while (const auto line = answer(stop)) {
        if (*line == "done") return {};
        if (const auto error = errorOfLine(*line)) return *error;
        // Progress lines "tile <done> <total>" go to tileDone; other lines are skipped until
        // "done", an error or a closed channel.
        int done = 0, total = 0;
        if (std::sscanf(line->c_str(), "tile %d %d", &done, &total) == 2 && tileDone) tileDone(done, total);
    }
    return stop.stop_requested() ? cancelled() : endedError();
}

std::optional<double> UpscaleWorker::probeSecondsPerTile(const std::stop_token& stop)
{
    if (ended_ || !channel_.send("probe")) return std::nullopt;
    const auto line = answer(stop);
    double seconds = 0;
    // Anything but a parsable "probe <seconds>" answer gives none.
    if (!line || std::sscanf(line->c_str(), "probe %lf", &seconds) != 1) return std::nullopt;
    return seconds;
}

std::optional<std::string> UpscaleWorker::report()
{
    if (ended_ || !channel_.send("report")) return std::nullopt;
    auto line = answer({});
    if (!line || !line->starts_with("report ")) return std::nullopt;
    return line->substr(7);
}

} // namespace tl
