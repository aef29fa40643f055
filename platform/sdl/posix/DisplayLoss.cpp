// Watching the display connection. Under X11, Xlib reports a broken connection to its I/O error
// handler, whose default ends the process with exit(), running the exit handlers in whatever
// process the connection belonged to. A request the server refuses goes to its error handler,
// whose default prints the request over several lines and exits the same way: SDL passes every
// error it does not expect on to it, and the one met in practice is the window (or the drawable
// its shared-memory image is put on) destroyed by another program. SDL loads Xlib itself, so both
// handlers are put in through the library SDL has loaded; they run the program's handler, and the
// process ends with _exit, touching neither the connection nor anything that would. (The errors
// SDL expects, it catches with handlers of its own around those calls.)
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

// Xlib's XErrorEvent, as its header lays it out.
struct TXErrorEvent {
    int Type;
    void* Display;
    unsigned long ResourceId;
    unsigned long Serial;
    unsigned char ErrorCode, RequestCode, MinorCode;
};
using TXErrorHandler = int (*)(void* display, TXErrorEvent* event);
using TXSetErrorHandler = TXErrorHandler (*)(TXErrorHandler handler);
constexpr unsigned char BadWindow = 3, BadDrawable = 9;

// The process that put the watch in. A child forked later (SDL draws its message boxes in one)
// inherits the handler with the memory, but the program's files are not its to remove.
std::atomic<pid_t> Watcher{0};

[[noreturn]] void EndForTheDisplay(const char* what) {
    // A forked child ends at once: the stdio locks may be held by a thread it does not have.
    if (getpid() != Watcher.load()) _exit(1);
    static std::atomic<bool> once{false};
    if (!once.exchange(true)) {
        if (const TDisplayLostHandler handler = ConnectionLostHandler()) handler(what);
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

extern "C" int OnXlibConnectionLost(void*) {
    EndForTheDisplay("the connection to the display was lost");
}

extern "C" int OnXlibError(void*, TXErrorEvent* event) {
    if (event->ErrorCode == BadWindow || event->ErrorCode == BadDrawable)
        EndForTheDisplay("the window was destroyed by another program");
    static char what[96];
    std::snprintf(what, sizeof what, "the display server refused a request (error %u, request %u.%u)",
                  unsigned{event->ErrorCode}, unsigned{event->RequestCode}, unsigned{event->MinorCode});
    EndForTheDisplay(what);
}

void WatchXlib(void* xlib) {
    if (auto set = reinterpret_cast<TXSetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"))) {
        Watcher.store(getpid());
        set(OnXlibConnectionLost);
    }
    if (auto set = reinterpret_cast<TXSetErrorHandler>(dlsym(xlib, "XSetErrorHandler"))) set(OnXlibError);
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
