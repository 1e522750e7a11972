/*
 * Tests the environment the upscale worker starts with. upscaleWorkerEnvironment adds a passive
 * OpenMP wait policy and a thread count unless the user set them. A real worker, launched from a
 * forked child, reports back the settings it ended up with. Before the launch, the child can
 * narrow its processor affinity or join a control group with a CPU quota, so the tests check that
 * the thread count follows each limit.
 */
#include "UpscaleTestSupport.h"
#include "engine/upscale/ProcessorLimit.h"
#include "engine/upscale/UpscaleWorker.h"
#include "engine/upscale/UpscaleWorkerEnvironment.h"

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

// What the worker reports of its OpenMP settings.
struct Probe {
    int threads = 0;
    std::string wait;
};

// Returns the text after `key` up to the next `end`, or to the end of the text when no `end`
// follows, because npos minus `from` exceeds any length and substr clamps it. Gives an empty
// string when `key` is absent. In "threads=6 wait=passive", "threads=" gives "6" and "wait=" gives
// "passive".
std::string valueAfter(const std::string& text, const std::string& key, char end)
{
    const auto start = text.find(key);
    if (start == std::string::npos) return {};
    const auto from = start + key.size();
    return text.substr(from, text.find(end, from) - from);
}

// Starts a worker as the window would, from a child process that `inChild` (only system calls: the
// test's other threads may hold any lock at the fork) has set up first, and reads its report.
std::optional<Probe> runWorker(const std::function<bool()>& inChild = {})
{
    const auto text = test::outputOfChild([&](int output) {
        // Exit codes 125, 126 and 127 tell apart a failed setup, a worker that gave no report and
        // a short write of the report.
        if (inChild && !inChild()) _exit(125);
        auto launch = UpscaleWorker::forShippedModel(test::fixtureModel("nearest4x.onnx"));
        launch.program = TIDELUMINE_UPSCALE_WORKER;
        const auto worker = UpscaleWorker::start(launch);
        const auto report = worker ? worker.value()->report() : std::nullopt;
        if (!report) _exit(126);
        const bool written = write(output, report->data(), report->size()) == static_cast<ssize_t>(report->size());
        _exit(written ? 0 : 127);
    });
    if (!text) return std::nullopt;
    return Probe { std::stoi(valueAfter(*text, "threads=", ' ')), valueAfter(*text, "wait=", ' ') };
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

using Environment = std::vector<std::string>;

Environment environmentOf(std::vector<const char*> entries, int processors)
{
    // The environment array is read up to a null entry, so one is appended.
    entries.push_back(nullptr);
    return upscaleWorkerEnvironment(entries.data(), processors);
}

TEST(WorkerEnvironmentTest, ThreadsSleepAtABarrierAndNumberTheProcessorsAllowedUnlessTheUserSaysOtherwise)
{
    // Each case checks one rule. Missing settings are appended after the given ones, wait policy
    // first. Settings the user made are left as they are. A setting with an empty value is dropped
    // and replaced. Only the exact name counts, so OMP_NUM_THREADS_EXTRA is not taken for
    // OMP_NUM_THREADS.
    EXPECT_EQ(environmentOf({ "PATH=/usr/bin" }, 6),
        (Environment { "PATH=/usr/bin", "OMP_WAIT_POLICY=passive", "OMP_NUM_THREADS=6" }));
    EXPECT_EQ(environmentOf({ "OMP_NUM_THREADS=12", "OMP_WAIT_POLICY=active" }, 2),
        (Environment { "OMP_NUM_THREADS=12", "OMP_WAIT_POLICY=active" }))
        << "the user's own settings are kept";
    EXPECT_EQ(environmentOf({ "OMP_WAIT_POLICY=", "HOME=/h", "OMP_NUM_THREADS=" }, 2),
        (Environment { "HOME=/h", "OMP_WAIT_POLICY=passive", "OMP_NUM_THREADS=2" }))
        << "an empty setting is no setting";
    EXPECT_EQ(environmentOf({ "OMP_NUM_THREADS_EXTRA=1" }, 3),
        (Environment { "OMP_NUM_THREADS_EXTRA=1", "OMP_WAIT_POLICY=passive", "OMP_NUM_THREADS=3" }));
}

TEST(WorkerEnvironmentTest, TheWorkerRunsWithThem)
{
    const auto probe = runWorker();
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->wait, "passive");
    EXPECT_EQ(probe->threads, processorsAllowed());
}

TEST(WorkerEnvironmentTest, NoMoreThreadsThanTheProcessorsItsAffinityAllows)
{
    const auto allowed = allowedProcessors();
    if (allowed.size() < 2) GTEST_SKIP() << "this process may run on one processor only";
    cpu_set_t two;
    CPU_ZERO(&two);
    // The first two allowed processors, so the worker's count must drop to two from whatever this
    // process may use.
    CPU_SET(allowed[0], &two);
    CPU_SET(allowed[1], &two);
    const auto probe = runWorker([&two] { return sched_setaffinity(0, sizeof two, &two) == 0; });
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
        // Tried in turn: the cgroup v2 root, a v2 hierarchy mounted beside v1, and the v1 cpu
        // controller. cpu.max holds quota then period in microseconds, and 150000 over 100000 is
        // one and a half processors; v1 takes the same as two files.
        const std::pair<fs::path, Settings> hierarchies[] = {
            { "/sys/fs/cgroup", { { "cpu.max", "150000 100000" } } },
            { "/sys/fs/cgroup/unified", { { "cpu.max", "150000 100000" } } },
            { "/sys/fs/cgroup/cpu", { { "cpu.cfs_period_us", "100000" }, { "cpu.cfs_quota_us", "150000" } } },
        };
        const std::string name = "tidelumine-test-" + std::to_string(getpid());
        for (const auto& [mount, settings] : hierarchies) {
            struct statfs system { };
            // The cgroup magic numbers make sure the path is a mounted cgroup filesystem, not a
            // plain folder. mkdir fails where the group may not be made, and that hierarchy is
            // skipped.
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
        // Writing 0 to cgroup.procs moves the writing process itself. O_CLOEXEC keeps the
        // descriptor from reaching the worker the child then starts.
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
        // Clearing the path makes made() false and turns a second call, as from the destructor,
        // into a no-op.
        folder_.clear();
    }

    fs::path folder_;
};

TEST(WorkerEnvironmentTest, NoMoreThreadsThanItsControlGroupsQuotaAllows)
{
    // With fewer than three processors, the quota's two could not be told apart from the
    // affinity's own limit.
    if (allowedProcessors().size() < 3) GTEST_SKIP() << "a quota below this process's processors needs three";
    const QuotaGroup group;
    if (!group.made()) GTEST_SKIP() << "no control group with a CPU quota can be made here";
    const auto probe = runWorker([&group] { return group.join(); });
    ASSERT_TRUE(probe);
    // Expecting two from a quota of one and a half means a part processor counts as a whole one.
    EXPECT_EQ(probe->threads, 2);
}

} // namespace
} // namespace tl
