// The SDL window system: a borderless full-screen window, or a resizable window on the desktop
// (Alt+Enter switches), showing the 640 by 480 frame with sharp pixels, its aspect kept, black bars
// around it: as large as it fits (sharp-bilinear between whole multiples) or at the largest
// whole-number scale, as the options say.
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/ProgramName.h"
#include "platform/base/StartClock.h"
#include "platform/base/SystemFiles.h"
#include "platform/sdl/DisplayLoss.h"
#include "platform/sdl/PictureFit.h"
#include "platform/sdl/ScreenCover.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlPresenter.h"
#include "platform/sdl/SdlQuiet.h"
#include "platform/sdl/WaylandDisplay.h"
#include "platform/toolkit/Video.h"

namespace qv {
namespace {

constexpr int FrameWidth = 640, FrameHeight = 480;

// When no display server answers, SDL falls back to drivers that show nothing to anybody. A run on
// one of them could be neither seen nor ended with a key, so such a driver counts as no window
// system unless it was asked for by name (SDL_VIDEODRIVER), as tests do.
bool UnaskedInvisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return true;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (asked != nullptr && *asked != '\0') return false;
    for (const char* invisible : {"offscreen", "dummy", "evdev"})
        if (std::strcmp(driver, invisible) == 0) return true;
    return false;
}

// The window system's own report, or the limit of open files when that is what stopped it: a client
// library that cannot open its connection says only that it found no server.
std::string WhyNoWindow(const std::string& report) {
    const std::string files = WhyNoMoreOpenFiles();
    return files.empty() ? report : "cannot connect to the display server: " + files;
}

// SDL's video on the compositor where the session names one (SDL_VIDEODRIVER unset, WAYLAND_DISPLAY
// set), else, or where its Wayland driver cannot start, on SDL's own choice of driver; never on a
// compositor without a seat. False with SDL's error set when no driver starts.
constexpr const char* SeatlessText = "the Wayland compositor has no seat (no keyboard) to show a window on";

bool InitVideo() {
    switch (ChooseWayland()) {
    case TWaylandChoice::SdlDecides:
        break;
    case TWaylandChoice::First: {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER); // read at start-up only; nobody asked for it
        if (up) return true;
        break;
    }
    case TWaylandChoice::Avoid: {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!up) SDL_SetError("%s", SeatlessText);
        return up;
    }
    case TWaylandChoice::Refuse:
        SDL_SetError("%s", SeatlessText);
        return false;
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The driver SDL's video runs on, for the start-up probe (QV_TRACE_TIMING).
void TraceVideoDriver() {
    if (!TimingProbed()) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    std::fprintf(stderr, "qv-timing: %8.1f ms VideoDriver %s\n", MsSinceProcessStart(),
                 driver ? driver : "none");
}

// Pixels per point of the window's picture: above 1 where the compositor scales the desktop, which
// SDL then measures in points while the picture is drawn in the display's own pixels.
double PixelsPerPoint(SDL_Window* window) {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (w <= 0 || pw <= 0) return 1.0;
    return static_cast<double>(pw) / w;
}

class TSdlVideo final : public IVideo {
  public:
    explicit TSdlVideo(const TWindowOptions& options) : FOptions(options) {}
    ~TSdlVideo() override {
        DestroyWindow();
        if (FVideoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool CreateWindow(const std::string& caption, std::span<const uint8_t> iconFile) override {
        if (FWindow) return true;
        if (!FVideoUp) {
            SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // the application handles them itself
            // Real pixels on a scaled desktop: without this, Windows stretches the window's
            // picture to the display's scale factor and the sharp pixels blur. Only SDL's Windows
            // driver reads it.
            SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
            bool up = false;
            {
                TQuietStderr quiet; // the client libraries' notes on the servers they did not find
                up = InitVideo();
            }
            if (!up) {
                ReportOnce(ProgramName(), WhyNoWindow(SDL_GetError()));
                return false;
            }
            if (UnaskedInvisibleDriver()) {
                ReportOnce(ProgramName(), WhyNoWindow("no display server to show a window on"));
                SDL_QuitSubSystem(SDL_INIT_VIDEO);
                return false;
            }
            FVideoUp = true;
            TraceVideoDriver();
            WatchDisplayConnection();
        }
        FWindow = CreateStartWindow(caption);
        if (!FWindow) {
            ReportOnce(ProgramName(), WhyNoWindow(SDL_GetError()));
            return false;
        }
        KeepMinimumSize();
        SetIcon(iconFile);
        SDL_StartTextInput();
        return true;
    }

    bool HasWindow() const override { return FWindow != nullptr; }

    void DestroyWindow() override {
        CloseFrameBuffer();
        FPresenter.Close();
        FBlankShown = false;
        if (FWindow) SDL_DestroyWindow(FWindow);
        FWindow = nullptr;
    }

    void ShowWindow(bool visible) override {
        if (!FWindow) return;
        if (visible) {
            SDL_ShowWindow(FWindow);
            SDL_RaiseWindow(FWindow);
            // Without a window manager nobody else gives the window the keyboard: the focus stays
            // where a message box left it, and the keys go nowhere the program hears.
            SDL_SetWindowInputFocus(FWindow);
            // A window past the window manager keeps the keyboard while it has the screen (SDL
            // grabs it whenever the window has the focus).
            SDL_SetWindowKeyboardGrab(FWindow, FCovering ? SDL_TRUE : SDL_FALSE);
            if (FCovering) {
                SDL_Rect bounds{0, 0, FrameWidth, FrameHeight};
                SDL_GetDisplayBounds(WindowDisplay(), &bounds);
                PlaceCover(FWindow, bounds);
            }
        } else {
            SDL_HideWindow(FWindow);
        }
    }

    bool DesktopSize(int32_t& width, int32_t& height) override {
        SDL_DisplayMode mode;
        const int display = WindowDisplay();
        if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) return false;
        // In the display's pixels: a compositor that scales the desktop has SDL count it in points.
        const double ratio = FWindow ? PixelsPerPoint(FWindow) : 1.0;
        width = static_cast<int32_t>(std::lround(mode.w * ratio));
        height = static_cast<int32_t>(std::lround(mode.h * ratio));
        return true;
    }

    int32_t RefreshRate() override {
        SDL_DisplayMode mode;
        const int display = WindowDisplay();
        if (SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) != 0) return 0;
        return mode.refresh_rate;
    }

    bool OpenFrameBuffer(bool vsync) override {
        if (!FWindow) return false;
        CloseFrameBuffer();
        FBlankShown = false;
        FVsync = vsync;
        FFrameBufferOpen = FPresenter.Open(FWindow, vsync);
        if (!FFrameBufferOpen)
            ReportOnce(ProgramName(), "the window cannot show pictures: " + WhyNoWindow(SDL_GetError()));
        return FFrameBufferOpen;
    }

    void CloseFrameBuffer() override {
        if (FFrameBufferOpen) FPresenter.Close();
        FFrameBufferOpen = false;
        FLastFrame = nullptr;
    }

    bool FrameBufferOpen() const override { return FFrameBufferOpen; }
    bool PresentIsPaced() const override { return FFrameBufferOpen && FPresenter.Paced(); }

    void Present(const TSurface16& frame) override {
        // A reset render device lost its textures: make the presentation anew, then go on.
        if (FDeviceLost && FFrameBufferOpen) {
            FDeviceLost = false;
            OpenFrameBuffer(FVsync);
        }
        if (!FFrameBufferOpen || frame.Width() != FrameWidth || frame.Height() != FrameHeight) return;
        FLastFrame = &frame;
        PresentFrame(frame);
    }

    // Again the frame presented last, right after its present (a frame held for another refresh of
    // a display faster than 60 Hz): the surface is still the one Present was given.
    void PresentAgain() override {
        if (FLastFrame && FFrameBufferOpen && !FDeviceLost) PresentFrame(*FLastFrame);
    }

    void PaintBlank(TColor color) override {
        if (!FWindow || FFrameBufferOpen) return;
        if (!FPresenter.IsOpen() && !FPresenter.Open(FWindow, false)) return;
        FBlankShown = true;
        FBlankColor = color;
        FPresenter.Fill(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    }

    void ShowCursor(bool visible) override {
        if (FVideoUp) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void PollEvents(std::vector<TInputEvent>& out) override {
        if (!FVideoUp) return;
        SDL_Event e;
        BeforeEventPump(FWindow);
        while (SDL_PollEvent(&e))
            Translate(e, out);
        AfterEventPump(); // a compositor gone ends the program here, its quit request unread
    }

    void WaitEvent(uint32_t timeoutMs) override {
        if (!FVideoUp) {
            SDL_Delay(timeoutMs);
            return;
        }
        BeforeEventPump(FWindow);
        SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs)); // waits, leaves the event queued
        AfterEventPump();
    }

    bool MessageBox(const std::string& text, const std::string& caption, TMessageIcon icon) override {
        // A box needs an X server or a compositor with a seat. SDL would otherwise start zenity with
        // nothing to draw on, take its failure for an answer and report a box that nobody saw.
        const char* xServer = std::getenv("DISPLAY");
        if ((xServer == nullptr || *xServer == '\0') && !CompositorHasSeat()) return false;
        const Uint32 flags = icon == TMessageIcon::Stop ? SDL_MESSAGEBOX_ERROR : 0;
        return ShowMessageBoxUntilQuit(flags, caption.c_str(), text.c_str(), FWindow);
    }

    void SetDisplayLostHandler(TDisplayLostHandler handler) override { SetConnectionLostHandler(handler); }

  private:
    void Translate(const SDL_Event& e, std::vector<TInputEvent>& out) {
        using K = TInputEvent::TKind;
        switch (e.type) {
        case SDL_QUIT:
            out.push_back({K::Close});
            break;
        case SDL_TEXTINPUT: {
            // UTF-8 to the 8-bit code page: code points up to 255 map to themselves.
            const auto* s = reinterpret_cast<const unsigned char*>(e.text.text);
            for (size_t i = 0; s[i];) {
                unsigned cp = s[i];
                size_t len = 1;
                if (cp >= 0xC0 && cp < 0xE0 && s[i + 1]) {
                    cp = ((cp & 0x1F) << 6) | (s[i + 1] & 0x3F);
                    len = 2;
                } else if (cp >= 0x80) {
                    while (s[i + len] && (s[i + len] & 0xC0) == 0x80)
                        ++len;
                    cp = 0x100;
                }
                if (cp < 0x100) out.push_back({K::Char, static_cast<uint8_t>(cp)});
                i += len;
            }
            break;
        }
        case SDL_KEYDOWN:
            // Keys that make a control character rather than text.
            switch (e.key.keysym.sym) {
            case SDLK_ESCAPE:
                out.push_back({K::Char, 27});
                break;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                if (e.key.keysym.mod & KMOD_ALT) {
                    if (!e.key.repeat) ToggleFullScreen();
                } else {
                    out.push_back({K::Char, 13});
                }
                break;
            case SDLK_BACKSPACE:
                out.push_back({K::Char, 8});
                break;
            case SDLK_TAB:
                out.push_back({K::Char, 9});
                break;
            case SDLK_F4:
                if (e.key.keysym.mod & KMOD_ALT) out.push_back({K::Close});
                break;
            default:
                break;
            }
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                out.push_back({K::FocusGained});
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                out.push_back({K::FocusLost});
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                out.push_back({K::Hidden});
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                out.push_back({K::Shown});
                break;
            case SDL_WINDOWEVENT_CLOSE:
                out.push_back({K::Close});
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                if (!FFrameBufferOpen && FBlankShown) PaintBlank(FBlankColor);
                FPresenter.Invalidate();
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            FDeviceLost = true;
            out.push_back({K::FrameLost});
            break;
        case SDL_AUDIODEVICEREMOVED:
            // An open output device was unplugged; SDL tells it only through this queue.
            if (!e.adevice.iscapture) out.push_back({K::AudioDeviceRemoved, 0, e.adevice.which});
            break;
        default:
            break;
        }
    }

    // The frame on a black ground, placed for the output as it is now: in pixels of the display
    // (not the desktop's scaled points), after the window system had its say on the window's size.
    void PresentFrame(const TSurface16& frame) {
        int32_t w = 0, h = 0;
        if (!FPresenter.OutputSize(w, h)) return;
        FPresenter.Present(frame.Data(), FrameWidth, FrameHeight,
                           FitFrame(w, h, FrameWidth, FrameHeight, FOptions.Scale),
                           FilterFor(FOptions.Scale));
    }

    // --- The window: full screen or on the desktop ---

    int WindowDisplay() const {
        const int display = FWindow ? SDL_GetWindowDisplayIndex(FWindow) : FDisplay;
        return display < 0 ? 0 : display;
    }

    // The monitor asked for, or the first when there is no such monitor.
    int ChosenDisplay() const {
        const int count = SDL_GetNumVideoDisplays();
        if (FOptions.Display >= 0 && FOptions.Display < count) return FOptions.Display;
        char text[96];
        std::snprintf(text, sizeof text, "there is no display %d (displays 0 to %d); showing on display 0",
                      static_cast<int>(FOptions.Display), count - 1);
        ReportOnce(ProgramName(), text);
        return 0;
    }

    // A window's first size: the largest whole multiple of the picture, in the display's pixels,
    // that fits the desktop's usable area (without its panels), centred on the display. The window
    // itself is sized in the desktop's points, `pixelsPerPoint` to each.
    SDL_Rect WindowedRect(int display, double pixelsPerPoint) const {
        SDL_Rect area{0, 0, FrameWidth, FrameHeight};
        if (SDL_GetDisplayUsableBounds(display, &area) != 0) SDL_GetDisplayBounds(display, &area);
        const auto pixels = [&](int points) {
            return static_cast<int32_t>(std::floor(points * pixelsPerPoint));
        };
        const int32_t scale = WholeScaleThatFits(pixels(area.w), pixels(area.h), FrameWidth, FrameHeight);
        const auto points = [&](int32_t px) { return static_cast<int>(std::lround(px / pixelsPerPoint)); };
        const int w = points(FrameWidth * scale), h = points(FrameHeight * scale);
        return {area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
    }

    // Full screen is a borderless window made at the display's size and place and then declared
    // full screen, while it is still hidden (a hidden window's declaration waits for nobody), where
    // the window manager keeps full-screen windows. Without one, or with one that does not, the
    // declaration is not made at all (SDL would wait for an answer at every show and hide): the
    // window covers the output past the window manager (ScreenCover.h), at the size of the screen.
    SDL_Window* CreateStartWindow(const std::string& caption) {
        FDisplay = ChosenDisplay();
        const Uint32 common = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
        FFullScreen = !FOptions.Windowed;
        if (!FFullScreen) {
            // The window's scale is known once it is made: sized anew where it is not 1.
            const SDL_Rect r = WindowedRect(FDisplay, 1.0);
            SDL_Window* window = SDL_CreateWindow(caption.c_str(), r.x, r.y, r.w, r.h, common);
            if (window == nullptr) return nullptr;
            const double ratio = PixelsPerPoint(window);
            if (ratio != 1.0) {
                const SDL_Rect scaled = WindowedRect(FDisplay, ratio);
                SDL_SetWindowSize(window, scaled.w, scaled.h);
                SDL_SetWindowPosition(window, scaled.x, scaled.y);
            }
            FDeclareFullScreen = WindowManagerKeepsFullScreen(window);
            return window;
        }
        SDL_Rect bounds{0, 0, FrameWidth, FrameHeight};
        SDL_GetDisplayBounds(FDisplay, &bounds);
        SDL_Window* window = SDL_CreateWindow(caption.c_str(), bounds.x, bounds.y, bounds.w, bounds.h,
                                              common | SDL_WINDOW_BORDERLESS);
        if (window == nullptr) return nullptr;
        // Declared full screen only to a window manager that keeps it so, while the window is still
        // hidden: SDL waits up to 100 ms for an answer when a shown window goes full screen or
        // leaves it, and nobody else answers. Elsewhere the window covers the output by itself.
        FDeclareFullScreen = WindowManagerKeepsFullScreen(window);
        if (FDeclareFullScreen) {
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        } else {
            FCovering = SetCoversOutput(window, true);
        }
        return window;
    }

    // A window never smaller than the picture at its own size: 640x480 of the display's pixels, in
    // the points SDL sizes windows in.
    void KeepMinimumSize() {
        const double ratio = PixelsPerPoint(FWindow);
        SDL_SetWindowMinimumSize(FWindow, static_cast<int>(std::ceil(FrameWidth / ratio)),
                                 static_cast<int>(std::ceil(FrameHeight / ratio)));
    }

    // Alt+Enter. The window's new size reaches the picture through the renderer's output size at
    // the next present. A window that covers the output past the window manager, or is to, is
    // hidden while it changes: only a window being mapped can pass the window manager or go
    // through it again.
    void ToggleFullScreen() {
        if (!FWindow) return;
        const int display = WindowDisplay();
        const bool covering = !FFullScreen && !FDeclareFullScreen;
        const bool remap = FCovering || covering;
        if (remap) {
            SDL_SetWindowKeyboardGrab(FWindow, SDL_FALSE);
            SDL_HideWindow(FWindow);
            FCovering = covering && SetCoversOutput(FWindow, true);
            if (!covering) SetCoversOutput(FWindow, false);
        }
        if (FFullScreen) {
            if (FDeclareFullScreen) SDL_SetWindowFullscreen(FWindow, 0);
            SDL_SetWindowBordered(FWindow, SDL_TRUE);
            KeepMinimumSize(); // the window's scale is known by now
            const SDL_Rect r = WindowedRect(display, PixelsPerPoint(FWindow));
            SDL_SetWindowSize(FWindow, r.w, r.h);
            SDL_SetWindowPosition(FWindow, r.x, r.y);
        } else {
            SDL_Rect bounds{0, 0, FrameWidth, FrameHeight};
            SDL_GetDisplayBounds(display, &bounds);
            SDL_SetWindowBordered(FWindow, SDL_FALSE);
            SDL_SetWindowPosition(FWindow, bounds.x, bounds.y);
            SDL_SetWindowSize(FWindow, bounds.w, bounds.h);
            if (FDeclareFullScreen) SDL_SetWindowFullscreen(FWindow, SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        FFullScreen = !FFullScreen;
        if (remap) ShowWindow(true);
        FPresenter.Invalidate(); // the next present repaints the whole output at its new size
    }

    void SetIcon(std::span<const uint8_t> iconFile) {
        // The icon file holds one 32 by 32, 16-colour image: palette, 4-bit colour rows, 1-bit mask.
        if (iconFile.size() < 6 + 16 + 40 + 64 + 512 + 128) return;
        const uint8_t* img = iconFile.data() + 22;
        if (img[0] != 40 || img[4] != 32 || img[14] != 4) return;
        const uint8_t* pal = img + 40;
        const uint8_t* xorRows = pal + 64;
        const uint8_t* andRows = xorRows + 512;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        for (int y = 0; y < 32; ++y) {
            const int row = 31 - y; // stored bottom row first
            auto* dst = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < 32; ++x) {
                const int idx = (xorRows[row * 16 + x / 2] >> ((x & 1) ? 0 : 4)) & 15;
                const bool clear = (andRows[row * 4 + x / 8] >> (7 - x % 8)) & 1;
                const uint8_t* c = pal + idx * 4;
                dst[x] = clear ? 0u : (0xFF000000u | (Uint32{c[2]} << 16) | (Uint32{c[1]} << 8) | c[0]);
            }
        }
        SDL_SetWindowIcon(FWindow, s);
        SDL_FreeSurface(s);
    }

    TWindowOptions FOptions;
    int FDisplay = 0;
    bool FFullScreen = true;
    bool FCovering = false;         // full screen past a window manager that does not keep it so
    bool FDeclareFullScreen = true; // full screen declared to the window system
    bool FVideoUp = false;
    SDL_Window* FWindow = nullptr;
    TSdlPresenter FPresenter; // the frame's presentation, or the blank window's fill
    bool FFrameBufferOpen = false, FBlankShown = false;
    TColor FBlankColor = 0;
    bool FVsync = false, FDeviceLost = false;
    const TSurface16* FLastFrame = nullptr; // the frame of the last present, for PresentAgain
};

} // namespace

std::unique_ptr<IVideo> CreateSdlVideo(const TWindowOptions& options) {
    return std::make_unique<TSdlVideo>(options);
}

} // namespace qv
