// The clock of the start-up probe (QV_TRACE_TIMING): milliseconds since the process started, from
// the kernel's record of the start where there is one, else since the first call. The system's half
// (platform/posix, platform/win32) gives MsSinceProcessStart.
#pragma once

#include <chrono>
#include <cstdlib>

namespace qv {

// QV_TRACE_TIMING set (and not "0"): the probe prints its times on stderr.
inline bool TimingProbed() {
    static const bool on = [] {
        const char* v = std::getenv("QV_TRACE_TIMING");
        return v != nullptr && *v != '\0' && *v != '0';
    }();
    return on;
}

// Milliseconds since the first call, for systems that keep no record of the start.
inline double MsSinceFirstCall() {
    static const auto first = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
}

double MsSinceProcessStart();

} // namespace qv
