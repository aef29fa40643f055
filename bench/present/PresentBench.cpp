// The cost of presenting one 640 by 480 RGB565 frame in a window of 640 by 480, 1280 by 720 and
// 1920 by 1080: the program's two ways (its own conversion and scaling into the window surface; its
// own conversion into a streaming texture that the renderer scales, or of a sharp fit stretched to
// its final size) beside the way it used to present (an RGB565 texture that the renderer converts
// and scales to a logical size), on SDL's software renderer and on its OpenGL renderer, each by
// both scaling rules (fit: as large as it fits, sharp-bilinear; integer: whole multiples). CPU time is the
// whole process's, so an OpenGL driver's own threads (mesa's llvmpipe) count. Run it where the intro would
// run, e.g.
//     xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bench_present
// (with SDL_VIDEODRIVER=offscreen or dummy the window surface is plain memory).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/sdl/SdlPresenter.h"

namespace qv {
namespace {

constexpr int32_t FrameWidth = 640, FrameHeight = 480;

std::vector<uint16_t> Frame(uint32_t seed) {
    std::vector<uint16_t> v(FrameWidth * FrameHeight);
    for (auto& p : v) {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<uint16_t>(seed >> 16);
    }
    return v;
}

struct TVideo {
    TVideo() {
        // The window system's own framebuffer for the window surface, as the program asks for it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        Up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~TVideo() {
        if (Up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Up = false;
};

enum TWay { OwnSurface, OwnTexture, Rgb565Texture };

// args: way, 0 software renderer / 1 OpenGL renderer, output width, output height, 1 fit / 0 integer
void BM_Present(benchmark::State& state) {
    static TVideo video;
    const auto way = static_cast<TWay>(state.range(0));
    const char* driver = state.range(1) ? "opengl" : "software";
    const auto w = static_cast<int32_t>(state.range(2)), h = static_cast<int32_t>(state.range(3));
    const TPictureScale rule = state.range(4) ? TPictureScale::Fit : TPictureScale::Integer;
    if (!video.Up) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench_present", 0, 0, w, h, SDL_WINDOW_BORDERLESS);
    if (!window) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const std::vector<uint16_t> frames[2] = {Frame(1), Frame(2)};
    TSdlPresenter presenter;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool ready = false;
    if (way == OwnSurface) {
        ready = presenter.OpenWindowSurface(window);
        state.SetLabel("own conversion, window surface");
    } else if (way == OwnTexture) {
        ready = presenter.OpenTexture(window, false, driver);
        state.SetLabel(std::string("own conversion, texture on ") + driver);
    } else {
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcasecmp(info.name, driver) == 0)
                renderer = SDL_CreateRenderer(window, i, 0);
        }
        if (renderer) {
            int ow = 0, oh = 0;
            SDL_GetRendererOutputSize(renderer, &ow, &oh);
            SDL_RenderSetLogicalSize(renderer, FrameWidth, FrameHeight);
            SDL_RenderSetIntegerScale(renderer, SDL_TRUE);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                        FrameWidth, FrameHeight);
        }
        ready = texture != nullptr;
        state.SetLabel(std::string("RGB565 texture, logical size, on ") + driver);
    }
    if (!ready) {
        state.SkipWithError((std::string("cannot open: ") + SDL_GetError()).c_str());
    } else {
        int32_t ow = w, oh = h;
        presenter.OutputSize(ow, oh);
        const SDL_Rect place = FitFrame(ow, oh, FrameWidth, FrameHeight, rule);
        size_t n = 0;
        for (auto _ : state) {
            const uint16_t* frame = frames[n++ & 1].data();
            if (texture) {
                SDL_UpdateTexture(texture, nullptr, frame, FrameWidth * 2);
                SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
                SDL_RenderClear(renderer);
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
                SDL_RenderPresent(renderer);
            } else {
                presenter.Present(frame, FrameWidth, FrameHeight, place, FilterFor(rule));
            }
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
            }
        }
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    presenter.Close();
    SDL_DestroyWindow(window);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        for (int fit = 0; fit <= 1; ++fit) {
            if (fit && w == 640) continue; // the same picture either way
            b->Args({OwnSurface, 0, w, h, fit});
            for (int gl = 0; gl <= 1; ++gl)
                b->Args({OwnTexture, gl, w, h, fit});
        }
        for (int gl = 0; gl <= 1; ++gl)
            b->Args({Rgb565Texture, gl, w, h, 0});
    }
    b->ArgNames({"way", "gl", "w", "h", "fit"});
}

BENCHMARK(BM_Present)->Apply(Sizes)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

BENCHMARK_MAIN();
