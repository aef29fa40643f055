// Quit requests on Windows: console events set a flag; everything else happens on the GUI thread.
// Each event counts as the signal a POSIX terminal would send: Ctrl+C and Ctrl+Break as the
// interrupt (2), the console's closing as the hang-up (1).
#include "platform/base/Signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace qv {
namespace {
volatile std::sig_atomic_t QuitRequested = 0;

// Windows delivers console events on a thread of their own, not as signals. They reach programs
// with a console (the headless tools, a test); the intro itself is a windowed program without one,
// and its window's close request comes through the window system instead.
std::atomic<bool> ConsoleQuitRequested{false};
std::atomic<int> LastQuit{0};
constexpr int InterruptSignal = 2, HangUpSignal = 1;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        LastQuit = InterruptSignal;
        ConsoleQuitRequested = true;
        return TRUE;
    case CTRL_CLOSE_EVENT:
        // Windows ends the process as soon as this returns, or after about five seconds: waiting
        // here lets the message loop run the shut-down (which removes the files) and end the
        // process itself first.
        LastQuit = HangUpSignal;
        ConsoleQuitRequested = true;
        Sleep(4000);
        return TRUE;
    default:
        return FALSE;
    }
}
} // namespace

void InstallQuitSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool TakeQuitSignal() {
    if (ConsoleQuitRequested.exchange(false)) return true;
    if (!QuitRequested) return false;
    QuitRequested = 0;
    return true;
}

bool QuitSignalPending() {
    return ConsoleQuitRequested.load() || QuitRequested != 0;
}

int QuitSignalNumber() {
    return LastQuit.load();
}

void RaiseQuitSignalForTest(int signal) {
    LastQuit = signal;
    QuitRequested = 1;
}

} // namespace qv
