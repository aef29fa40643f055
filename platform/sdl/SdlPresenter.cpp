// The two ways of presenting a frame, the choice between them and the start-up timing probe.
#include "platform/sdl/SdlPresenter.h"

#include "platform/sdl/PictureFit.h"
#include "platform/sdl/SdlQuiet.h"

#include "platform/base/ProgramName.h"
#include "platform/base/StartClock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <dlfcn.h>
#endif

namespace qv {

namespace {

// The layout of a 32-bit format with 8-bit channels; nullopt for anything else.
std::optional<TPixelLayout> LayoutOf(Uint32 format) {
    // Two tests must pass: 32 bits per pixel and, for red, green and blue, a mask that is one
    // whole byte. ARGB8888 has the red mask 0x00FF0000 and so gives shifts 16, 8 and 0; RGB565
    // fails on its 16 bits, and ARGB2101010 fails on its ten-bit masks.
    int bpp = 0;
    Uint32 r = 0, g = 0, b = 0, a = 0;
    if (SDL_PixelFormatEnumToMasks(format, &bpp, &r, &g, &b, &a) != SDL_TRUE || bpp != 32)
        return std::nullopt;
    auto shift = [](Uint32 mask) -> std::optional<uint32_t> {
        for (uint32_t s = 0; s <= 24; s += 8)
            if (mask == (0xFFu << s)) return s;
        return std::nullopt;
    };
    const auto rs = shift(r), gs = shift(g), bs = shift(b);
    if (!rs || !gs || !bs) return std::nullopt;
    // Alpha goes in as its mask, not as a shift; it is zero for a format without alpha.
    return TPixelLayout{*rs, *gs, *bs, a};
}

// True when the environment variable is set to the value, in either case of letters; an unset
// variable matches nothing.
bool Asked(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && SDL_strcasecmp(v, value) == 0;
}

// An X server that offers no direct rendering can give OpenGL only through a CPU rasteriser.
bool X11WithoutDirectRendering(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL reads the version from the struct to know which layout the caller was built with, so it
    // must be filled in before the query.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    // SDL has loaded Xlib already; nothing is linked for this one question.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    // RTLD_NOLOAD only finds a library that is already in the process. Without a handle, or
    // without the query function below, the question stays open and the answer is false, which
    // leaves the renderer to be tried.
    if (!xlib) return false;
    using TQueryExtension = Bool (*)(Display*, const char*, int*, int*, int*);
    const auto query = reinterpret_cast<TQueryExtension>(dlsym(xlib, "XQueryExtension"));
    bool direct = true;
    if (query) {
        int op = 0, event = 0, error = 0;
        direct = query(info.info.x11.display, "DRI3", &op, &event, &error) ||
                 query(info.info.x11.display, "DRI2", &op, &event, &error);
    }
    // Gives back only the reference that dlopen added above; SDL's own keeps Xlib loaded.
    dlclose(xlib);
    return !direct;
#else
    (void)window;
    return false;
#endif
}

// An OpenGL renderer whose GL is drawn by the CPU (mesa's llvmpipe and softpipe, or swrast).
bool RasterisedOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    // Six letters are compared, so "opengles" and "opengles2" pass as well. Other renderers have
    // no GL string to read and count as not drawn by the CPU.
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using TGetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<TGetString>(SDL_GL_GetProcAddress("glGetString"));
    // The string describes the current context, so this is asked right after the renderer was
    // made. Without a name the renderer is kept, as if a GPU drew it.
    const auto* name =
        getString ? reinterpret_cast<const char*>(getString(0x1F01 /* GL_RENDERER */)) : nullptr;
    if (!name) return false;
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, cpu)) return true;
    return false;
}

// The state of the timing trace, kept for the whole run. The destructor prints the total, so the
// count appears at a normal exit and not when the process is killed.
struct TTimingProbe {
    bool On = TimingProbed();
    // QV_TRACE_TIMING=presents: also the time of every present, for matching the frames against
    // what a recording of the sound heard.
    bool EveryPresent = [] {
        const char* v = std::getenv("QV_TRACE_TIMING");
        return v != nullptr && std::strcmp(v, "presents") == 0;
    }();
    uint64_t Frames = 0;
    bool SeenPicture = false;
    ~TTimingProbe() {
        if (On)
            std::fprintf(stderr, "qv-timing: %llu frames presented\n",
                         static_cast<unsigned long long>(Frames));
    }
};

// Made at the first call, so the environment is read once and later changes to it have no effect.
TTimingProbe& Probe() {
    static TTimingProbe probe;
    return probe;
}

} // namespace

// Counts a presented frame and prints the milestones it reaches. With the trace off it returns
// before touching the pixels; with it on, frames are searched for a non-zero pixel only until the
// first one is found. The probe's fields are not locked, so the calls must come from one thread at
// a time.
void NoteFramePresented(const uint16_t* frame, size_t pixels) {
    TTimingProbe& probe = Probe();
    if (!probe.On) return;
    if (++probe.Frames == 1)
        std::fprintf(stderr, "qv-timing: first present %.1f ms\n", MsSinceProcessStart());
    if (probe.EveryPresent)
        std::fprintf(stderr, "qv-timing: present %llu %.1f ms\n",
                     static_cast<unsigned long long>(probe.Frames), MsSinceProcessStart());
    if (!probe.SeenPicture && std::any_of(frame, frame + pixels, [](uint16_t p) { return p != 0; })) {
        probe.SeenPicture = true;
        std::fprintf(stderr, "qv-timing: first non-black frame %.1f ms (frame %llu)\n", MsSinceProcessStart(),
                     static_cast<unsigned long long>(probe.Frames));
    }
}

TSdlPresenter::~TSdlPresenter() {
    Close();
}

// Tries the ways in order of authority: QV_PRESENT first, then a driver named by SDL's hint, then
// what the display can do. A way that cannot be set up gives place to the other one, so a request
// is a preference and the result has to be read from Way().
bool TSdlPresenter::Open(SDL_Window* window, bool vsync) {
    Close();
    if (!window) return false;
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool named = driver && *driver;
    if (Asked("QV_PRESENT", "surface"))
        return OpenWindowSurface(window) || OpenTexture(window, vsync, nullptr);
    if (Asked("QV_PRESENT", "texture"))
        return OpenTexture(window, vsync, nullptr) || OpenWindowSurface(window);
    if (const char* way = std::getenv("QV_PRESENT"); way && *way)
        ReportOnce(ProgramName(), std::string("warning: QV_PRESENT=") + way +
                                      " is neither surface nor texture; the way is chosen as without it");
    if (named && SDL_strcasecmp(driver, "software") == 0)
        return OpenWindowSurface(window) || OpenTexture(window, vsync, nullptr);
    if (!named && X11WithoutDirectRendering(window)) {
        if (OpenWindowSurface(window)) return true;
    }
    if (OpenTexture(window, vsync, nullptr)) {
        // Whether the CPU draws the GL is known only once a renderer exists, so it is made,
        // examined and, if it is a rasteriser, given up for the window surface. A driver named by
        // the user is kept even then. If the surface fails too, the slow renderer is opened again,
        // as it is better than no picture.
        if (named || !RasterisedOnTheCpu(FRenderer)) return true;
        Close();
        if (OpenWindowSurface(window)) return true;
        return OpenTexture(window, vsync, nullptr);
    }
    return OpenWindowSurface(window);
}

// The members are set only after the surface and its format have passed, so a failure leaves the
// presenter closed. The surface belongs to the window: it is remembered here for comparison and is
// not freed by Close.
bool TSdlPresenter::OpenWindowSurface(SDL_Window* window) {
    Close();
    // The window system's own framebuffer (shared memory under X11), not one that SDL would make
    // of an OpenGL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    const auto layout = LayoutOf(surface->format->format);
    if (!layout) return false;
    FWindow = window;
    FWay = TPresentWay::WindowSurface;
    FPaced = false;
    FDamaged = true;
    FSurface = surface;
    FSurfaceFormat = surface->format->format;
    FConverter = std::make_unique<TPixelConverter>(*layout);
    return true;
}

// An index of -1 lets SDL choose the renderer. A driver given by name must be in SDL's list; if it
// is not, this fails instead of quietly opening another, which would make a benchmark measure the
// wrong one.
bool TSdlPresenter::OpenTexture(SDL_Window* window, bool vsync, const char* driver) {
    Close();
    int index = -1;
    if (driver) {
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(info.name, driver) == 0) index = i;
        }
        if (index < 0) return false;
    }
    {
        TQuietStderr quiet; // a GPU driver's notes on what it did not find
        FRenderer = SDL_CreateRenderer(window, index, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    }
    if (!FRenderer) return false;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(FRenderer, &info);
    FWindow = window;
    FWay = TPresentWay::Texture;
    // Taken from what the renderer reports, not from the request, as SDL may grant a renderer
    // without vsync; a caller relying on Paced() would then run without any wait.
    FPaced = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    FDamaged = true;
    // The renderer's own first format, where this file can write it; else ARGB8888 (SDL converts).
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (info.num_texture_formats > 0 && LayoutOf(info.texture_formats[0])) format = info.texture_formats[0];
    // The layout always has a value here: the format is either ARGB8888 or one that LayoutOf has
    // just accepted.
    FConverter = std::make_unique<TPixelConverter>(*LayoutOf(format));
    // The texture waits for the first Present, which knows the size it needs.
    FTexture = nullptr;
    FTextureWidth = FTextureHeight = 0;
    FTextureFormat = format;
    return true;
}

// Keeps one texture and replaces it only when the size changes. After a failure the stored size is
// zero and the pointer null, so the next frame tries again.
bool TSdlPresenter::MakeTexture(int32_t width, int32_t height) {
    if (FTexture && FTextureWidth == width && FTextureHeight == height) return true;
    if (FTexture) SDL_DestroyTexture(FTexture);
    FTexture = SDL_CreateTexture(FRenderer, FTextureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
    FTextureWidth = FTexture ? width : 0;
    FTextureHeight = FTexture ? height : 0;
    return FTexture != nullptr;
}

void TSdlPresenter::Close() {
    // The texture goes first: destroying a renderer frees its textures too, and the pointer would
    // then be stale. Close may be called repeatedly, and both ways of opening begin with it.
    // FShown keeps its old pixels, which does no harm because opening sets FDamaged.
    if (FTexture) SDL_DestroyTexture(FTexture);
    if (FRenderer) SDL_DestroyRenderer(FRenderer);
    FTexture = nullptr;
    FRenderer = nullptr;
    FSurface = nullptr;
    FWindow = nullptr;
    FWay = TPresentWay::Closed;
    FPaced = false;
    FConverter.reset();
}

const char* TSdlPresenter::WayName() const {
    switch (FWay) {
    case TPresentWay::WindowSurface:
        return "window surface";
    case TPresentWay::Texture:
        return "streaming texture";
    case TPresentWay::Closed:
        break;
    }
    return "none";
}

// The size is in pixels, which on a high-density display can exceed the window's size in screen
// units. An empty output, as a zero width, returns false although width and height have been
// written.
bool TSdlPresenter::OutputSize(int32_t& width, int32_t& height) const {
    int w = 0, h = 0;
    if (FWay == TPresentWay::Texture) {
        if (SDL_GetRendererOutputSize(FRenderer, &w, &h) != 0) return false;
    } else if (FWay == TPresentWay::WindowSurface) {
        SDL_GetWindowSizeInPixels(FWindow, &w, &h);
    } else {
        return false;
    }
    width = w;
    height = h;
    return w > 0 && h > 0;
}

void TSdlPresenter::Present(const uint16_t* frame, int32_t width, int32_t height, const SDL_Rect& dest,
                            TScaleFilter filter) {
    if (FWay == TPresentWay::Texture) {
        // The renderer scales by nearest neighbour: whole multiples and the nearest filter from a
        // texture of the frame's size, a sharp stretch drawn here at its final size.
        const bool whole = dest.w % width == 0 && dest.h % height == 0;
        // For a 640 by 480 frame, a dest of 1280 by 960 is whole and the renderer doubles a 640 by
        // 480 texture. A dest of 1440 by 1080 leaves 1440 % 640 = 160, so with the sharp filter
        // the texture itself is 1440 by 1080 and is copied one to one.
        const bool stretched = filter == TScaleFilter::SharpBilinear && !whole && dest.w > 0 && dest.h > 0;
        const int32_t tw = stretched ? dest.w : width, th = stretched ? dest.h : height;
        if (!MakeTexture(tw, th)) return;
        void* pixels = nullptr;
        int pitch = 0;
        // Locked texture memory need not hold the previous frame, so the whole picture is written
        // each time and no rows are skipped.
        if (SDL_LockTexture(FTexture, nullptr, &pixels, &pitch) != 0) return;
        FConverter->Scale(frame, width, height, pixels, pitch, tw, th, filter);
        SDL_UnlockTexture(FTexture);
        // The back buffer's content is undefined after a present, so the bars around dest are
        // cleared for every frame, before the copy.
        SDL_SetRenderDrawColor(FRenderer, 0, 0, 0, 255);
        SDL_RenderClear(FRenderer);
        SDL_RenderCopy(FRenderer, FTexture, nullptr, &dest);
        SDL_RenderPresent(FRenderer);
    } else if (FWay == TPresentWay::WindowSurface) {
        // Asked for again at each frame, because SDL replaces the surface when the window is
        // resized and the old pointer is then invalid.
        SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
        if (!surface) return;
        if (surface != FSurface || surface->format->format != FSurfaceFormat) {
            const auto layout = LayoutOf(surface->format->format);
            if (!layout) return;
            if (!(*layout == FConverter->Layout())) FConverter = std::make_unique<TPixelConverter>(*layout);
            FSurfaceFormat = surface->format->format;
            FSurface = surface;
            // A new surface does not hold the last frame, so comparing rows with FShown would
            // leave parts of it undrawn.
            FDamaged = true;
        }
        // Only a frame that lies wholly on the surface is drawn.
        SDL_Rect shown = dest;
        // The converter writes straight into the surface's memory without SDL's clipping. A dest
        // at x 100 and 640 wide ends at 740 and is skipped on a surface 700 wide, as can happen
        // when the window shrank after dest was worked out.
        if (shown.x < 0 || shown.y < 0 || shown.x + shown.w > surface->w || shown.y + shown.h > surface->h)
            return;
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        // Partial drawing needs the surface to show FShown at the same place, size and filter. The
        // height has no field of its own: at an equal width, another height changes the pixel
        // count, as 640 by 400 gives 256000 against 307200.
        const bool full = FDamaged || !SDL_RectEquals(&shown, &FLastDest) || FShownFilter != filter ||
                          FShownWidth != width || FShown.size() != pixels;
        // The surface still shows the last frame: only the rows made of the frame's changed rows
        // are drawn again and sent.
        if (!full) {
            FChangedRows.resize(static_cast<size_t>(height));
            for (int32_t y = 0; y < height; ++y) {
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
                FChangedRows[static_cast<size_t>(y)] =
                    std::memcmp(frame + at, FShown.data() + at, static_cast<size_t>(width) * 2) != 0;
            }
            FDrawnRows.clear();
        }
        // Returning here leaves FShown as it was, so the rows found changed are found again at the
        // next frame.
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        // Must come before the picture is drawn, which it would wipe out. A partial draw leaves
        // the bars alone, as they are still black.
        if (full) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        // The address of the picture's top left pixel: whole rows by the pitch, which may be wider
        // than the visible row, then 4 bytes for each pixel to the right.
        auto* at = static_cast<uint8_t*>(surface->pixels) + static_cast<ptrdiff_t>(shown.y) * surface->pitch +
                   static_cast<ptrdiff_t>(shown.x) * 4;
        FConverter->Scale(frame, width, height, at, surface->pitch, shown.w, shown.h, filter,
                          full ? nullptr : FChangedRows.data(), full ? nullptr : &FDrawnRows);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        // The rows that did not change are the last frame's already.
        if (full) {
            FShown.assign(frame, frame + pixels);
        } else {
            for (int32_t y = 0; y < height; ++y) {
                if (!FChangedRows[static_cast<size_t>(y)]) continue;
                const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
                std::memcpy(FShown.data() + row, frame + row, static_cast<size_t>(width) * 2);
            }
        }
        FShownWidth = width;
        FShownFilter = filter;
        int result = 0;
        if (full) {
            result = SDL_UpdateWindowSurface(FWindow);
        } else {
            // A frame that changed nothing still reaches the window system, as its top row.
            std::vector<SDL_Rect> rects = RowRects(FDrawnRows, shown);
            if (rects.empty()) rects.push_back({shown.x, shown.y, shown.w, 1});
            result = SDL_UpdateWindowSurfaceRects(FWindow, rects.data(), int(rects.size()));
        }
        // FShown already holds this frame, even if the window system did not take it. Marking the
        // surface damaged makes the next present send everything instead of trusting that record.
        FDamaged = result != 0;
        FLastDest = shown;
    } else {
        return;
    }
    // Frames dropped by one of the returns above are not counted.
    NoteFramePresented(frame, static_cast<size_t>(width) * static_cast<size_t>(height));
}

void TSdlPresenter::Fill(uint8_t r, uint8_t g, uint8_t b) {
    if (FWay == TPresentWay::Texture) {
        SDL_SetRenderDrawColor(FRenderer, r, g, b, 255);
        SDL_RenderClear(FRenderer);
        SDL_RenderPresent(FRenderer);
    } else if (FWay == TPresentWay::WindowSurface) {
        SDL_Surface* surface = SDL_GetWindowSurface(FWindow);
        if (!surface) return;
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b));
        SDL_UpdateWindowSurface(FWindow);
        FSurface = surface;
        // FShown no longer matches the surface. FSurfaceFormat is left as it was, so a changed
        // format is still noticed by the next Present. The texture way needs no mark, since it
        // redraws everything.
        FDamaged = true; // the next frame repaints the bars
    }
}

std::vector<SDL_Rect> RowRects(const std::vector<int32_t>& rows, const SDL_Rect& picture) {
    // Runs of rows no more than this far apart go into one rectangle: each rectangle is one request
    // to the window system, and a few rows sent again cost less than another request.
    constexpr int32_t Gap = 8;
    constexpr size_t MostRects = 32;
    std::vector<SDL_Rect> rects;
    for (const int32_t y : rows) {
        // The difference is the number of rows skipped since the last rectangle. With the picture
        // at y 60, rows 20, 21 and 28 make one rectangle at y 80 with height 9, as 28 - 22 = 6;
        // row 40 is 11 past its end and starts another at y 100. This relies on the rows being in
        // ascending order.
        if (!rects.empty() && y - (rects.back().y - picture.y + rects.back().h) <= Gap) {
            rects.back().h = picture.y + y + 1 - rects.back().y;
        } else {
            rects.push_back({picture.x, picture.y + y, picture.w, 1});
        }
    }
    if (rects.size() > MostRects) {
        // The first rectangle's top and the last one's bottom enclose all the others because they
        // are in order.
        const int32_t top = rects.front().y, bottom = rects.back().y + rects.back().h;
        rects.assign(1, SDL_Rect{picture.x, top, picture.w, bottom - top});
    }
    return rects;
}

SDL_Rect FitFrame(int32_t outWidth, int32_t outHeight, int32_t frameWidth, int32_t frameHeight,
                  TPictureScale rule) {
    const TRect r = FitPicture(outWidth, outHeight, frameWidth, frameHeight, rule);
    return SDL_Rect{r.Left, r.Top, r.Width(), r.Height()};
}

TScaleFilter FilterFor(TPictureScale rule) {
    // At a whole multiple each pixel becomes an equal block, so nearest is exact. Fit can give
    // 2.25 times, where nearest would make some pixels 2 wide and others 3.
    return rule == TPictureScale::Fit ? TScaleFilter::SharpBilinear : TScaleFilter::Nearest;
}

} // namespace qv
