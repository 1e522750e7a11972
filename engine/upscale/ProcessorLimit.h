#pragma once

namespace tl {

// How many processors this process may keep busy: those its CPU affinity lets it run on, fewer
// where its control group, or one above it, has a CPU quota. The machine's own count says nothing
// about either.
int processorsAllowed();

// The quota part as the files below `root` tell it ("" for the real ones): proc/self/cgroup names
// the groups, and a cgroup v2 mount at sys/fs/cgroup (or sys/fs/cgroup/unified) holds cpu.max, a v1
// mount of the cpu controller cpu.cfs_quota_us and cpu.cfs_period_us. Whole processors, rounded up,
// of the tightest quota of the group and every group above it; 0 where no quota applies.
int cpuQuotaBelow(const char* root);

} // namespace tl
