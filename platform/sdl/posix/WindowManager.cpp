// The window manager's presence on an X server, found as the window managers announce it: the root
// window's _NET_SUPPORTING_WM_CHECK names a window whose own property names itself (a property left
// behind by a window manager that has gone names a window that is gone, or one that does not say
// so). Xlib is reached through the library SDL has loaded, as the display watch does; other video
// drivers take full screen as SDL gives it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

#include "platform/sdl/WindowManager.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace qv {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

struct TXlib {
    decltype(&XInternAtom) InternAtom = nullptr;
    decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
    decltype(&XFree) Free = nullptr;
    decltype(&XDefaultRootWindow) DefaultRoot = nullptr;
    decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&XSync) Sync = nullptr;

    bool Load(void* lib) {
        const auto get = [lib](auto& f, const char* name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
            return f != nullptr;
        };
        return get(InternAtom, "XInternAtom") && get(GetWindowProperty, "XGetWindowProperty") &&
               get(Free, "XFree") && get(DefaultRoot, "XDefaultRootWindow") &&
               get(SetErrorHandler, "XSetErrorHandler") && get(Sync, "XSync");
    }
};

// Only the GUI thread talks to the X server.
bool CaughtXError = false;
extern "C" int CatchXError(Display*, XErrorEvent*) {
    CaughtXError = true;
    return 0;
}

// The window that `window`'s check property names, or None.
Window NamedWindow(const TXlib& x, Display* display, Window window, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window named = None;
    if (x.GetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                            &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
        named = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));
    if (data != nullptr) x.Free(data);
    return named;
}

bool X11WindowManagerRuns(Display* display) {
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (lib == nullptr) lib = dlopen("libX11.so", RTLD_LAZY | RTLD_NOLOAD);
    if (lib == nullptr) return true;
    TXlib x;
    bool runs = true;
    if (x.Load(lib)) {
        const Atom check = x.InternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        runs = false;
        if (check != None) {
            // A window named but gone is an error the server sends back: caught, not fatal.
            x.Sync(display, False);
            CaughtXError = false;
            const auto previous = x.SetErrorHandler(CatchXError);
            const Window wm = NamedWindow(x, display, x.DefaultRoot(display), check);
            runs = wm != None && NamedWindow(x, display, wm, check) == wm;
            x.Sync(display, False);
            runs = runs && !CaughtXError;
            x.SetErrorHandler(previous);
        }
    }
    dlclose(lib); // SDL keeps its own reference
    return runs;
}

} // namespace
#endif

bool WindowManagerTakesFullScreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    return X11WindowManagerRuns(info.info.x11.display);
#else
    (void)window;
    return true;
#endif
}

} // namespace qv
