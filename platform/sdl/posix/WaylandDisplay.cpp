// The Wayland compositor's connection. SDL loads the Wayland client library itself and, when the
// connection fails, stops using it and queues a quit. Whether that happened is asked of the library
// SDL has loaded: the connection's error is set for good once it has failed, and asking takes the
// connection's own lock, so any thread may ask.
// The program's own headers come first: SDL_syswm.h brings X11's, which define names such as None.
#include "platform/sdl/WaylandDisplay.h"
#include "platform/sdl/DisplayLoss.h"
#include "platform/sdl/SdlQuiet.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace qv {
namespace {

using TGetError = int (*)(void* display);

// The connection SDL's video runs on, taken from the program's window at each pump (SDL's video
// may be ended and started anew between two windows), with the client library's call that tells
// its error. The lock keeps the connection from being freed while the watch asks it: the GUI
// thread frees it only outside a pump, and a pump's end takes the lock.
std::mutex Lock;
void* Display = nullptr;
TGetError GetError = nullptr;
// Whether the GUI thread is inside SDL's event pump, and how many pumps it has begun: the watch
// tells a pump that is held up from a run of quick ones.
bool InPump = false;
unsigned long Pumps = 0;
bool Watching = false;

// Set by whichever thread ends the program first; the other then only waits for the end.
std::atomic<bool> Ending{false};

// Under the lock.
bool Broken() {
    return Display != nullptr && GetError != nullptr && GetError(Display) != 0;
}

[[noreturn]] void EndForLostConnection() {
    if (!Ending.exchange(true)) {
        if (const TDisplayLostHandler handler = ConnectionLostHandler())
            handler("the connection to the display was lost");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A pump that is still the same one a second after the connection was found failed is held up in
// there: a pump on a failed connection otherwise returns at once. The program is then ended from
// here, the GUI thread held where it is.
void Watch() {
    unsigned long heldPump = 0;
    int heldFor = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> hold(Lock);
        if (!InPump || !Broken()) {
            heldFor = 0;
            continue;
        }
        if (Pumps != heldPump) {
            heldPump = Pumps;
            heldFor = 0;
        }
        if (++heldFor >= 10) EndForLostConnection();
    }
}

// The Wayland connection of the program's window, or null (no window, or not on Wayland).
void* DisplayOf(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    return info.info.wl.display;
}

// The client library's call that tells a connection's error, from the library SDL opened
// (RTLD_NOLOAD: nothing is loaded that SDL did not load). The reference taken here keeps it loaded
// for the watch.
TGetError LoadGetError() {
    void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (client == nullptr) return nullptr;
    const auto getError = reinterpret_cast<TGetError>(dlsym(client, "wl_display_get_error"));
    if (getError == nullptr) dlclose(client);
    return getError;
}

// --- Whether a compositor has a seat ---

// The client library's calls and the registry's interface, as the library exports them.
struct TClient {
    void* Library = nullptr;
    void* (*Connect)(const char* name) = nullptr;
    void (*Disconnect)(void* display) = nullptr;
    int (*Roundtrip)(void* display) = nullptr;
    void* (*MarshalConstructor)(void* proxy, uint32_t opcode, const void* interface, ...) = nullptr;
    int (*AddListener)(void* proxy, void (**implementation)(void), void* data) = nullptr;
    void (*Destroy)(void* proxy) = nullptr;
    const void* RegistryInterface = nullptr;

    bool Load() {
        Library = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (Library == nullptr) return false;
        Connect = reinterpret_cast<decltype(Connect)>(dlsym(Library, "wl_display_connect"));
        Disconnect = reinterpret_cast<decltype(Disconnect)>(dlsym(Library, "wl_display_disconnect"));
        Roundtrip = reinterpret_cast<decltype(Roundtrip)>(dlsym(Library, "wl_display_roundtrip"));
        MarshalConstructor =
            reinterpret_cast<decltype(MarshalConstructor)>(dlsym(Library, "wl_proxy_marshal_constructor"));
        AddListener = reinterpret_cast<decltype(AddListener)>(dlsym(Library, "wl_proxy_add_listener"));
        Destroy = reinterpret_cast<decltype(Destroy)>(dlsym(Library, "wl_proxy_destroy"));
        RegistryInterface = dlsym(Library, "wl_registry_interface");
        return Connect && Disconnect && Roundtrip && MarshalConstructor && AddListener && Destroy &&
               RegistryInterface;
    }
    ~TClient() {
        if (Library != nullptr) dlclose(Library);
    }
};

// The registry's two events, in the order of the protocol.
struct TRegistryListener {
    void (*Global)(void* data, void* registry, uint32_t name, const char* interface, uint32_t version);
    void (*GlobalRemove)(void* data, void* registry, uint32_t name);
};

void OnGlobal(void* data, void*, uint32_t, const char* interface, uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void OnGlobalRemove(void*, void*, uint32_t) {}

enum class TCompositor { Absent, WithSeat, WithoutSeat };

// Connects as SDL would (WAYLAND_DISPLAY, else the default name) and asks for the compositor's
// globals once.
TCompositor ProbeCompositor() {
    // Without a runtime folder only a socket named by its full path can be reached.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if ((runtime == nullptr || *runtime == '\0') && (name == nullptr || *name != '/'))
        return TCompositor::Absent;
    TClient client;
    if (!client.Load()) return TCompositor::Absent;
    TQuietStderr quiet; // the client library's word on a compositor it did not find
    void* display = client.Connect(nullptr);
    if (display == nullptr) return TCompositor::Absent;
    constexpr uint32_t GetRegistry = 1; // wl_display.get_registry
    void* registry = client.MarshalConstructor(display, GetRegistry, client.RegistryInterface, nullptr);
    bool seat = false;
    bool answered = false;
    if (registry != nullptr) {
        static TRegistryListener listener{OnGlobal, OnGlobalRemove};
        client.AddListener(registry, reinterpret_cast<void (**)(void)>(&listener), &seat);
        answered = client.Roundtrip(display) >= 0;
        client.Destroy(registry);
    }
    client.Disconnect(display);
    if (!answered) return TCompositor::Absent;
    return seat ? TCompositor::WithSeat : TCompositor::WithoutSeat;
}

// The compositor as it was found first: asked once per run.
TCompositor ProbedCompositor() {
    static const TCompositor compositor = ProbeCompositor();
    return compositor;
}

} // namespace

bool CompositorHasSeat() {
    return ProbedCompositor() == TCompositor::WithSeat;
}

// SDL_VIDEODRIVER unset or naming Wayland: the compositor SDL would reach is asked first.
TWaylandChoice ChooseWayland() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool named = asked != nullptr && *asked != '\0';
    if (named && std::strstr(asked, "wayland") == nullptr) return TWaylandChoice::SdlDecides;
    const TCompositor compositor = ProbedCompositor();
    if (compositor == TCompositor::WithoutSeat) return named ? TWaylandChoice::Refuse : TWaylandChoice::Avoid;
    if (named || compositor == TCompositor::Absent) return TWaylandChoice::SdlDecides;
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display != nullptr && *display != '\0' ? TWaylandChoice::First : TWaylandChoice::SdlDecides;
}

void BeforeEventPump(SDL_Window* window) {
    void* display = DisplayOf(window);
    std::lock_guard<std::mutex> hold(Lock);
    if (display != nullptr && GetError == nullptr) GetError = LoadGetError();
    Display = display;
    ++Pumps;
    InPump = true;
    if (Display != nullptr && GetError != nullptr && !Watching) {
        Watching = true;
        std::thread(Watch).detach();
    }
}

void AfterEventPump() {
    std::unique_lock<std::mutex> hold(Lock);
    InPump = false;
    if (Broken()) {
        hold.unlock();
        EndForLostConnection();
    }
}

} // namespace qv
