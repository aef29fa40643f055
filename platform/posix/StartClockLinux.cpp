// The start-up probe's clock on Linux: the kernel's record of the process's start, in clock ticks
// (so to within 10 ms).
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/base/StartClock.h"

namespace qv {

double MsSinceProcessStart() {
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
    return MsSinceFirstCall();
}

} // namespace qv
