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
//
// Under an X server on this machine, the server's own CPU time over the run is counted too (its
// process found from the connection's peer): it reads every presented picture out of the shared
// image into its screen, work the program causes with each present. Counters: server_ms the server's
// milliseconds of CPU a frame, total_ms the process's and the server's together.
//
// BM_PresentShow presents five seconds of the show's own main scene (made headless once, at the
// start), frame after frame as the intro does, into the window surface: what the intro pays where
// only part of each frame changes; BM_Present's two frames of noise change every pixel.
// The program's own headers first: SDL_syswm.h brings X11's, which define names such as None.
#include "platform/sdl/SdlPresenter.h"
#include "tools/harness/Harness.h"

#include <benchmark/benchmark.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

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

// The process of the X server the window is shown by, when it runs on this machine (0 otherwise).
pid_t XServerOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(ConnectionNumber(info.info.x11.display), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return 0;
    return peer.pid;
}

// CPU time of every thread of a process so far, in nanoseconds (the scheduler's own count); -1 when
// it cannot be read.
int64_t ThreadsCpuNs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return -1;
    int64_t sum = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        if (FILE* f = std::fopen((tasks + "/" + e->d_name + "/schedstat").c_str(), "r")) {
            long long ns = 0;
            if (std::fscanf(f, "%lld", &ns) == 1) sum += ns;
            std::fclose(f);
        }
    }
    closedir(dir);
    return sum;
}

int64_t ProcessCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The processor time of this process and of the X server over a run of presents: started before
// the first, reported as the counters server_ms and total_ms a frame after the last. Every present
// has been answered by the server by then (the surface's update and the renderer's present wait for
// it), so its time is all in.
class TPresentCpu {
  public:
    explicit TPresentCpu(SDL_Window* window)
        : FServer(XServerOf(window)), FServer0(FServer > 0 ? ThreadsCpuNs(FServer) : -1),
          FOwn0(ProcessCpuNs()) {}
    void Report(benchmark::State& state, size_t frames) const {
        const int64_t server1 = FServer0 >= 0 ? ThreadsCpuNs(FServer) : -1, own1 = ProcessCpuNs();
        if (FServer0 < 0 || server1 < 0 || frames == 0) return;
        const double n = static_cast<double>(frames);
        const double serverMs = static_cast<double>(server1 - FServer0) / 1e6 / n;
        state.counters["server_ms"] = serverMs;
        state.counters["total_ms"] = serverMs + static_cast<double>(own1 - FOwn0) / 1e6 / n;
    }

  private:
    pid_t FServer;
    int64_t FServer0, FOwn0;
};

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
        const TPresentCpu cpu(window);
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
        cpu.Report(state, n);
    }
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    presenter.Close();
    SDL_DestroyWindow(window);
}

// Frames of the main scene with its scrollers, from a headless run in a scratch folder (the program
// writes its font and module files into its working folder).
const std::vector<std::vector<uint16_t>>& ShowFrames() {
    static const std::vector<std::vector<uint16_t>> frames = [] {
        std::vector<std::vector<uint16_t>> kept;
        const auto old = std::filesystem::current_path();
        const auto dir =
            std::filesystem::temp_directory_path() / ("qv-bench-present-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        {
            TShowHarness harness(1);
            harness.Start();
            uint64_t since = 0;
            const bool ready = harness.Showing() && harness.RunUntil(
                                                        [&](const TFrameRecord& r) {
                                                            if (r.ScrollersActive && since == 0)
                                                                since = r.Frame;
                                                            return since != 0 && r.Frame > since + 240;
                                                        },
                                                        20000);
            if (ready) {
                harness.OnFrame = [&](const TFrameRecord&, const TSurface16& image) {
                    kept.emplace_back(image.Data(), image.Data() + size_t(image.Width()) * image.Height());
                };
                harness.RunFrames(300);
                harness.OnFrame = nullptr;
            }
            harness.Finish();
        }
        std::error_code ec;
        std::filesystem::current_path(old, ec);
        std::filesystem::remove_all(dir, ec);
        return kept;
    }();
    return frames;
}

// args: output width, output height, 1 fit / 0 integer
void BM_PresentShow(benchmark::State& state) {
    static TVideo video;
    const auto w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
    const TPictureScale rule = state.range(2) ? TPictureScale::Fit : TPictureScale::Integer;
    const auto& frames = ShowFrames();
    if (!video.Up || frames.empty()) {
        state.SkipWithError(video.Up ? "the show did not reach the main scene (are the media generated?)"
                                     : SDL_GetError());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("bench_present", 0, 0, w, h, SDL_WINDOW_BORDERLESS);
    TSdlPresenter presenter;
    if (!window || !presenter.OpenWindowSurface(window)) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return;
    }
    state.SetLabel("the show's frames, window surface");
    // How much of each frame changes: the rows that differ from the frame before, on average.
    size_t changed = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto& a = frames[i];
        const auto& b = frames[(i + frames.size() - 1) % frames.size()];
        for (int32_t y = 0; y < FrameHeight; ++y)
            changed += !std::equal(a.begin() + y * FrameWidth, a.begin() + (y + 1) * FrameWidth,
                                   b.begin() + y * FrameWidth);
    }
    state.counters["changed_rows"] = static_cast<double>(changed) / static_cast<double>(frames.size());
    int32_t ow = w, oh = h;
    presenter.OutputSize(ow, oh);
    const SDL_Rect place = FitFrame(ow, oh, FrameWidth, FrameHeight, rule);
    const TPresentCpu cpu(window);
    size_t n = 0;
    for (auto _ : state) {
        presenter.Present(frames[n++ % frames.size()].data(), FrameWidth, FrameHeight, place,
                          FilterFor(rule));
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
    }
    cpu.Report(state, n);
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
BENCHMARK(BM_PresentShow)
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->ArgNames({"w", "h", "fit"})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

BENCHMARK_MAIN();
