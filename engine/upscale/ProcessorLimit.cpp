#include "engine/upscale/ProcessorLimit.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace tl {
namespace {

// The start of a file's text, at most `size` bytes; empty when it cannot be read.
std::string_view readStart(const char* path, char* buffer, std::size_t size)
{
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    std::size_t length = 0;
    while (length < size) {
        const ssize_t got = read(file, buffer + length, size - length);
        if (got <= 0) break;
        length += static_cast<std::size_t>(got);
    }
    close(file);
    return { buffer, length };
}

// The number a text starts with, after blanks; none for anything else (v2's "max").
std::optional<long long> leadingNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// Whole processors of `quota` microseconds in every `period`; 0 for no quota.
int processorsOf(std::optional<long long> quota, std::optional<long long> period)
{
    if (!quota || !period || *quota <= 0 || *period <= 0) return 0;
    const long long whole = (*quota + *period - 1) / *period;
    return static_cast<int>(std::clamp<long long>(whole, 1, INT_MAX));
}

// The tighter of two limits, where 0 is none.
int tighter(int first, int second)
{
    if (first == 0) return second;
    if (second == 0) return first;
    return std::min(first, second);
}

std::optional<long long> numberIn(const char* folder, const char* name)
{
    char path[PATH_MAX];
    char text[64];
    if (std::snprintf(path, sizeof path, "%s/%s", folder, name) >= static_cast<int>(sizeof path)) return std::nullopt;
    return leadingNumber(readStart(path, text, sizeof text));
}

// cpu.max reads "max 100000" without a quota and "150000 100000" with one of 1.5 processors.
int version2Limit(const char* folder)
{
    char path[PATH_MAX];
    char text[64];
    if (std::snprintf(path, sizeof path, "%s/cpu.max", folder) >= static_cast<int>(sizeof path)) return 0;
    const std::string_view line = readStart(path, text, sizeof text);
    const auto space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    return processorsOf(leadingNumber(line), leadingNumber(line.substr(space + 1)));
}

// v1 keeps the two numbers apart, and -1 as the quota for none.
int version1Limit(const char* folder)
{
    return processorsOf(numberIn(folder, "cpu.cfs_quota_us"), numberIn(folder, "cpu.cfs_period_us"));
}

// The tightest limit on the mount and on the folder of every group from the top down to `group`.
// Where a namespace shows the group at the mount itself, its path is not found below the mount.
int tightestOnPath(const char* mount, std::string_view group, int (*limitAt)(const char*))
{
    int tightest = limitAt(mount);
    char folder[PATH_MAX];
    const int groupLength = static_cast<int>(std::min<std::size_t>(group.size(), PATH_MAX));
    if (std::snprintf(folder, sizeof folder, "%s%.*s", mount, groupLength, group.data())
        >= static_cast<int>(sizeof folder))
        return tightest;
    struct stat info { };
    if (group.size() <= 1 || stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) return tightest;
    // Each group above is a prefix of the whole path, cut short in place.
    const std::size_t mountLength = std::strlen(mount);
    for (std::size_t end = 1; end <= group.size(); ++end) {
        if (end < group.size() && group[end] != '/') continue;
        const char cut = std::exchange(folder[mountLength + end], '\0');
        tightest = tighter(tightest, limitAt(folder));
        folder[mountLength + end] = cut;
    }
    return tightest;
}

bool listsController(std::string_view controllers, std::string_view wanted)
{
    while (!controllers.empty()) {
        const auto comma = controllers.find(',');
        if (controllers.substr(0, comma) == wanted) return true;
        if (comma == std::string_view::npos) break;
        controllers.remove_prefix(comma + 1);
    }
    return false;
}

int affinityCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(std::min<long>(online, INT_MAX)) : 1;
}

} // namespace

int cpuQuotaBelow(const char* root)
{
    char path[PATH_MAX];
    char groups[8192];
    std::snprintf(path, sizeof path, "%s/proc/self/cgroup", root);
    std::string_view lines = readStart(path, groups, sizeof groups);
    int limit = 0;
    // Each line reads "id:controllers:group"; v2's is "0::group".
    while (!lines.empty()) {
        const auto end = lines.find('\n');
        const std::string_view line = lines.substr(0, end);
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
        const auto first = line.find(':');
        const auto second = line.find(':', first == std::string_view::npos ? line.size() : first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view group = line.substr(second + 1);
        if (line.starts_with("0::")) {
            for (const char* mount : { "sys/fs/cgroup", "sys/fs/cgroup/unified" }) {
                std::snprintf(path, sizeof path, "%s/%s", root, mount);
                limit = tighter(limit, tightestOnPath(path, group, version2Limit));
            }
        } else if (listsController(controllers, "cpu")) {
            const int length = static_cast<int>(controllers.size());
            std::snprintf(path, sizeof path, "%s/sys/fs/cgroup/%.*s", root, length, controllers.data());
            limit = tighter(limit, tightestOnPath(path, group, version1Limit));
        }
    }
    return limit;
}

int processorsAllowed()
{
    return tighter(affinityCount(), cpuQuotaBelow(""));
}

} // namespace tl
