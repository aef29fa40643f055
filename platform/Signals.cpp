// Signal handlers that set a flag; everything else happens on the GUI thread.
#include "platform/Signals.h"

#include <SDL.h>

#include <csignal>

namespace qv {
namespace {
volatile std::sig_atomic_t QuitRequested = 0;
extern "C" void OnQuitSignal(int) { QuitRequested = 1; }
} // namespace

void InstallQuitSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // SDL must not take them over when it starts
    std::signal(SIGINT, OnQuitSignal);
    std::signal(SIGTERM, OnQuitSignal);
}

bool TakeQuitSignal() {
    if (!QuitRequested) return false;
    QuitRequested = 0;
    return true;
}

void RaiseQuitSignalForTest() { QuitRequested = 1; }

} // namespace qv
