#include "tools/capture/System.h"

#include <windows.h>

namespace qv {

std::string OwnExecutable(const char* argv0) {
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n > 0 && n < sizeof path) return std::string(path, n);
    return argv0;
}

// The C runtime's gmtime keeps its result per thread on Windows.
std::tm UtcTime(std::time_t t) {
    std::tm tm{};
    if (const std::tm* utc = std::gmtime(&t)) tm = *utc;
    return tm;
}

} // namespace qv
