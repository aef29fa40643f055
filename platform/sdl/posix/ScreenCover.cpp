// Full screen without the window manager's help under X11. SDL has loaded Xlib already; the few
// calls are taken from the library it loaded, so nothing more is linked for them.
#include "platform/sdl/ScreenCover.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qv {

namespace {

// The X11 display and window behind an SDL window of the X11 driver.
bool X11Handles(SDL_Window* window, Display*& display, Window& xwindow) {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display != nullptr;
}

// The Xlib SDL opened (RTLD_NOLOAD: nothing is loaded that SDL did not load); null if none.
void* LoadedXlib() {
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) xlib = dlopen("libX11.so", RTLD_LAZY | RTLD_NOLOAD);
    return xlib;
}

template <typename T> T Symbol(void* library, const char* name) {
    return reinterpret_cast<T>(dlsym(library, name));
}

} // namespace

bool WindowManagerKeepsFullScreen(SDL_Window* window) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Handles(window, display, xwindow)) return true;
    void* xlib = LoadedXlib();
    if (xlib == nullptr) return true;
    const auto internAtom = Symbol<Atom (*)(Display*, const char*, Bool)>(xlib, "XInternAtom");
    const auto rootOf = Symbol<Window (*)(Display*)>(xlib, "XDefaultRootWindow");
    const auto getProperty =
        Symbol<int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                       unsigned long*, unsigned char**)>(xlib, "XGetWindowProperty");
    const auto release = Symbol<int (*)(void*)>(xlib, "XFree");
    bool keeps = true;
    if (internAtom && rootOf && getProperty && release) {
        const Atom supported = internAtom(display, "_NET_SUPPORTED", False);
        const Atom fullScreen = internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        keeps = false;
        if (getProperty(display, rootOf(display), supported, 0, 4096, False, XA_ATOM, &type, &format, &count,
                        &after, &data) == Success &&
            data != nullptr) {
            if (type == XA_ATOM && format == 32) {
                const auto* atoms = reinterpret_cast<const Atom*>(data); // 32-bit items come as longs
                for (unsigned long i = 0; i < count && !keeps; ++i)
                    keeps = atoms[i] == fullScreen;
            }
            release(data);
        }
    }
    dlclose(xlib); // SDL keeps its own reference
    return keeps;
}

bool SetCoversOutput(SDL_Window* window, bool cover) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Handles(window, display, xwindow)) return false;
    void* xlib = LoadedXlib();
    if (xlib == nullptr) return false;
    const auto change = Symbol<int (*)(Display*, Window, unsigned long, XSetWindowAttributes*)>(
        xlib, "XChangeWindowAttributes");
    const auto sync = Symbol<int (*)(Display*, Bool)>(xlib, "XSync");
    const auto queryTree =
        Symbol<int (*)(Display*, Window, Window*, Window*, Window**, unsigned int*)>(xlib, "XQueryTree");
    const auto release = Symbol<int (*)(void*)>(xlib, "XFree");
    bool done = false;
    if (change && sync && queryTree && release) {
        // A window manager takes a withdrawn window out of its frame a moment after the window
        // went: until then, the window would be mapped (and placed) inside the frame.
        for (int tries = 0; tries < 100; ++tries) {
            sync(display, False);
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            const bool known = queryTree(display, xwindow, &root, &parent, &children, &count) != 0;
            if (children) release(children);
            if (!known || parent == root) break;
            SDL_Delay(2);
        }
        XSetWindowAttributes attributes{};
        attributes.override_redirect = cover ? True : False;
        change(display, xwindow, CWOverrideRedirect, &attributes);
        sync(display, False);
        done = true;
    }
    dlclose(xlib);
    return done;
}

void PlaceCover(SDL_Window* window, const SDL_Rect& bounds) {
    Display* display = nullptr;
    Window xwindow = 0;
    if (!X11Handles(window, display, xwindow)) return;
    void* xlib = LoadedXlib();
    if (xlib == nullptr) return;
    const auto moveResize =
        Symbol<int (*)(Display*, Window, int, int, unsigned int, unsigned int)>(xlib, "XMoveResizeWindow");
    const auto raise = Symbol<int (*)(Display*, Window)>(xlib, "XRaiseWindow");
    const auto flush = Symbol<int (*)(Display*)>(xlib, "XFlush");
    if (moveResize && raise && flush && bounds.w > 0 && bounds.h > 0) {
        moveResize(display, xwindow, bounds.x, bounds.y, static_cast<unsigned>(bounds.w),
                   static_cast<unsigned>(bounds.h));
        raise(display, xwindow);
        flush(display);
    }
    dlclose(xlib);
}

} // namespace qv
