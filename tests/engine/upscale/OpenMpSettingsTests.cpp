#include "engine/upscale/ProcessorLimit.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tl {
namespace {

namespace fs = std::filesystem;

// What the probe program reports of OpenMP's settings.
struct Probe {
    int threads = 0;
    std::string environment; // OMP_WAIT_POLICY and OMP_NUM_THREADS as left for programs it starts
    std::string spinCount; // how long a thread spins at a barrier before it sleeps; 0 for not at all
};

std::string valueAfter(const std::string& text, const std::string& key, char end)
{
    const auto start = text.find(key);
    if (start == std::string::npos) return {};
    const auto from = start + key.size();
    return text.substr(from, text.find(end, from) - from);
}

// Starts the probe with `environment` alone, after `inChild` (only system calls: the test's other
// threads may hold any lock at the fork) has set up the process it becomes.
std::optional<Probe> runProbe(std::vector<std::string> environment, const std::function<bool()>& inChild = {})
{
    std::vector<char*> variables;
    for (auto& variable : environment)
        variables.push_back(variable.data());
    variables.push_back(nullptr);
    std::string program = TIDELUMINE_OPENMP_PROBE;
    char* arguments[] = { program.data(), nullptr };
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        if (dup2(output[1], STDOUT_FILENO) < 0 || (inChild && !inChild())) _exit(125);
        execve(program.c_str(), arguments, variables.data());
        _exit(126);
    }
    close(output[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(output[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Probe { std::stoi(valueAfter(text, "threads ", '\n')), valueAfter(text, "environment ", '\n'),
        valueAfter(text, "GOMP_SPINCOUNT = '", '\'') };
}

// The processors this process may run on, in order.
std::vector<int> allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> processors;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return processors;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor) {
        if (CPU_ISSET(processor, &set)) processors.push_back(processor);
    }
    return processors;
}

TEST(OpenMpSettingsTest, ThreadsSleepAtABarrierAndNumberTheProcessorsAllowed)
{
    const auto probe = runProbe({ "PATH=/usr/bin:/bin" });
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->spinCount, "0") << "threads spin at a barrier";
    EXPECT_EQ(probe->threads, processorsAllowed());
    EXPECT_EQ(probe->environment, "- -") << "the chosen settings stayed for the programs it starts";
}

TEST(OpenMpSettingsTest, TheUsersOwnSettingsAreKept)
{
    const auto probe = runProbe({ "OMP_WAIT_POLICY=active", "OMP_NUM_THREADS=3" });
    ASSERT_TRUE(probe);
    EXPECT_NE(probe->spinCount, "0");
    EXPECT_EQ(probe->threads, 3);
    EXPECT_EQ(probe->environment, "active 3");
}

TEST(OpenMpSettingsTest, NoMoreThreadsThanTheProcessorsItsAffinityAllows)
{
    const auto allowed = allowedProcessors();
    if (allowed.size() < 2) GTEST_SKIP() << "this process may run on one processor only";
    cpu_set_t two;
    CPU_ZERO(&two);
    CPU_SET(allowed[0], &two);
    CPU_SET(allowed[1], &two);
    const auto probe = runProbe({}, [&two] { return sched_setaffinity(0, sizeof two, &two) == 0; });
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->threads, 2);
}

// A control group of the test's own with a quota of one and a half processors, where a cgroup
// hierarchy with the cpu controller may be written (as root, outside a read-only container);
// removed again with the test.
class QuotaGroup {
public:
    QuotaGroup()
    {
        using Settings = std::vector<std::pair<std::string, std::string>>;
        const std::pair<fs::path, Settings> hierarchies[] = {
            { "/sys/fs/cgroup", { { "cpu.max", "150000 100000" } } },
            { "/sys/fs/cgroup/unified", { { "cpu.max", "150000 100000" } } },
            { "/sys/fs/cgroup/cpu", { { "cpu.cfs_period_us", "100000" }, { "cpu.cfs_quota_us", "150000" } } },
        };
        const std::string name = "tidelumine-test-" + std::to_string(getpid());
        for (const auto& [mount, settings] : hierarchies) {
            struct statfs system { };
            if (statfs(mount.c_str(), &system) != 0
                || (system.f_type != CGROUP2_SUPER_MAGIC && system.f_type != CGROUP_SUPER_MAGIC)
                || mkdir((mount / name).c_str(), 0755) != 0)
                continue;
            folder_ = mount / name;
            if (std::ranges::all_of(settings, [this](const auto& setting) { return write(setting); })) return;
            remove();
        }
    }
    ~QuotaGroup() { remove(); }
    QuotaGroup(const QuotaGroup&) = delete;
    QuotaGroup& operator=(const QuotaGroup&) = delete;

    bool made() const { return !folder_.empty(); }
    // Moves the calling process into the group, with system calls only.
    bool join() const
    {
        const int file = open((folder_ / "cgroup.procs").c_str(), O_WRONLY | O_CLOEXEC);
        const bool joined = file >= 0 && ::write(file, "0", 1) == 1;
        if (file >= 0) close(file);
        return joined;
    }

private:
    bool write(const std::pair<std::string, std::string>& setting) const
    {
        const int file = open((folder_ / setting.first).c_str(), O_WRONLY | O_CLOEXEC);
        const auto length = static_cast<ssize_t>(setting.second.size());
        const bool written = file >= 0 && ::write(file, setting.second.data(), setting.second.size()) == length;
        if (file >= 0) close(file);
        return written;
    }
    void remove()
    {
        if (!folder_.empty()) rmdir(folder_.c_str());
        folder_.clear();
    }

    fs::path folder_;
};

TEST(OpenMpSettingsTest, NoMoreThreadsThanItsControlGroupsQuotaAllows)
{
    if (allowedProcessors().size() < 3) GTEST_SKIP() << "a quota below this process's processors needs three";
    const QuotaGroup group;
    if (!group.made()) GTEST_SKIP() << "no control group with a CPU quota can be made here";
    const auto probe = runProbe({}, [&group] { return group.join(); });
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->threads, 2);
}

} // namespace
} // namespace tl
