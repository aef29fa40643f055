// Quit signals on POSIX systems: SIGINT and SIGTERM set a flag; everything else happens on the GUI
// thread.
#include "platform/toolkit/Signals.h"

#include <csignal>

namespace qv {
namespace {
volatile std::sig_atomic_t QuitRequested = 0;

extern "C" void OnQuitSignal(int) {
    QuitRequested = 1;
}
} // namespace

void InstallQuitSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
}

bool TakeQuitSignal() {
    if (!QuitRequested) return false;
    QuitRequested = 0;
    return true;
}

bool QuitSignalPending() {
    return QuitRequested != 0;
}

void RaiseQuitSignalForTest() {
    QuitRequested = 1;
}

} // namespace qv
