// The presentation's pixel path: every 565 pixel widened into each 32-bit layout by the vector and
// the table conversion; whole-number and other scales, with the destination's padding untouched; the
// frame's place in outputs of many sizes; and whole presents through the window surface and through
// a texture on SDL's software renderer, read back from a window of SDL's dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/base/Surface.h"
#include "platform/sdl/PixelPath.h"
#include "platform/sdl/SdlPresenter.h"

namespace qv {
namespace {

uint32_t Expected(uint16_t p, const TPixelLayout& l) {
    uint8_t r = 0, g = 0, b = 0;
    Rgb888From565(p, r, g, b);
    return (uint32_t{r} << l.RedShift) | (uint32_t{g} << l.GreenShift) | (uint32_t{b} << l.BlueShift) |
           l.Constant;
}

std::vector<uint16_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint16_t> v(n);
    for (auto& p : v) {
        seed = seed * 1664525u + 1013904223u;
        p = static_cast<uint16_t>(seed >> 16);
    }
    return v;
}

const TPixelLayout Layouts[] = {TPixelLayout::Xrgb8888(),
                                TPixelLayout::Argb8888(),
                                {0, 8, 16, 0xFF000000u} /* ABGR */,
                                {24, 16, 8, 0xFFu} /* RGBA */};

TEST(PresentTest, EveryPixelWidensTheSameInEveryLayout) {
    std::vector<uint16_t> all(65536);
    for (uint32_t p = 0; p < 65536; ++p)
        all[p] = static_cast<uint16_t>(p);
    for (const TPixelLayout& layout : Layouts) {
        const TPixelConverter converter(layout);
        for (const int32_t count : {65536, 13, 7}) { // whole vectors and the scalar tail
            std::vector<uint32_t> out(static_cast<size_t>(count) + 1, 0xDEADBEEF);
            converter.ConvertRow(all.data() + 65536 - count, out.data(), count);
            for (int32_t i = 0; i < count; ++i)
                ASSERT_EQ(out[static_cast<size_t>(i)],
                          Expected(all[static_cast<size_t>(65536 - count + i)], layout))
                    << "layout " << layout.RedShift << " pixel " << i;
            EXPECT_EQ(out.back(), 0xDEADBEEF) << "written past the row";
        }
    }
}

TEST(PresentTest, ScalesPickTheNearestSourcePixelAndLeaveThePaddingAlone) {
    struct {
        int32_t SrcW, SrcH, DstW, DstH;
    } cases[] = {{640, 480, 640, 480}, {640, 480, 1280, 960}, {640, 480, 1920, 1440},
                 {13, 5, 52, 20},      {5, 3, 7, 4},          {640, 480, 320, 240}};
    for (const TPixelLayout& layout : {Layouts[0], Layouts[2]}) {
        const TPixelConverter converter(layout);
        for (const auto& c : cases) {
            const auto src = Noise(static_cast<size_t>(c.SrcW * c.SrcH), static_cast<uint32_t>(c.DstW));
            const int32_t pitchPixels = c.DstW + 3;
            std::vector<uint32_t> dst(static_cast<size_t>(pitchPixels * c.DstH), 0xDEADBEEF);
            converter.Scale(src.data(), c.SrcW, c.SrcH, dst.data(), pitchPixels * 4, c.DstW, c.DstH);
            for (int32_t y = 0; y < c.DstH; ++y)
                for (int32_t x = 0; x < pitchPixels; ++x) {
                    const uint32_t got = dst[static_cast<size_t>(y * pitchPixels + x)];
                    if (x >= c.DstW) {
                        ASSERT_EQ(got, 0xDEADBEEF) << "padding at " << x << "," << y;
                        continue;
                    }
                    const int32_t sx = x * c.SrcW / c.DstW, sy = y * c.SrcH / c.DstH;
                    ASSERT_EQ(got, Expected(src[static_cast<size_t>(sy * c.SrcW + sx)], layout))
                        << c.SrcW << "x" << c.SrcH << " to " << c.DstW << "x" << c.DstH << " at " << x << ","
                        << y;
                }
        }
    }
}

TEST(PresentTest, TheFrameSitsCentredAtTheLargestWholeScaleOrShrinksWithItsAspect) {
    struct {
        int32_t OutW, OutH;
        SDL_Rect Place;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},         {1920, 1080, {320, 60, 1280, 960}},
        {1280, 1024, {0, 32, 1280, 960}},     {800, 600, {80, 60, 640, 480}},
        {3840, 2160, {640, 120, 2560, 1920}}, {1919, 1439, {319, 239, 1280, 960}},
        {320, 240, {0, 0, 320, 240}},         {600, 480, {0, 15, 600, 450}},
        {640, 400, {53, 0, 533, 400}},
    };
    for (const auto& c : cases) {
        const SDL_Rect expected = c.Place;
        const SDL_Rect r = FitFrame(c.OutW, c.OutH, 640, 480);
        EXPECT_TRUE(SDL_RectEquals(&r, &expected))
            << c.OutW << "x" << c.OutH << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

// A window of SDL's dummy video driver, whose window surface is plain memory to read back.
class TDummyWindow {
  public:
    TDummyWindow(int32_t w, int32_t h) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        Up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (Up) Window = SDL_CreateWindow("present test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    }
    ~TDummyWindow() {
        if (Window) SDL_DestroyWindow(Window);
        if (Up) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Up = false;
    SDL_Window* Window = nullptr;
};

// The output's pixels as 0x00RRGGBB, read from the renderer or the window surface.
std::vector<uint32_t> ReadBack(SDL_Window* window, SDL_Renderer* renderer, int32_t w, int32_t h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w * h));
    if (renderer) {
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), w * 4);
    } else {
        SDL_Surface* s = SDL_GetWindowSurface(window);
        SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, pixels.data(),
                          w * 4);
    }
    for (auto& p : pixels)
        p &= 0xFFFFFFu;
    return pixels;
}

TEST(PresentTest, BothWaysShowTheFrameScaledWithBlackBarsFrameAfterFrame) {
    const int32_t w = 1400, h = 1000; // scale 2 at (60, 20)
    const SDL_Rect place = FitFrame(w, h, 640, 480);
    ASSERT_EQ(place.x, 60);
    ASSERT_EQ(place.y, 20);
    for (const bool texture : {false, true}) {
        TDummyWindow dummy(w, h);
        ASSERT_TRUE(dummy.Window) << SDL_GetError();
        TSdlPresenter presenter;
        ASSERT_TRUE(texture ? presenter.OpenTexture(dummy.Window, false, "software")
                            : presenter.OpenWindowSurface(dummy.Window))
            << SDL_GetError();
        int32_t ow = 0, oh = 0;
        ASSERT_TRUE(presenter.OutputSize(ow, oh));
        EXPECT_EQ(ow, w);
        EXPECT_EQ(oh, h);
        presenter.Fill(0xF0, 0xF0, 0xF0); // a blank window first: the first frame paints over it all
        for (uint32_t frameNo = 1; frameNo <= 2; ++frameNo) {
            const auto frame = Noise(640 * 480, frameNo);
            presenter.Present(frame.data(), 640, 480, place);
            SDL_Renderer* renderer = texture ? SDL_GetRenderer(dummy.Window) : nullptr;
            const auto shown = ReadBack(dummy.Window, renderer, w, h);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const bool inside =
                        x >= place.x && x < place.x + place.w && y >= place.y && y < place.y + place.h;
                    const uint32_t want =
                        inside ? Expected(
                                     frame[static_cast<size_t>((y - place.y) / 2 * 640 + (x - place.x) / 2)],
                                     TPixelLayout::Xrgb8888())
                               : 0u;
                    ASSERT_EQ(shown[static_cast<size_t>(y * w + x)], want)
                        << presenter.WayName() << " frame " << frameNo << " at " << x << "," << y;
                }
        }
    }
}

} // namespace
} // namespace qv
