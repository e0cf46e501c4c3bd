/*
 * Works out how many threads the process can keep busy: the CPUs its affinity mask allows, lowered
 * to the CPU time its control group grants. The group's path comes from the text of
 * /proc/self/cgroup; the cpu.max files from the root down to that group are then read, and the
 * smallest quota wins. A file that is absent or malformed counts as no limit, so the affinity
 * count then stands.
 */
#include "KRNeural/CpuBudget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kr::neural {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint64_t> parseCount(std::string_view s) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Parsing stops at the first character that is not a digit, so the end is compared as well:
    // "100x" is refused, as are an empty text and a number past 64 bits.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::string readSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    // An unreadable file gives an empty text, which the callers' parsers take as no limit.
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The path of the process's group in the unified (v2) hierarchy, or nullopt
// on a system with only v1 controllers.
std::optional<std::string> unifiedGroup(std::string_view procSelfCgroup) {
    while (!procSelfCgroup.empty()) {
        const auto newline = procSelfCgroup.find('\n');
        const std::string_view line = procSelfCgroup.substr(0, newline);
        // Without another newline the view becomes empty, which ends the loop after the last line.
        procSelfCgroup = newline == std::string_view::npos ? std::string_view{}
                                                           : procSelfCgroup.substr(newline + 1);
        if (line.starts_with("0::"))
            return std::string(trimmed(line.substr(3)));
    }
    return std::nullopt;
}

} // namespace

// The line holds a quota and a period: "150000 100000" gives 1.5 CPUs, while "max 100000" gives no
// limit.
std::optional<double> parseCgroupCpuMax(std::string_view line) {
    line = trimmed(line);
    const auto space = line.find_first_of(" \t");
    if (space == std::string_view::npos)
        return std::nullopt;
    const std::string_view quotaText = line.substr(0, space);
    const std::string_view periodText = trimmed(line.substr(space + 1));
    if (quotaText == "max")
        return std::nullopt;
    const auto quota = parseCount(quotaText);
    const auto period = parseCount(periodText);
    // A period of zero would divide by zero; a quota of zero is treated as no limit too.
    if (!quota || !period || *quota == 0 || *period == 0)
        return std::nullopt;
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

std::optional<double> cgroupCpuLimit(const std::filesystem::path& root,
                                     std::string_view procSelfCgroup) {
    const auto group = unifiedGroup(procSelfCgroup);
    if (!group)
        return std::nullopt;
    // The group's path, component by component; "..", which a process in a
    // group outside its cgroup namespace sees, has no file below the root.
    std::vector<std::string> parts;
    // The leading slash has to go: appending an absolute component to a path replaces what was
    // there, and the root would be lost.
    for (const auto& part : std::filesystem::path(*group).relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return std::nullopt;
        parts.push_back(name);
    }
    std::optional<double> tightest;
    // A parent's quota also binds its children, so every level is read. For "/a/b" these are the
    // root, then a, then a/b; with 4 CPUs granted at a and 2 at b, the result is 2.
    for (std::size_t depth = 0; depth <= parts.size(); ++depth) {
        std::filesystem::path dir = root;
        for (std::size_t i = 0; i < depth; ++i)
            dir /= parts[i];
        if (const auto limit = parseCgroupCpuMax(readSmallFile(dir / "cpu.max")))
            tightest = tightest ? std::min(*tightest, *limit) : *limit;
    }
    return tightest;
}

unsigned affinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's mask is larger than cpu_set_t. The fallback below may
    // itself report 0 for unknown, hence the minimum of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned usableCpus() {
    unsigned cpus = affinityCpus();
    if (const auto limit = cgroupCpuLimit("/sys/fs/cgroup", readSmallFile("/proc/self/cgroup"))) {
        // 1.5 CPUs of time still keep two threads busy half of the time each;
        // fewer threads than that would leave quota unused.
        const double rounded = std::ceil(*limit);
        // The quota can only lower the count: on 8 CPUs, 1.5 gives 2 and 12 leaves 8. Comparing as
        // doubles first keeps a huge quota from being cast to unsigned.
        if (rounded < static_cast<double>(cpus))
            cpus = static_cast<unsigned>(std::max(1.0, rounded));
    }
    return cpus;
}

} // namespace kr::neural
