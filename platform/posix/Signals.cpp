// Quit signals on POSIX systems: every signal whose default action ends the process without a
// fault behind it (interrupt, termination, hang-up, quit, the two user signals, the timers, the CPU
// limit, the real-time ones...) sets a flag with its number; everything else happens on the GUI
// thread. The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their
// defaults: the program cannot go on safely after one. SIGPIPE and SIGXFSZ are ignored: a closed
// output or a write over the file size limit then fails as an error of that call, reported as such,
// instead of killing the program with its files left behind.
#include "platform/base/Signals.h"

#include <csignal>
#include <initializer_list>

namespace qv {
namespace {
volatile std::sig_atomic_t QuitRequested = 0; // the signal's number while it waits
volatile std::sig_atomic_t LastQuit = 0;

extern "C" void OnQuitSignal(int signal) {
    QuitRequested = signal;
    LastQuit = signal;
}

void Handle(int signal) {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}
} // namespace

void InstallQuitSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int quit : {
             SIGINT,
             SIGTERM,
             SIGHUP,
             SIGQUIT,
             SIGUSR1,
             SIGUSR2,
             SIGALRM,
             SIGVTALRM,
             SIGPROF,
             SIGXCPU,
#ifdef SIGPOLL
             SIGPOLL,
#endif
#ifdef SIGPWR
             SIGPWR,
#endif
#ifdef SIGSTKFLT
             SIGSTKFLT,
#endif
         })
        Handle(quit);
#ifdef SIGRTMIN
    // The real-time signals the C library leaves to programs (it keeps the first few for itself).
    for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime)
        Handle(realTime);
#endif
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

int QuitSignalNumber() {
    return LastQuit;
}

void RaiseQuitSignalForTest(int signal) {
    QuitRequested = signal;
    LastQuit = signal;
}

} // namespace qv
