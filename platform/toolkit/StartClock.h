// The clock of the start-up probe (QV_TRACE_TIMING): milliseconds since the process started, from
// the kernel's record of the start where there is one (Linux: clock ticks, so to within 10 ms), else
// since the first call.
#pragma once

#include <chrono>
#include <cstdlib>
#ifdef __linux__
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#endif

namespace qv {

// QV_TRACE_TIMING set (and not "0"): the probe prints its times on stderr.
inline bool TimingProbed() {
    static const bool on = [] {
        const char* v = std::getenv("QV_TRACE_TIMING");
        return v != nullptr && *v != '\0' && *v != '0';
    }();
    return on;
}

inline double MsSinceProcessStart() {
#ifdef __linux__
    static const double startMs = [] {
        // The start time in clock ticks since boot, the 22nd field (after the parenthesised name).
        std::ifstream in("/proc/self/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) return -1.0;
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i < 22 && fields >> field;)
            ++i;
        unsigned long long ticks = 0;
        if (!(fields >> ticks)) return -1.0;
        return static_cast<double>(ticks) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }();
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    if (startMs >= 0) return nowMs - startMs;
#endif
    static const auto first = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
}

} // namespace qv
