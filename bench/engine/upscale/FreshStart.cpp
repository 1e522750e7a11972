/*
 * Runs a program as a child process with an edited environment, reads three numbers it prints and
 * adds its wall and CPU time, or returns nothing if any step fails. The child is started as
 * "<program> --one-start --model <model>". BusyLoops forks processes that spin for as long as the
 * object lives, loading the CPU beside a measurement, and its destructor kills and reaps them.
 */
#include "bench/engine/upscale/FreshStart.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

extern char** environ;

namespace tl::bench {
namespace {

double secondsOf(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

std::vector<std::string> changedEnvironment(const std::vector<EnvironmentChange>& changes)
{
    std::map<std::string, std::string> variables;
    // Entries without '=' are dropped; the map keeps names sorted and unique.
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    // A change with a value sets or replaces the variable, and one without removes it;
    // OMP_WAIT_POLICY with "active" is set, with nullopt it is erased.
    for (const auto& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> lines;
    for (const auto& [name, value] : variables)
        lines.push_back(name + "=" + value);
    return lines;
}

} // namespace

std::optional<FreshStart> runFreshStart(const std::filesystem::path& program, const std::filesystem::path& model,
    const std::vector<EnvironmentChange>& changes)
{
    // The strings must outlive execve, because `variables` points into them.
    auto environment = changedEnvironment(changes);
    std::vector<char*> variables;
    for (auto& line : environment)
        variables.push_back(line.data());
    variables.push_back(nullptr);
    std::string path = program.string(), oneStart = "--one-start", modelOption = "--model", modelPath = model.string();
    char* arguments[] = { path.data(), oneStart.data(), modelOption.data(), modelPath.data(), nullptr };
    int output[2];
    if (pipe(output) != 0) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execve(path.c_str(), arguments, variables.data());
        _exit(127);
    }
    // Closing the write end lets fscanf see end-of-file if the child exits without printing.
    close(output[1]);
    FreshStart measured;
    FILE* reading = fdopen(output[0], "r");
    // The read counts only if all three numbers parse.
    const bool read = reading
        && std::fscanf(reading, "%lf %lf %lf", &measured.probedSecondsPerTile, &measured.probeCost,
               &measured.realSecondsPerTile)
            == 3;
    // fclose also closes the descriptor; without a FILE the raw descriptor is closed instead.
    if (reading) {
        std::fclose(reading);
    } else {
        close(output[0]);
    }
    int status = 0;
    rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0
        || !read)
        return std::nullopt;
    // Wall time covers the whole child, including its start and the probe.
    measured.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    measured.processorSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    return measured;
}

BusyLoops::BusyLoops(int count)
{
    for (int index = 0; index < count; ++index) {
        const pid_t child = fork();
        if (child == 0) {
            // volatile keeps the compiler from removing the endless loop.
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        // A failed fork is skipped, so fewer loops than asked may run.
        if (child > 0) processes_.push_back(child);
    }
}

BusyLoops::~BusyLoops()
{
    // All loops are killed before any is waited for, so they stop together and none is left
    // unreaped.
    for (const int process : processes_)
        kill(process, SIGKILL);
    for (const int process : processes_)
        waitpid(process, nullptr, 0);
}

} // namespace tl::bench
