// Standard error kept for the program's own messages.
#include "platform/sdl/SdlQuiet.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <set>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <unistd.h>
#endif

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

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// The sound library's error handler type: file, line, function, error number, printf format.
using TSoundErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using TSetSoundErrorHandler = int (*)(TSoundErrorHandler);
void SilentSoundError(const char*, int, const char*, int, const char*, ...) {}
#endif

} // namespace

void ShowLibraryChatter(bool shown) {
    ChatterShown = shown;
    // Null marks the first call. Fetching again later would return FilteredLog itself, which would
    // then call itself without end.
    if (!DefaultLogOutput) {
        SDL_LogGetOutputFunction(&DefaultLogOutput, &DefaultLogUser);
        SDL_LogSetOutputFunction(FilteredLog, DefaultLogUser);
    }
}

bool LibraryChatterShown() {
    return ChatterShown;
}

TQuietStderr::TQuietStderr() {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    if (ChatterShown) return;
    std::fflush(stderr);
    FScratch = std::tmpfile();
    if (!FScratch) return;
    FSaved = dup(STDERR_FILENO);
    // On failure everything is undone and FSaved stays -1, which tells the destructor there is
    // nothing to restore.
    if (FSaved < 0 || dup2(fileno(FScratch), STDERR_FILENO) < 0) {
        if (FSaved >= 0) close(FSaved);
        FSaved = -1;
        std::fclose(FScratch);
        FScratch = nullptr;
    }
#endif
}

TQuietStderr::~TQuietStderr() {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    if (FSaved < 0) return;
    // Flushed before the descriptor is switched back, so text still buffered lands in the scratch
    // file, not on the terminal.
    std::fflush(stderr);
    dup2(FSaved, STDERR_FILENO);
    close(FSaved);
    std::fclose(FScratch);
#endif
}

void QuietLoadedSoundLibrary() {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    if (ChatterShown) return;
    // RTLD_NOLOAD gives a handle only if the library is already in the process.
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    if (auto set = reinterpret_cast<TSetSoundErrorHandler>(dlsym(library, "snd_lib_error_set_handler")))
        set(SilentSoundError);
    dlclose(library); // only drops the reference taken here
#endif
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
