// CPU cost of composing one frame of the main scene (background, logo, five balls, a full row of
// big-font letters, both strips, the status lines) with the program's own drawing, against a plain
// copy of one 640 by 480 16-bit frame and against the same frame composed with SDL_BlitSurface and
// colour keys, all measured in the same run on the program's own state after a headless run.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <unistd.h>
#include <utility>

#include "app/MainForm.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSprite.h"
#include "tools/harness/Harness.h"

namespace qv {
namespace {

// The show run headless until the main scene has a full row of letters, in a scratch directory
// (the program writes its font and module files into its working directory).
class TMainSceneState {
  public:
    TMainSceneState() {
        FOld = std::filesystem::current_path();
        FDir = std::filesystem::temp_directory_path() / ("qv-bench-frame-" + std::to_string(::getpid()));
        std::filesystem::create_directories(FDir);
        std::filesystem::current_path(FDir);
        Harness = std::make_unique<TShowHarness>(1);
        Harness->Start();
        uint64_t since = 0;
        Ready = Harness->Showing() && Harness->RunUntil(
                                          [&](const TFrameRecord& r) {
                                              if (r.ScrollersActive && since == 0) since = r.Frame;
                                              return since != 0 && r.Frame > since + 240;
                                          },
                                          20000);
    }
    ~TMainSceneState() {
        Harness->Finish();
        Harness.reset();
        std::error_code ec;
        std::filesystem::current_path(FOld, ec);
        std::filesystem::remove_all(FDir, ec);
    }
    std::unique_ptr<TShowHarness> Harness;
    bool Ready = false;

  private:
    std::filesystem::path FOld, FDir;
};

TMainSceneState& State() {
    static TMainSceneState state;
    return state;
}

// The main scene's drawing, as the frame handler does it (without the move pass and the present).
void ComposeMainFrame(TMainForm& form) {
    DrawBackdrop();
    form.DXSpriteEngine->Draw();
    form.ScrollURLStrip();
    form.ScrollGreetingsStrip();
    form.DrawStatusText();
}

SDL_Surface* WrapSurface(const TSurface16& s, bool colourKey) {
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint16_t*>(s.Data()), s.Width(), s.Height(), 16, s.Width() * 2, SDL_PIXELFORMAT_RGB565);
    if (sdl && colourKey) SDL_SetColorKey(sdl, SDL_TRUE, 0);
    return sdl;
}

// The same frame with SDL's blitter: every image and both strip windows blitted with colour key 0
// (for white-on-black strips the key gives what the OR copy gives), the status lines rendered once
// into a keyed surface.
class TSdlFrame {
  public:
    TSdlFrame(TMainForm& form, bool rle) : FForm(form), FStatus(640, 33) {
        for (auto& item : form.DXImageList->Items.List) {
            SDL_Surface* s = WrapSurface(item->DrawingSurface(), item->Transparent);
            if (rle) SDL_SetSurfaceRLE(s, 1);
            FSlots[item.get()] = s;
        }
        FURL = WrapSurface(URLStrip->Bitmap(), true);
        FGreetings = WrapSurface(GreetingsStrip->Bitmap(), true);
        TCanvas canvas(&FStatus);
        canvas.Font.Name = "Topaz";
        canvas.Font.Size = 10;
        canvas.Font.Color = 16711680;
        canvas.Brush.Style = TBrushStyle::Clear;
        canvas.TextOut(0, 0, "Exit with Escape or Spacebar.");
        canvas.TextOut(0, 11, "Change Music with Keys from 0 to 9. Toggle SFX on/off with S.");
        canvas.TextOut(0, 22,
                       std::string("SFX: ") + (SfxEnabled ? "on" : "off") +
                           ", MUSIC: " + ModList[CurrentMod].Title);
        FStatusSdl = WrapSurface(FStatus, true);
        if (rle) {
            for (SDL_Surface* s : {FURL, FGreetings, FStatusSdl})
                SDL_SetSurfaceRLE(s, 1);
        }
        FTarget = WrapSurface(form.DXDraw->Surface(), false);
    }
    ~TSdlFrame() {
        for (auto& [item, s] : FSlots)
            SDL_FreeSurface(s);
        for (SDL_Surface* s : {FURL, FGreetings, FStatusSdl, FTarget})
            SDL_FreeSurface(s);
    }
    void Compose() {
        Blit(FSlots[&FForm.DXImageList->Items[2]], nullptr, 0, 0);
        Blit(FSlots[&FForm.DXImageList->Items[1]], nullptr, LogoX, 270);
        const TSpriteEngine& engine = *FForm.DXSpriteEngine->Engine;
        for (TSprite* s : engine.DrawList()) {
            auto* image = dynamic_cast<TImageSprite*>(s);
            if (!image || !image->Visible || !image->Image) continue;
            const int32_t cell = image->CurrentCell();
            if (cell < 0 || cell >= image->Image->PatternCount()) continue;
            const TRect src = image->Image->PatternRect(cell);
            const TRect b = image->GetBoundsRect();
            SDL_Rect r{src.Left, src.Top, src.Width(), src.Height()};
            Blit(FSlots[image->Image], &r, b.Left, b.Top);
        }
        SDL_Rect url{URLOffset, 0, 640, URLHeight};
        Blit(FURL, &url, 0, URLTop);
        SDL_Rect greetings{GreetingsOffset, 0, 640, GreetingsHeight};
        Blit(FGreetings, &greetings, 0, GreetingsTop);
        Blit(FStatusSdl, nullptr, 0, 0);
    }

  private:
    void Blit(SDL_Surface* s, SDL_Rect* src, int32_t x, int32_t y) {
        SDL_Rect dst{x, y, 0, 0};
        SDL_BlitSurface(s, src, FTarget, &dst);
    }
    TMainForm& FForm;
    std::map<const TPictureCollectionItem*, SDL_Surface*> FSlots;
    SDL_Surface *FURL = nullptr, *FGreetings = nullptr, *FStatusSdl = nullptr, *FTarget = nullptr;
    TSurface16 FStatus;
};

bool CheckReady(benchmark::State& state) {
    if (State().Ready) return true;
    state.SkipWithError("the show did not reach the main scene (are the media generated?)");
    return false;
}

void VisibleCounters(benchmark::State& state) {
    int balls = 0, letters = 0;
    for (TSprite* s : State().Harness->Form().DXSpriteEngine->Engine->DrawList()) {
        const TRect b = s->GetBoundsRect();
        if (b.Right <= 0 || b.Left >= 640 || b.Bottom <= 0 || b.Top >= 480) continue;
        (s->Z() == 3 ? letters : balls)++;
    }
    state.counters["balls"] = balls;
    state.counters["letters"] = letters;
}

void BM_ComposeMainFrame(benchmark::State& state) {
    if (!CheckReady(state)) return;
    TMainForm& form = State().Harness->Form();
    for (auto _ : state) {
        ComposeMainFrame(form);
        // Read only, as the present reads it: handing out the whole surface for writing would make
        // the next frame copy the whole backdrop again.
        benchmark::DoNotOptimize(std::as_const(form.DXDraw->Surface()).Data());
        benchmark::ClobberMemory();
    }
    VisibleCounters(state);
}

// The parts of the composition one by one: 0 background, 1 logo, 2 sprites, 3 strips, 4 status lines,
// 5 the background and the logo as the frame handler draws them (kept), copied whole (the surface
// handed out whole for writing after each step, so that none of it is left as the kept picture).
void BM_ComposePart(benchmark::State& state) {
    if (!CheckReady(state)) return;
    TMainForm& form = State().Harness->Form();
    TSurface16& surface = form.DXDraw->Surface();
    const int64_t part = state.range(0);
    static const char* const names[] = {"background", "logo",         "sprites",
                                        "strips",     "status lines", "kept backdrop, whole"};
    state.SetLabel(names[part]);
    for (auto _ : state) {
        switch (part) {
        case 0:
            form.DXImageList->Items[2].Draw(surface, 0, 0, 0);
            break;
        case 1:
            form.DXImageList->Items[1].Draw(surface, LogoX, 270, 0);
            break;
        case 2:
            form.DXSpriteEngine->Draw();
            break;
        case 3:
            form.ScrollURLStrip();
            form.ScrollGreetingsStrip();
            break;
        case 4:
            form.DrawStatusText();
            break;
        case 5:
            DrawBackdrop();
            break;
        }
        benchmark::DoNotOptimize(surface.Data());
        benchmark::ClobberMemory();
    }
}

void BM_PlainFrameCopy(benchmark::State& state) {
    TSurface16 from(640, 480), to(640, 480);
    from.Fill(0x1234);
    for (auto _ : state) {
        std::memcpy(to.Data(), from.Data(), 640 * 480 * sizeof(uint16_t));
        benchmark::DoNotOptimize(to.Data());
        benchmark::ClobberMemory();
    }
}

void SdlFrame(benchmark::State& state, bool rle) {
    if (!CheckReady(state)) return;
    TMainForm& form = State().Harness->Form();
    TSdlFrame sdl(form, rle);
    // Both compositions must give the same picture; the comparison is made once.
    ComposeMainFrame(form);
    const TSurface16 ours = form.DXDraw->Surface();
    form.DXDraw->Surface().Fill(0);
    sdl.Compose();
    size_t differ = 0;
    for (size_t i = 0; i < 640 * 480; ++i)
        differ += ours.Data()[i] != std::as_const(form.DXDraw->Surface()).Data()[i];
    state.counters["pixels_differing"] = static_cast<double>(differ);
    for (auto _ : state) {
        sdl.Compose();
        // SDL writes the surface behind its back: it is handed out whole.
        benchmark::DoNotOptimize(form.DXDraw->Surface().Data());
        benchmark::ClobberMemory();
    }
    VisibleCounters(state);
}

void BM_SdlBlitFrame(benchmark::State& state) {
    SdlFrame(state, false);
}
void BM_SdlBlitFrameRle(benchmark::State& state) {
    SdlFrame(state, true);
}

BENCHMARK(BM_PlainFrameCopy);
BENCHMARK(BM_ComposeMainFrame);
BENCHMARK(BM_SdlBlitFrame);
BENCHMARK(BM_SdlBlitFrameRle);
BENCHMARK(BM_ComposePart)->DenseRange(0, 5);

} // namespace
} // namespace qv

BENCHMARK_MAIN();
