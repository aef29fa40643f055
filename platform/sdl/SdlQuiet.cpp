// Standard error kept for the program's own messages: SDL's log and the program's lines. Keeping the
// libraries' own writes out is the system's part (posix/SdlQuiet.cpp, or SdlQuietNone.cpp).
#include "platform/sdl/SdlQuiet.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <set>

namespace qv {
namespace {

// Keeps library chatter off standard error by three routes that consult one flag, ChatterShown.
// SDL's log goes through a filter, installed by the first ShowLibraryChatter call, that reads the
// flag at each message. The scoped redirection and the sound library's silencing read it once,
// when they run, so it has to be set before them. ReportOnce ignores the flag.
std::atomic<bool> ChatterShown{false};
SDL_LogOutputFunction DefaultLogOutput = nullptr;
void* DefaultLogUser = nullptr;

void SDLCALL FilteredLog(void* user, int category, SDL_LogPriority priority, const char* message) {
    if (ChatterShown && DefaultLogOutput) DefaultLogOutput(user, category, priority, message);
}

} // namespace

void ShowLibraryChatter(bool shown) {
    ChatterShown = shown;
    if (!shown) PrepareQuietStderr();
    if (!DefaultLogOutput) {
        SDL_LogGetOutputFunction(&DefaultLogOutput, &DefaultLogUser);
        SDL_LogSetOutputFunction(FilteredLog, DefaultLogUser);
    }
}

void KeepDriverFilesOut() {
#ifdef _WIN32
    constexpr const char* NullDevice = "NUL";
#else
    constexpr const char* NullDevice = "/dev/null";
#endif
    SDL_setenv("SDL_DISKAUDIOFILE", NullDevice, 0);
}

bool LibraryChatterShown() {
    return ChatterShown;
}

void ReportOnce(const std::string& caption, const std::string& text) {
    static std::mutex guard;
    static std::set<std::string> printed;
    const std::string line = caption + ": " + text;
    {
        std::lock_guard lock(guard);
        // The lock covers only the set; a repeated line leaves here unprinted.
        if (!printed.insert(line).second) return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace qv
