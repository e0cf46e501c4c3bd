#pragma once

// Timing and memory readings shared by the benchmarks.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace kr::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when unknown.
inline long statusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Starts the peak ("VmHWM") again from the present resident size.
inline void resetPeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace kr::bench
