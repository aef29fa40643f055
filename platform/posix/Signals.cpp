// Quit signals on POSIX systems: SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT set a
// flag; everything else happens on the GUI thread. SIGPIPE and SIGXFSZ are ignored: a closed
// output or a write over the file size limit then fails as an error of that call, reported as
// such, instead of killing the program with its files left behind.
#include "platform/base/Signals.h"

#include <csignal>
#include <initializer_list>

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
    for (int quit : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(quit, OnQuitSignal);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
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
