// The Wayland compositor's connection. SDL loads the Wayland client library itself and, when the
// connection fails (the compositor ended or dropped this client), stops using it and queues a
// quit. Whether that happened is asked of the library SDL has loaded: the connection's error is
// set for good once it has failed.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/sdl/WaylandDisplay.h"

namespace qv {
namespace {

using TGetError = int (*)(void* display);

bool OnWayland() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::strcmp(driver, "wayland") == 0;
}

// The connection SDL's video runs on, taken from a window of it. It lives as long as SDL's video,
// so the last one seen serves when no window is there (between a start-up's two windows).
void* SeenDisplay = nullptr;

void* DisplayOf(SDL_Window* window) {
    if (window == nullptr) return SeenDisplay;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND)
        SeenDisplay = info.info.wl.display;
    return SeenDisplay;
}

} // namespace

bool WaylandPreferred() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (asked != nullptr && *asked != '\0') return false;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && *display != '\0';
}

bool WaylandConnectionBroken(SDL_Window* window) {
    if (!OnWayland()) {
        SeenDisplay = nullptr;
        return false;
    }
    void* display = DisplayOf(window);
    if (display == nullptr) return false;
    // The library SDL opened (RTLD_NOLOAD: nothing is loaded that SDL did not load).
    void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (client == nullptr) return false;
    const auto getError = reinterpret_cast<TGetError>(dlsym(client, "wl_display_get_error"));
    const bool broken = getError != nullptr && getError(display) != 0;
    dlclose(client); // SDL keeps its own reference
    return broken;
}

} // namespace qv
