// Keeping the libraries' chatter out of standard error on POSIX systems: the descriptor is pointed
// at a scratch file for a while, and the sound library SDL loaded gets a silent error handler.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "platform/sdl/SdlQuiet.h"

namespace qv {
namespace {

// The sound library's error handler type: file, line, function, error number, printf format.
using TSoundErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using TSetSoundErrorHandler = int (*)(TSoundErrorHandler);
void SilentSoundError(const char*, int, const char*, int, const char*, ...) {}

} // namespace

TQuietStderr::TQuietStderr() {
    if (LibraryChatterShown()) return;
    std::fflush(stderr);
    FScratch = std::tmpfile();
    if (!FScratch) return;
    FSaved = dup(STDERR_FILENO);
    if (FSaved < 0 || dup2(fileno(FScratch), STDERR_FILENO) < 0) {
        if (FSaved >= 0) close(FSaved);
        FSaved = -1;
        std::fclose(FScratch);
        FScratch = nullptr;
    }
}

TQuietStderr::~TQuietStderr() {
    if (FSaved < 0) return;
    std::fflush(stderr);
    dup2(FSaved, STDERR_FILENO);
    close(FSaved);
    std::fclose(FScratch);
}

void QuietLoadedSoundLibrary() {
    if (LibraryChatterShown()) return;
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    if (auto set = reinterpret_cast<TSetSoundErrorHandler>(dlsym(library, "snd_lib_error_set_handler")))
        set(SilentSoundError);
    dlclose(library); // only drops the reference taken here
}

} // namespace qv
