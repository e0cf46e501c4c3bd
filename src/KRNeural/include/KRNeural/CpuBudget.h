#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace kr::neural {

// How many processors this process may actually keep busy: the CPUs of its
// affinity mask (taskset, a container's cpuset) and, below that, the CPU time
// its control groups allow (cgroup v2 cpu.max), rounded up. A pool sized by the
// machine's processor count instead runs several threads per allowed CPU, and
// they spend their time waiting in the run queue for one another.
unsigned usableCpus();

// The CPUs in the calling thread's affinity mask (at least 1).
unsigned affinityCpus();

// The CPUs a cgroup v2 cpu.max line ("<quota> <period>" or "max <period>")
// grants: quota / period, or nullopt for no limit or a line it cannot read.
std::optional<double> parseCgroupCpuMax(std::string_view line);

// The tightest cpu.max limit on the path from the cgroup named in
// `procSelfCgroup` (the text of /proc/self/cgroup; its "0::<path>" line) up to
// the root of the hierarchy mounted at `root`: a parent's quota binds every
// group below it. nullopt when no group on the path sets a limit.
std::optional<double> cgroupCpuLimit(const std::filesystem::path& root,
                                     std::string_view procSelfCgroup);

} // namespace kr::neural
