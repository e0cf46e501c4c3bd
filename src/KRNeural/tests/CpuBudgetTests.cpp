/*
 * Checks how the number of usable CPUs is derived from cgroup quotas and from the thread's
 * affinity mask. The parser is tested on single lines, the search for the tightest limit on a
 * made-up cgroup tree in a temporary folder, and the affinity part on the real scheduler. The last
 * test also ties a default thread pool's size to the same count.
 */
#include "KRNeural/CpuBudget.h"
#include "KRNeural/ThreadPool.h"
#include "NeuralTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace kr::neural {
namespace {

struct CpuMaxCase {
    const char* line;
    // Empty means that no limit applies, which is also the expected answer for a malformed line.
    std::optional<double> cpus;
};

TEST(CgroupCpuMax, ReadsTheQuotaOverThePeriod) {
    // The quota is divided by the period: 150000 over 100000 gives 1.5 CPUs. Zero or negative
    // numbers, exponents and a missing or extra field give no limit.
    const std::vector<CpuMaxCase> cases = {
        {"max 100000", std::nullopt},
        {"max 100000\n", std::nullopt},
        {"200000 100000", 2.0},
        {"150000 100000\n", 1.5},
        {"50000 100000", 0.5},
        {"  400000   100000  \n", 4.0},
        {"", std::nullopt},
        {"100000", std::nullopt},
        {"0 100000", std::nullopt},
        {"100000 0", std::nullopt},
        {"-100000 100000", std::nullopt},
        {"1e5 100000", std::nullopt},
        {"100000 100000 7", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("cpu.max \"") + c.line + "\"");
        const auto cpus = parseCgroupCpuMax(c.line);
        // Stops here on a mismatch, because the comparison below dereferences both optionals.
        ASSERT_EQ(cpus.has_value(), c.cpus.has_value());
        if (cpus) {
            EXPECT_DOUBLE_EQ(*cpus, *c.cpus);
        }
    }
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read back.
    std::ofstream(path) << text;
}

TEST(CgroupCpuMax, TheTightestLimitOnThePathToTheRootBinds) {
    testing::TempDir dir;
    const auto root = dir.path() / "cgroup";
    writeFile(root / "cpu.stat", "");
    writeFile(root / "user.slice" / "cpu.max", "300000 100000\n");
    writeFile(root / "user.slice" / "app" / "cpu.max", "max 100000\n");
    // The inner group allows 5 CPUs, but user.slice above it allows 3, and the smaller one binds
    // although the group between them has no limit.
    writeFile(root / "user.slice" / "app" / "inner" / "cpu.max", "500000 100000\n");
    writeFile(root / "box" / "cpu.max", "max 100000\n");
    writeFile(root / "bad" / "cpu.max", "garbage\n");

    struct Case {
        // The text is passed in, so the result does not depend on the group the test runs in.
        const char* procSelfCgroup;
        std::optional<double> cpus;
    };
    const std::vector<Case> cases = {
        {"0::/user.slice/app/inner\n", 3.0},
        {"0::/user.slice/app\n", 3.0},
        {"0::/user.slice\n", 3.0},
        {"0::/box\n", std::nullopt},
        {"0::/bad\n", std::nullopt},
        {"0::/\n", std::nullopt},
        // A group whose folder is missing has no limit of its own.
        {"0::/user.slice/gone\n", 3.0},
        // Only the unified hierarchy's line counts.
        {"4:memory:/user.slice\n1:cpu:/user.slice\n0::/box\n", std::nullopt},
        {"4:memory:/box\n0::/user.slice/app\n", 3.0},
        // Only v1 controllers.
        {"1:cpu:/user.slice\n", std::nullopt},
        // A group outside the cgroup namespace.
        {"0::/../../user.slice\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("/proc/self/cgroup \"") + c.procSelfCgroup + "\"");
        const auto cpus = cgroupCpuLimit(root, c.procSelfCgroup);
        ASSERT_EQ(cpus.has_value(), c.cpus.has_value());
        if (cpus) {
            EXPECT_DOUBLE_EQ(*cpus, *c.cpus);
        }
    }
}

// sched_setaffinity(0, ...) binds only the calling thread, so the test
// restricts a thread of its own and leaves the test process as it was.
TEST(UsableCpus, FollowTheAffinityMask) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // The larger of the two masks tried below needs two CPUs.
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "the test process may use only one CPU";
    // The allowed CPUs need not start at 0 or be consecutive, so the masks are built from the real
    // numbers.
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            allowed.push_back(cpu);

    for (const std::size_t keep : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(keep);
        // Written by the thread and read only after join(), which makes the values visible here.
        unsigned affinity = 0, usable = 0, poolSize = 0;
        bool restricted = false;
        std::thread([&] {
            cpu_set_t some;
            CPU_ZERO(&some);
            for (std::size_t i = 0; i < keep; ++i)
                CPU_SET(allowed[i], &some);
            restricted = sched_setaffinity(0, sizeof some, &some) == 0;
            affinity = affinityCpus();
            usable = usableCpus();
            // Has to be created inside the restricted thread, since its default size is expected
            // to follow that thread's mask.
            ThreadPool pool;
            poolSize = pool.size();
        }).join();
        ASSERT_TRUE(restricted);
        EXPECT_EQ(affinity, keep);
        // Below the mask only a quota of the test's own group can bind.
        EXPECT_EQ(usable, std::min(static_cast<unsigned>(keep), usableCpus()));
        EXPECT_EQ(poolSize, usable);
    }
}

} // namespace
} // namespace kr::neural
