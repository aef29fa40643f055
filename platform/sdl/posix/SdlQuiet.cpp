// Keeping the libraries' chatter out of standard error on POSIX systems: the descriptor is pointed
// at the null device for a while, and the sound library SDL loaded gets a silent error handler.
// Both descriptors this takes are set aside when the program starts: at its limit of open files a
// library's chatter would otherwise get through exactly when it has the least to say.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/sdl/SdlQuiet.h"

namespace qv {
namespace {

// The sound library's error handler type: file, line, function, error number, printf format.
using TSoundErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using TSetSoundErrorHandler = int (*)(TSoundErrorHandler);
void SilentSoundError(const char*, int, const char*, int, const char*, ...) {}

// The null device, and a second descriptor that keeps standard error while it is pointed there.
struct TQuietDescriptors {
    std::mutex Lock;
    int Null = -1, Saved = -1;
    int Depth = 0; // quiet spans open now (one inside another redirects once)
};

TQuietDescriptors& Quiet() {
    static TQuietDescriptors quiet;
    return quiet;
}

} // namespace

void PrepareQuietStderr() {
    TQuietDescriptors& q = Quiet();
    std::lock_guard hold(q.Lock);
    if (q.Null >= 0) return;
    q.Null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (q.Null < 0) return;
    q.Saved = fcntl(q.Null, F_DUPFD_CLOEXEC, 3);
    if (q.Saved < 0) {
        close(q.Null);
        q.Null = -1;
    }
}

TQuietStderr::TQuietStderr() {
    if (LibraryChatterShown()) return;
    PrepareQuietStderr();
    TQuietDescriptors& q = Quiet();
    std::lock_guard hold(q.Lock);
    if (q.Null < 0) return;
    if (q.Depth == 0) {
        std::fflush(stderr);
        // Onto descriptors that exist already: no new one is needed.
        if (dup2(STDERR_FILENO, q.Saved) < 0) return;
        fcntl(q.Saved, F_SETFD, FD_CLOEXEC);
        if (dup2(q.Null, STDERR_FILENO) < 0) return;
    }
    ++q.Depth;
    FSaved = q.Saved;
}

TQuietStderr::~TQuietStderr() {
    if (FSaved < 0) return;
    TQuietDescriptors& q = Quiet();
    std::lock_guard hold(q.Lock);
    if (--q.Depth > 0) return;
    std::fflush(stderr);
    dup2(q.Saved, STDERR_FILENO);
    dup2(q.Null, q.Saved); // kept for the next time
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
