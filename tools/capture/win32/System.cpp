#include "tools/capture/System.h"

#include <windows.h>

#include <cstdlib>

#include "platform/base/Signals.h"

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

// A console's Ctrl+C and Ctrl+Break come as events, not signals: the status is Ctrl+C's.
void InstallCaptureQuitSignals() {
    InstallQuitSignals();
}

unsigned UsableProcessors() {
    // The process's mask covers its processor group (at most 64 processors).
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
}

int QuitExitStatus() {
    return 130;
}

// No copies of a running process: every worker runs the show itself.
bool ForksProcesses() {
    return false;
}

long ForkProcess() {
    return -1;
}

bool OnlyThread() {
    return false;
}

std::optional<TForkedEnd> ForkedChildEnd(long) {
    return TForkedEnd{127, 0};
}

void StopForkedChild(long) {}

void ExitAtOnce(int status) {
    std::_Exit(status);
}

// The job of the capture's children ends its workers with it: none is ever left alone.
void RememberParent() {}
bool ParentGone() {
    return false;
}

// Nothing is left to guard: the job ends the children, and the files stay (see System.h).
bool TLeftoverGuard::Start() {
    return false;
}
void TLeftoverGuard::Remove(const std::string&) {}
void TLeftoverGuard::Keep(const std::string&) {}
void TLeftoverGuard::RemoveLike(const std::string&, const std::string&, const std::string&) {}
void TLeftoverGuard::Children(long) {}
void TLeftoverGuard::Done() {}
void TLeftoverGuard::Say(const std::string&) {}
TLeftoverGuard::~TLeftoverGuard() = default;

} // namespace qv
