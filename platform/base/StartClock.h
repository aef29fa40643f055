// The clock of the start-up probe (QV_TRACE_TIMING): milliseconds since the process started, from
// the kernel's record of the start where there is one, else since the first call. The system's half
// (platform/posix, platform/win32) gives MsSinceProcessStart.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/ProgramName.h"

namespace qv {

// QV_TRACE_TIMING=1: the probe prints its times on stderr (=presents: the time of every present
// too). Unset, empty or 0 it is off; any other value is said once, as a warning, and leaves it off.
inline bool TimingProbed() {
    static const bool on = [] {
        const char* v = std::getenv("QV_TRACE_TIMING");
        if (v == nullptr || *v == '\0' || std::strcmp(v, "0") == 0) return false;
        if (std::strcmp(v, "1") == 0 || std::strcmp(v, "presents") == 0) return true;
        std::fprintf(stderr, "%s: warning: QV_TRACE_TIMING=%s is not 1, presents or 0; no timing is traced\n",
                     ProgramName().c_str(), v);
        return false;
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
