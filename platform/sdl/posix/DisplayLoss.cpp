// Watching the display connection. Under X11, Xlib reports a broken connection to its I/O error
// handler, whose default ends the process with exit(), running the exit handlers in whatever
// process the connection belonged to. SDL loads Xlib itself, so the handler is put in through the
// library SDL has loaded; it runs the program's handler, and the process ends with _exit,
// touching neither the connection nor anything that would.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/DisplayLoss.h"

namespace qv {
namespace {

using TXIOErrorHandler = int (*)(void* display);
using TXSetIOErrorHandler = TXIOErrorHandler (*)(TXIOErrorHandler handler);

// The process that put the watch in. A child forked later (SDL draws its message boxes in one)
// inherits the handler with the memory, but the program's files are not its to remove.
std::atomic<pid_t> Watcher{0};

extern "C" int OnXlibConnectionLost(void*) {
    // A forked child ends at once: the stdio locks may be held by a thread it does not have.
    if (getpid() != Watcher.load()) _exit(1);
    static std::atomic<bool> once{false};
    if (!once.exchange(true)) {
        if (const TDisplayLostHandler handler = ConnectionLostHandler()) handler();
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

void WatchXlib(void* xlib) {
    if (auto set = reinterpret_cast<TXSetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"))) {
        Watcher.store(getpid());
        set(OnXlibConnectionLost);
    }
}

} // namespace

void WatchDisplayConnection() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    // The library SDL opened (RTLD_NOLOAD: nothing is loaded that SDL did not load).
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) xlib = dlopen("libX11.so", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    WatchXlib(xlib);
    dlclose(xlib); // SDL keeps its own reference
}

void WatchDisplayConnectionOfBox() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return; // no box is drawn by Xlib
    // The library SDL opens for the box, opened now if SDL has not yet and kept open: the handler
    // lives in it, and the box's process inherits both with the memory.
    static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY);
    if (xlib != nullptr) WatchXlib(xlib);
}

} // namespace qv
