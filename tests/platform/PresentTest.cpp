// The presentation's pixel path: every 565 pixel widened into each 32-bit layout by the vector and
// the table conversion; whole-number and other scales, with the destination's padding untouched; the
// frame's place in outputs of many sizes; and whole presents through the window surface and through
// a texture on SDL's software renderer, read back from a window of SDL's dummy video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/base/Surface.h"
#include "platform/sdl/PixelPath.h"
#include "platform/sdl/SdlPresenter.h"

namespace qv {
namespace {

// Computes the wanted 32-bit pixel one channel at a time, without the converter: the 565 pixel is
// widened to bytes, each byte is shifted to its place, and Constant fills the bits no colour uses.
// With shifts 0, 8, 16, red lands in the lowest byte.
uint32_t Expected(uint16_t p, const TPixelLayout& l) {
    uint8_t r = 0, g = 0, b = 0;
    Rgb888From565(p, r, g, b);
    return (uint32_t{r} << l.RedShift) | (uint32_t{g} << l.GreenShift) | (uint32_t{b} << l.BlueShift) |
           l.Constant;
}

// A linear congruential generator that relies on 32-bit unsigned wraparound. The same seed gives
// the same picture on every run, so a failing position can be reproduced.
std::vector<uint16_t> Noise(size_t n, uint32_t seed) {
    std::vector<uint16_t> v(n);
    for (auto& p : v) {
        seed = seed * 1664525u + 1013904223u;
        // Takes the high half of the state, since the low bits of such a generator repeat after
        // short periods.
        p = static_cast<uint16_t>(seed >> 16);
    }
    return v;
}

// The order of these entries matters: the nearest-pixel scale test picks entries 0 and 2 by index,
// which differ in where red and blue go.
const TPixelLayout Layouts[] = {TPixelLayout::Xrgb8888(),
                                TPixelLayout::Argb8888(),
                                {0, 8, 16, 0xFF000000u} /* ABGR */,
                                {24, 16, 8, 0xFFu} /* RGBA */};

TEST(PresentTest, EveryPixelWidensTheSameInEveryLayout) {
    // All 65536 values a 565 pixel can take, each stored at its own index, so the expected source
    // value is known from the position.
    std::vector<uint16_t> all(65536);
    for (uint32_t p = 0; p < 65536; ++p)
        all[p] = static_cast<uint16_t>(p);
    for (const TPixelLayout& layout : Layouts) {
        const TPixelConverter converter(layout);
        for (const int32_t count : {65536, 13, 7}) { // whole vectors and the scalar tail
            // One extra element beyond the row holds a marker, which shows whether a conversion in
            // wide steps wrote past the count it was given.
            std::vector<uint32_t> out(static_cast<size_t>(count) + 1, 0xDEADBEEF);
            // The row ends exactly where the source ends, whatever the count. For 13 it starts at
            // pixel 65523, so the short rows also begin at an address that is not a multiple of a
            // vector's size from the buffer's start.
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
        // The sizes cover scales 1, 2, 3 and 4, a stretch by no whole number (5x3 to 7x4) and a
        // halving.
        int32_t SrcW, SrcH, DstW, DstH;
    } cases[] = {{640, 480, 640, 480}, {640, 480, 1280, 960}, {640, 480, 1920, 1440},
                 {13, 5, 52, 20},      {5, 3, 7, 4},          {640, 480, 320, 240}};
    for (const TPixelLayout& layout : {Layouts[0], Layouts[2]}) {
        const TPixelConverter converter(layout);
        for (const auto& c : cases) {
            const auto src = Noise(static_cast<size_t>(c.SrcW * c.SrcH), static_cast<uint32_t>(c.DstW));
            // Three pixels more per row than the picture needs. Scale takes its pitch in bytes,
            // hence the factor 4 in the call, while the checks below index in pixels.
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
                    // Integer division rounds down, which sets the source pixel. Going from 5 to 7
                    // columns, x = 0 to 6 reads source columns 0, 0, 1, 2, 2, 3, 4.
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
        // Without a rule argument FitFrame takes whole scales. For 1920x1080, 640 fits three times
        // across but 480 only twice down, so the scale is 2 and the bars are 320 and 60. Odd
        // remainders round down: 1919 - 1280 = 639 gives 319. An output smaller than the frame
        // shrinks it, as 640x400 gives width 533.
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

TEST(PresentTest, FitPlacesTheFrameAsLargeAsItFitsWithItsAspect) {
    struct {
        // Here the scale need not be whole: at 2560x1600 the height decides, 1600 * 640 / 480
        // rounds down to a width of 2133, and the remaining 427 columns put the picture at x =
        // 213.
        int32_t OutW, OutH;
        SDL_Rect Place;
    } cases[] = {
        {640, 480, {0, 0, 640, 480}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {1280, 720, {160, 0, 960, 720}},
        {1280, 1024, {0, 32, 1280, 960}},
        {800, 600, {0, 0, 800, 600}},
        {1366, 768, {171, 0, 1024, 768}},
        {2560, 1600, {213, 0, 2133, 1600}},
        {600, 480, {0, 15, 600, 450}},
        {0, 480, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const SDL_Rect expected = c.Place;
        const SDL_Rect r = FitFrame(c.OutW, c.OutH, 640, 480, TPictureScale::Fit);
        // For an output without width only an empty width is required; the position and height of
        // the returned rectangle are left open.
        EXPECT_TRUE(SDL_RectEquals(&r, &expected) || (expected.w == 0 && r.w == 0))
            << c.OutW << "x" << c.OutH << ": " << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
}

// Sharp bilinear by floating point: the source grown by the whole number that first reaches the
// size, sampled at the destination's pixel centres.
TStretchTap ReferenceTap(int32_t src, int32_t dst, int32_t x) {
    // Division rounded up: 640 to 1440 gives k = 3, a grown width of 1920. So for a destination of
    // at least one pixel the grown picture is no smaller than the destination.
    const int32_t k = std::max(1, (dst + src - 1) / src);
    const double grown = double(k) * src;
    // Maps the centre of pixel x into the grown picture, measured from the centre of its first
    // pixel. As grown is at least dst, the result starts at 0 or above, so the left side needs no
    // clamp. When grown equals dst it is x itself.
    const double at = (x + 0.5) * grown / dst - 0.5;
    const double left = std::floor(at);
    // Dividing by k turns grown positions back into source pixels. The clamp is needed at the
    // right edge: when grown equals dst, the last pixel's right neighbour would otherwise lie one
    // past the source.
    const int32_t first = int32_t(left) / k, second = int32_t(std::min(left + 1, grown - 1)) / k;
    // Both neighbours are copies of one source pixel, so there is nothing to blend. For 640 to
    // 1440, x = 1 falls at 1.5, between grown pixels 1 and 2, both copies of source pixel 0.
    if (first == second) return {first, 0};
    const double weight = (at - left) * 256.0;
    // Weights are in 256ths of the second pixel. For 640 to 1440, x = 2 falls at 2.833, between
    // source pixels 0 and 1, giving weight 213. One that would round to 256 becomes the second
    // pixel alone, which keeps the weight below 256.
    return weight >= 255.5 ? TStretchTap{second, 0} : TStretchTap{first, uint32_t(std::lround(weight))};
}

TEST(PresentTest, SharpBilinearBlendsOnlyAtThePixelsEdgesAsTheGrownPictureDoes) {
    struct {
        int32_t Src, Dst;
        // At whole multiples such as 640 to 1280 this is 0, since each destination centre then
        // falls exactly on a grown pixel. Otherwise it allows one mixed pixel per source pixel.
        int32_t MaxBlended; // destination pixels that mix two source pixels, at most
    } cases[] = {{640, 1440, 640}, {480, 1080, 480}, {640, 960, 640}, {480, 720, 480}, {640, 1280, 0},
                 {480, 768, 480},  {640, 2560, 0},   {5, 7, 5},       {640, 600, 640}, {1, 3, 0}};
    for (const auto& c : cases) {
        const auto taps = SharpBilinearTaps(c.Src, c.Dst);
        ASSERT_EQ(taps.size(), size_t(c.Dst));
        int32_t blended = 0;
        for (int32_t x = 0; x < c.Dst; ++x) {
            const TStretchTap got = taps[size_t(x)], want = ReferenceTap(c.Src, c.Dst, x);
            ASSERT_EQ(got.Source, want.Source) << c.Src << " to " << c.Dst << " at " << x;
            // The weight may differ by one step of 256, room for rounding between the reference's
            // floating point and the tested taps. The source index gets no such room.
            ASSERT_LE(std::abs(int(got.Weight) - int(want.Weight)), 1)
                << c.Src << " to " << c.Dst << " at " << x;
            ASSERT_LT(got.Weight, 256u);
            // A tap with a weight also reads the pixel after Source, so that one must exist too.
            // Users of the taps depend on this: they read Source + 1 without a bounds check
            // whenever the weight is not zero.
            ASSERT_LT(got.Source + (got.Weight ? 1 : 0), c.Src);
            if (x > 0) {
                // Sources must not step backwards, or the picture would fold over itself.
                ASSERT_GE(got.Source, taps[size_t(x - 1)].Source);
            }
            blended += got.Weight != 0;
        }
        EXPECT_LE(blended, c.MaxBlended) << c.Src << " to " << c.Dst;
        EXPECT_EQ(taps.front().Source, 0);
        // The last tap must reach the last source pixel, either directly or as the second pixel of
        // its blend, so the picture's far edge is not cut off.
        EXPECT_EQ(taps.back().Source + (taps.back().Weight ? 1 : 0), c.Src - 1);
    }
}

TEST(PresentTest, SharpScalingKeepsEveryPixelBetweenItsNeighboursAndMostOfThemPure) {
    struct {
        // Scales of 2.25, 1.5, 1.6 and 2, then a shrink to 600x450.
        int32_t DstW, DstH;
    } cases[] = {{1440, 1080}, {960, 720}, {1024, 768}, {1280, 960}, {600, 450}};
    const TPixelLayout layout = TPixelLayout::Argb8888();
    const TPixelConverter converter(layout);
    const auto src = Noise(640 * 480, 7);
    for (const auto& c : cases) {
        const int32_t pitchPixels = c.DstW + 5;
        std::vector<uint32_t> dst(size_t(pitchPixels * c.DstH), 0xDEADBEEF);
        converter.Scale(src.data(), 640, 480, dst.data(), pitchPixels * 4, c.DstW, c.DstH,
                        TScaleFilter::SharpBilinear);
        // The same taps that describe the scaling tell which source pixels may take part in each
        // destination pixel, so the bounds below are as tight as one pixel's own neighbours.
        const auto cols = SharpBilinearTaps(640, c.DstW), rows = SharpBilinearTaps(480, c.DstH);
        int64_t pure = 0;
        for (int32_t y = 0; y < c.DstH; ++y)
            for (int32_t x = 0; x < pitchPixels; ++x) {
                const uint32_t got = dst[size_t(y * pitchPixels + x)];
                if (x >= c.DstW) {
                    ASSERT_EQ(got, 0xDEADBEEF) << "padding at " << x << "," << y;
                    continue;
                }
                const TStretchTap cx = cols[size_t(x)], cy = rows[size_t(y)];
                // With weight zero the second index equals the first. This keeps an unrelated
                // neighbour from widening the permitted range, and keeps the last row and column
                // inside the source.
                const int32_t x1 = cx.Source + (cx.Weight ? 1 : 0), y1 = cy.Source + (cy.Weight ? 1 : 0);
                // Blending two opaque pixels has to give full alpha again; a rounding loss in the
                // blend would show here as 0xFE.
                ASSERT_EQ(got >> 24, 0xFFu) << "alpha at " << x << "," << y;
                // The three colour channels are checked apart, because a carry from one channel
                // into the next would spoil the neighbour's value while the whole pixel might
                // still look plausible.
                for (const uint32_t shift : {0u, 8u, 16u}) {
                    uint32_t lo = 255, hi = 0;
                    for (const int32_t sy : {cy.Source, y1})
                        for (const int32_t sx : {cx.Source, x1}) {
                            const uint32_t v = (Expected(src[size_t(sy * 640 + sx)], layout) >> shift) & 0xFF;
                            lo = std::min(lo, v);
                            hi = std::max(hi, v);
                        }
                    const uint32_t v = (got >> shift) & 0xFF;
                    ASSERT_TRUE(v >= lo && v <= hi) << c.DstW << "x" << c.DstH << " at " << x << "," << y;
                }
                // Only where neither direction blends must the pixel be an exact copy of one
                // source pixel.
                if (cx.Weight == 0 && cy.Weight == 0) {
                    ASSERT_EQ(got, Expected(src[size_t(cy.Source * 640 + cx.Source)], layout));
                    ++pure;
                }
            }
        // Whole multiples are all pure; between them, a blended column and row at most per source pixel.
        const int64_t all = int64_t(c.DstW) * c.DstH;
        if (c.DstW % 640 == 0) {
            EXPECT_EQ(pure, all);
        } else if (c.DstW > 640) {
            // At 1440x1080 at most 640 columns and 480 rows may blend, which leaves at least 800 *
            // 600 = 480000 pure pixels. The shrink to 600x450 has no such minimum, so it is not
            // counted here.
            EXPECT_GE(pure, int64_t(c.DstW - 640) * (c.DstH - 480)) << c.DstW << "x" << c.DstH;
        }
    }
}

// Every pixel of a sharp stretch is the blend of its column taps in each of its two source rows,
// then of those two by its row tap, exactly (the many-pixels steps against the one-pixel rule), in
// every layout and at widths that leave a ragged end of a step.
TEST(PresentTest, SharpScalingGivesExactlyTheBlendsOfItsTaps) {
    struct {
        // Widths 1443, 17 and 650 leave 3, 1 and 2 pixels over after groups of eight, while 1440
        // leaves none.
        int32_t SrcW, SrcH, DstW, DstH;
    } cases[] = {{640, 480, 1440, 1080}, {640, 480, 1443, 1001}, {7, 5, 17, 9}, {640, 480, 650, 481}};
    for (const TPixelLayout& layout : Layouts) {
        const TPixelConverter converter(layout);
        for (const auto& c : cases) {
            const auto src = Noise(size_t(c.SrcW * c.SrcH), 11);
            std::vector<uint32_t> dst(size_t(c.DstW * c.DstH));
            converter.Scale(src.data(), c.SrcW, c.SrcH, dst.data(), c.DstW * 4, c.DstW, c.DstH,
                            TScaleFilter::SharpBilinear);
            const auto cols = SharpBilinearTaps(c.SrcW, c.DstW), rows = SharpBilinearTaps(c.SrcH, c.DstH);
            // The horizontal half of the rule for one pixel of source row sy. Source pixels are
            // converted to the layout first and blended afterwards, so the blend works on the
            // widened channels.
            const auto stretched = [&](int32_t sy, int32_t x) {
                const TStretchTap t = cols[size_t(x)];
                const uint32_t a = converter.Convert(src[size_t(sy * c.SrcW + t.Source)]);
                return t.Weight ? BlendPixels(a, converter.Convert(src[size_t(sy * c.SrcW + t.Source + 1)]),
                                              t.Weight)
                                : a;
            };
            for (int32_t y = 0; y < c.DstH; ++y) {
                const TStretchTap t = rows[size_t(y)];
                for (int32_t x = 0; x < c.DstW; ++x) {
                    // Columns are blended before rows. The order matters for an exact comparison,
                    // because each blend rounds to whole channel values. The row below is read
                    // only when the row tap has a weight, otherwise the last row would read past
                    // the source.
                    const uint32_t upper = stretched(t.Source, x);
                    const uint32_t want =
                        t.Weight ? BlendPixels(upper, stretched(t.Source + 1, x), t.Weight) : upper;
                    ASSERT_EQ(dst[size_t(y * c.DstW + x)], want)
                        << c.SrcW << "x" << c.SrcH << " to " << c.DstW << "x" << c.DstH << " at " << x << ","
                        << y << " in layout " << layout.RedShift << "/" << layout.GreenShift;
                }
            }
        }
    }
}

// A window of SDL's dummy video driver, whose window surface is plain memory to read back.
class TDummyWindow {
  public:
    TDummyWindow(int32_t w, int32_t h) {
        // The hint has to be set before the video subsystem starts, as SDL chooses its driver
        // then.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        // Up remembers whether the start succeeded, so the destructor ends the subsystem only when
        // this object started it. On failure Window stays null, which the tests check before going
        // on.
        Up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (Up) Window = SDL_CreateWindow("present test", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    }
    ~TDummyWindow() {
        // The window goes before the subsystem that owns its driver.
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
        // The surface belongs to the window and must not be freed here. Its format and pitch are
        // the driver's choice, so the conversion takes both from the surface instead of assuming
        // them.
        SDL_Surface* s = SDL_GetWindowSurface(window);
        SDL_ConvertPixels(w, h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGB888, pixels.data(),
                          w * 4);
    }
    // The top byte of this format carries no colour and may hold anything, so it is cleared before
    // comparing.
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
        // A new window for each way, since SDL does not allow a window's surface and a renderer on
        // the same window. It is declared before the presenter, so the presenter is destroyed
        // while the window still exists.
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
        // The second frame is different noise on the same presenter, so leftovers of the first
        // frame or a bar painted over would show.
        for (uint32_t frameNo = 1; frameNo <= 2; ++frameNo) {
            const auto frame = Noise(640 * 480, frameNo);
            presenter.Present(frame.data(), 640, 480, place);
            // Finds the renderer that the presenter attached to the window; null makes ReadBack
            // take the window surface instead.
            SDL_Renderer* renderer = texture ? SDL_GetRenderer(dummy.Window) : nullptr;
            const auto shown = ReadBack(dummy.Window, renderer, w, h);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const bool inside =
                        x >= place.x && x < place.x + place.w && y >= place.y && y < place.y + place.h;
                    // Undoes the offset and the scale of 2: the window's pixel (63, 25) comes from
                    // column 1 of row 2, index 1281. Everything outside the picture must be black,
                    // no longer the grey of the fill.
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

// Into the window surface, a frame after the first sends only the rows made of its changed rows;
// whatever changed (one row at either edge, one pixel, nothing, everything), the window shows the
// frame as a first present shows it, by both filters.
TEST(PresentTest, TheWindowSurfaceShowsEveryFrameWholeThoughOnlyChangedRowsAreDrawn) {
    struct {
        int32_t W, H;
        TPictureScale Rule;
    } outputs[] = {{1400, 1000, TPictureScale::Integer}, {1280, 720, TPictureScale::Fit}};
    for (const auto& o : outputs) {
        const SDL_Rect place = FitFrame(o.W, o.H, 640, 480, o.Rule);
        TDummyWindow dummy(o.W, o.H);
        ASSERT_TRUE(dummy.Window) << SDL_GetError();
        TSdlPresenter presenter;
        ASSERT_TRUE(presenter.OpenWindowSurface(dummy.Window)) << SDL_GetError();
        auto frame = Noise(640 * 480, 3);
        // The steps build on each other: each lambda changes the one shared frame, and the
        // presenter compares with what the earlier steps showed. XOR with a nonzero value is sure
        // to change the pixel, whatever the noise put there.
        const struct {
            const char* Name;
            std::function<void()> Change;
        } steps[] = {
            {"the first frame", [] {}},
            {"the top row", [&] { frame[5] ^= 0x0841; }},
            {"the bottom row", [&] { frame[479 * 640 + 639] ^= 0xFFFF; }},
            {"one pixel", [&] { frame[240 * 640 + 320] ^= 0x1234; }},
            {"two rows apart",
             [&] {
                 // Changes in rows 100 and 300 with unchanged rows between them.
                 frame[100 * 640] ^= 1;
                 frame[300 * 640 + 7] ^= 1;
             }},
            {"nothing", [] {}},
            {"everything", [&] { frame = Noise(640 * 480, 4); }},
        };
        const TPixelConverter converter(TPixelLayout::Xrgb8888());
        std::vector<uint32_t> want(size_t(place.w * place.h));
        for (const auto& step : steps) {
            step.Change();
            presenter.Present(frame.data(), 640, 480, place, FilterFor(o.Rule));
            // The reference is scaled whole at every step. This matters most with blending: at 720
            // rows, source row 240 makes row 360 alone and row 361 together with source row 241,
            // so both must be redrawn when row 240 changes.
            converter.Scale(frame.data(), 640, 480, want.data(), place.w * 4, place.w, place.h,
                            FilterFor(o.Rule));
            const auto shown = ReadBack(dummy.Window, nullptr, o.W, o.H);
            for (int32_t y = 0; y < o.H; ++y)
                for (int32_t x = 0; x < o.W; ++x) {
                    const bool inside =
                        x >= place.x && x < place.x + place.w && y >= place.y && y < place.y + place.h;
                    ASSERT_EQ(shown[size_t(y * o.W + x)],
                              inside ? want[size_t((y - place.y) * place.w + x - place.x)] : 0u)
                        << o.W << "x" << o.H << " after " << step.Name << " at " << x << "," << y;
                }
        }
    }
}

// The rows drawn go to the window system as few rectangles: nearby rows joined, many far-apart ones
// as one.
TEST(PresentTest, DrawnRowsAreSentAsFewRectangles) {
    // The offset is not zero because the rows count from the picture's top while the rectangles
    // are in window coordinates: row 3 starts at y = 23.
    const SDL_Rect picture{10, 20, 300, 400};
    std::vector<int32_t> close, twenty, forty;
    std::vector<SDL_Rect> twentyRects;
    for (int32_t y = 0; y < 200; y += 5)
        close.push_back(y); // 40 rows, 4 apart: one run
    // Twenty separate rows are still few enough to stay separate; the forty below, spaced the
    // same, must become one rectangle from row 0 to row 390, 391 high.
    for (int32_t i = 0; i < 20; ++i) {
        twenty.push_back(i * 10); // 9 rows apart: each its own
        twentyRects.push_back({10, 20 + i * 10, 300, 1});
    }
    for (int32_t i = 0; i < 40; ++i)
        forty.push_back(i * 10);
    const struct {
        const char* Name;
        std::vector<int32_t> Rows;
        std::vector<SDL_Rect> Want;
    } cases[] = {
        {"none", {}, {}},
        {"a run", {3, 4, 5}, {{10, 23, 300, 3}}},
        {"eight rows apart", {0, 9}, {{10, 20, 300, 10}}},
        {"nine rows apart", {0, 10}, {{10, 20, 300, 1}, {10, 30, 300, 1}}},
        {"many close", close, {{10, 20, 300, 196}}},
        {"twenty apart", twenty, twentyRects},
        {"forty apart", forty, {{10, 20, 300, 391}}},
    };
    for (const auto& c : cases) {
        const auto got = RowRects(c.Rows, picture);
        // Stops on a wrong count, since the loop below indexes both lists by the same number.
        ASSERT_EQ(got.size(), c.Want.size()) << c.Name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(SDL_RectEquals(&got[i], &c.Want[i]))
                << c.Name << " " << i << ": " << got[i].x << "," << got[i].y << " " << got[i].w << "x"
                << got[i].h;
    }
}

TEST(PresentTest, BothWaysShowTheSameSharpFitPicture) {
    const int32_t w = 1280, h = 720;
    const SDL_Rect place = FitFrame(w, h, 640, 480, TPictureScale::Fit);
    // A width of 960 is scale 1.5, so the sharp filter really has to blend here.
    ASSERT_EQ(place.w, 960);
    const auto frame = Noise(640 * 480, 11);
    std::vector<uint32_t> shown[2];
    for (const bool texture : {false, true}) {
        TDummyWindow dummy(w, h);
        ASSERT_TRUE(dummy.Window) << SDL_GetError();
        TSdlPresenter presenter;
        ASSERT_TRUE(texture ? presenter.OpenTexture(dummy.Window, false, "software")
                            : presenter.OpenWindowSurface(dummy.Window))
            << SDL_GetError();
        presenter.Present(frame.data(), 640, 480, place, FilterFor(TPictureScale::Fit));
        // The flag is the index: 0 holds the window surface's picture, 1 the texture's.
        shown[texture] = ReadBack(dummy.Window, texture ? SDL_GetRenderer(dummy.Window) : nullptr, w, h);
    }
    std::vector<uint32_t> want(size_t(place.w * place.h));
    TPixelConverter(TPixelLayout::Xrgb8888())
        .Scale(frame.data(), 640, 480, want.data(), place.w * 4, place.w, place.h,
               TScaleFilter::SharpBilinear);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Only x is tested, as the picture fills the full height and the bars stand at the
            // left and right alone.
            const bool inside = x >= place.x && x < place.x + place.w;
            const uint32_t expected = inside ? want[size_t(y * place.w + x - place.x)] : 0u;
            // Both ways are compared with one directly scaled picture, so they also equal each
            // other, and a failure names the way that differs.
            ASSERT_EQ(shown[0][size_t(y * w + x)], expected) << "window surface at " << x << "," << y;
            ASSERT_EQ(shown[1][size_t(y * w + x)], expected) << "texture at " << x << "," << y;
        }
}

} // namespace
} // namespace qv
