/*
 * Checks how cpuQuotaBelow turns cgroup files into a count of whole processors. Each case builds a
 * fresh made-up root in a temporary folder, with proc/self/cgroup and the cgroup files laid out
 * below it, and reads the quota from that root. An expected count of 0 stands for no quota found:
 * no group file, no limit set, the wrong controller, or numbers that cannot be read.
 */
#include "engine/upscale/ProcessorLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace tl {
namespace {

namespace fs = std::filesystem;

// A made-up root with the process's groups and the cgroup files below it.
class CgroupTree {
public:
    CgroupTree()
    {
        std::string pattern = (fs::temp_directory_path() / "tidelumine-cgroup-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place. On failure root_ stays empty, so made() reports
        // false and the destructor leaves the file system alone.
        root_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~CgroupTree()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }
    CgroupTree(const CgroupTree&) = delete;
    CgroupTree& operator=(const CgroupTree&) = delete;

    void write(const fs::path& relative, const std::string& text) const
    {
        // Creates every missing folder, so deep paths such as sys/fs/cgroup/user/app/cpu.max need
        // no setup.
        fs::create_directories((root_ / relative).parent_path());
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before quota() reads it.
        std::ofstream(root_ / relative) << text;
    }
    int quota() const { return cpuQuotaBelow(root_.c_str()); }
    bool made() const { return !root_.empty(); }

private:
    fs::path root_;
};

struct QuotaCase {
    const char* what;
    std::string groups;
    std::vector<std::pair<fs::path, std::string>> files;
    int processors;
};

TEST(ProcessorLimitTest, TheTightestQuotaOfTheGroupAndTheGroupsAboveItCountsInWholeProcessors)
{
    const fs::path v2 = "sys/fs/cgroup";
    const fs::path v1 = "sys/fs/cgroup/cpu,cpuacct";
    // Quota over period, rounded up. 150000/100000 gives 1.5, so 2. 20000/100000 gives 0.2, so 1.
    // With 300000/100000 above a group of 100000/50000, the lower group's 2 is tighter than 3, so
    // 2 is expected.
    const QuotaCase cases[] = {
        { "no group file", "", {}, 0 },
        { "v2 without quota", "0::/user/app\n", { { v2 / "user/app/cpu.max", "max 100000\n" } }, 0 },
        { "v2 quota rounded up", "0::/user/app\n", { { v2 / "user/app/cpu.max", "150000 100000\n" } }, 2 },
        { "v2 quota of a group above", "0::/user/app\n",
            { { v2 / "user/cpu.max", "300000 100000\n" }, { v2 / "user/app/cpu.max", "max 100000\n" } }, 3 },
        { "v2 tighter below", "0::/user/app\n",
            { { v2 / "user/cpu.max", "300000 100000\n" }, { v2 / "user/app/cpu.max", "100000 50000\n" } }, 2 },
        { "v2 less than one processor", "0::/a\n", { { v2 / "a/cpu.max", "20000 100000\n" } }, 1 },
        { "v2 group shown at the mount", "0::/\n", { { v2 / "cpu.max", "400000 100000\n" } }, 4 },
        { "v2 group not below the mount", "0::/elsewhere\n", { { v2 / "cpu.max", "200000 100000\n" } }, 2 },
        { "v2 beside v1 controllers", "1:memory:/\n0::/job\n", { { v2 / "unified/job/cpu.max", "500000 100000" } }, 5 },
        { "v1 quota", "3:memory:/job\n2:cpu,cpuacct:/job\n",
            { { v1 / "job/cpu.cfs_quota_us", "250000\n" }, { v1 / "job/cpu.cfs_period_us", "100000\n" } }, 3 },
        { "v1 without quota", "2:cpu,cpuacct:/job\n",
            { { v1 / "job/cpu.cfs_quota_us", "-1\n" }, { v1 / "job/cpu.cfs_period_us", "100000\n" } }, 0 },
        { "v1 controller of another name", "2:cpuacct:/job\n",
            { { "sys/fs/cgroup/cpuacct/job/cpu.cfs_quota_us", "100000\n" },
                { "sys/fs/cgroup/cpuacct/job/cpu.cfs_period_us", "100000\n" } },
            0 },
        { "unreadable numbers", "0::/a\n", { { v2 / "a/cpu.max", "lots 100000\n" } }, 0 },
    };
    for (const auto& example : cases) {
        // Each case gets its own tree, so files written for one case never reach the next.
        const CgroupTree tree;
        ASSERT_TRUE(tree.made());
        // An empty groups string leaves proc/self/cgroup unwritten; this is the "no group file"
        // case.
        if (!example.groups.empty()) tree.write("proc/self/cgroup", example.groups);
        for (const auto& [file, text] : example.files)
            tree.write(file, text);
        EXPECT_EQ(tree.quota(), example.processors) << example.what;
    }
}

} // namespace
} // namespace tl
