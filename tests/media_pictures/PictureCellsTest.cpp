// What the sprites rely on inside the cells: the ball's box and spin, the shrinking sizes, the
// big font's order, extents and colours.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/media_pictures/MediaFiles.h"

namespace qv::test {
namespace {

constexpr int32_t BallCell = 114;

TEST(BallCells, EveryPhaseFillsColumns0To112AndRows0To113) {
    const TBitmap8 bmp = LoadPicture("BALLANIM.bmp");
    for (int32_t cell = 0; cell < 7; ++cell) {
        const TInkBox box = InkBox(bmp, cell * BallCell, 0, BallCell, BallCell);
        EXPECT_EQ(box.Left, 0) << "cell " << cell;
        EXPECT_EQ(box.Right, 112) << "cell " << cell;
        EXPECT_EQ(box.Top, 0) << "cell " << cell;
        EXPECT_EQ(box.Bottom, 113) << "cell " << cell;
    }
}

// Red pixels of a cell's middle part, where the checker moves almost straight across.
std::vector<std::vector<int>> RedWindow(const TBitmap8& bmp, int32_t cell) {
    std::vector<std::vector<int>> red;
    for (int32_t y = 37; y < 78; ++y) {
        red.emplace_back();
        for (int32_t x = 0; x < BallCell; ++x) {
            const TColor c = bmp.ColorAt(cell * BallCell + x, y);
            const int r = c & 0xFF, g = (c >> 8) & 0xFF;
            red.back().push_back(r > 60 && r > 2 * g);
        }
    }
    return red;
}

// The sideways shift (pixels, positive to the right) that best carries one window onto the next.
int BestShift(const std::vector<std::vector<int>>& from, const std::vector<std::vector<int>>& to) {
    int best = 0, bestMismatch = 1 << 30;
    for (int shift = -20; shift <= 20; ++shift) {
        int mismatch = 0;
        for (size_t y = 0; y < from.size(); ++y)
            for (int32_t x = 32; x < 82; ++x)
                mismatch += from[y][x - shift] != to[y][x];
        if (mismatch < bestMismatch) bestMismatch = mismatch, best = shift;
    }
    return best;
}

// Shown in turn, the cells turn the ball to the right by the same small step, and the step from
// the last cell back to the first is no different: the spin has no seam.
TEST(BallCells, SpinToTheRightInEqualStepsWithoutASeam) {
    const TBitmap8 bmp = LoadPicture("BALLANIM.bmp");
    std::vector<int> shifts;
    for (int32_t cell = 0; cell < 7; ++cell)
        shifts.push_back(BestShift(RedWindow(bmp, cell), RedWindow(bmp, (cell + 1) % 7)));
    for (int32_t cell = 0; cell < 7; ++cell) {
        EXPECT_GE(shifts[cell], 4) << "cell " << cell << " to the next";
        EXPECT_LE(shifts[cell], 9) << "cell " << cell << " to the next";
        EXPECT_LE(std::abs(shifts[cell] - shifts[0]), 1) << "cell " << cell << " to the next";
    }
}

TEST(BallShrinkCells, SizesRestOnTheFloorAndCentreOnColumn56) {
    const TBitmap8 bmp = LoadPicture("BALLSHRINK.bmp");
    const int32_t sizes[7][2] = {{113, 114}, {98, 98}, {82, 82}, {66, 66}, {50, 50}, {34, 34}, {19, 18}};
    for (int32_t cell = 0; cell < 7; ++cell) {
        const TInkBox box = InkBox(bmp, cell * BallCell, 0, BallCell, BallCell);
        EXPECT_EQ(box.Width(), sizes[cell][0]) << "cell " << cell;
        EXPECT_EQ(box.Height(), sizes[cell][1]) << "cell " << cell;
        EXPECT_EQ(box.Bottom, 113) << "cell " << cell << " rests on the bottom row";
        EXPECT_LE(std::fabs((box.Left + box.Right) / 2.0 - 56), 0.5) << "cell " << cell;
    }
}

// A growing ball turns into a rolling ball at cell 0 of both strips, in the same place: the two
// cells are the same picture, so the hand-over shows no jump.
TEST(BallShrinkCells, FullSizeCellIsTheRollingBallsFirstCell) {
    const TBitmap8 spin = LoadPicture("BALLANIM.bmp"), shrink = LoadPicture("BALLSHRINK.bmp");
    size_t differ = 0;
    for (int32_t y = 0; y < BallCell; ++y)
        for (int32_t x = 0; x < BallCell; ++x)
            differ += spin.ColorAt(x, y) != shrink.ColorAt(x, y);
    EXPECT_EQ(differ, 0u);
}

constexpr int32_t FontW = 60, FontH = 81;
const char* const FontOrder = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ().-";

TEST(BigFontCells, SpaceAndSpareCellsAreBlank) {
    const TBitmap8 bmp = LoadPicture("BIGFONT.bmp");
    EXPECT_TRUE(InkBox(bmp, 40 * FontW, 0, FontW, FontH).Empty());
    EXPECT_TRUE(InkBox(bmp, 41 * FontW, 0, FontW, FontH).Empty());
}

TEST(BigFontCells, GlyphsSpanTheCellAndOneAndINarrower) {
    const TBitmap8 bmp = LoadPicture("BIGFONT.bmp");
    for (int32_t cell = 0; cell < 40; ++cell) {
        const char c = FontOrder[cell];
        const TInkBox box = InkBox(bmp, cell * FontW, 0, FontW, FontH);
        ASSERT_FALSE(box.Empty()) << c;
        EXPECT_GE(box.Left, 3) << c;
        EXPECT_LE(box.Right, 57) << c;
        EXPECT_GE(box.Top, 2) << c;
        EXPECT_LE(box.Bottom, 78) << c;
        const bool letterOrDigit = cell < 36;
        if (letterOrDigit) {
            EXPECT_NEAR(box.Height(), 75, 2) << c;
        }
        if (c == '1' || c == 'I') {
            EXPECT_LT(box.Width(), 36) << c << " is narrower";
        } else if (letterOrDigit) {
            EXPECT_EQ(box.Left, 3) << c;
            EXPECT_GE(box.Right, 56) << c;
        }
    }
    // The small signs sit where they belong: the full stop on the baseline, the hyphen in the middle.
    const TInkBox stop = InkBox(bmp, 38 * FontW, 0, FontW, FontH),
                  hyphen = InkBox(bmp, 39 * FontW, 0, FontW, FontH);
    EXPECT_GE(stop.Top, 55);
    EXPECT_LT(hyphen.Bottom, 52);
    EXPECT_GT(hyphen.Top, 28);
}

// Chrome: the upper half reflects a light blue sky, the lower half gold ground.
TEST(BigFontCells, LightBlueAboveTheMiddleGoldBelow) {
    const TBitmap8 bmp = LoadPicture("BIGFONT.bmp");
    for (int32_t cell = 0; cell < 36; ++cell) {
        double upper[3] = {0, 0, 0}, lower[3] = {0, 0, 0};
        for (int32_t y = 0; y < FontH; ++y)
            for (int32_t x = 0; x < FontW; ++x) {
                const TColor c = bmp.ColorAt(cell * FontW + x, y);
                if (IsBlack(c)) continue;
                double* sum = y < 38 ? upper : lower;
                sum[0] += c & 0xFF, sum[1] += (c >> 8) & 0xFF, sum[2] += (c >> 16) & 0xFF;
            }
        EXPECT_GT(upper[2], upper[0] * 1.1) << FontOrder[cell] << ": blue above";
        EXPECT_GT(lower[0], lower[2] * 1.4) << FontOrder[cell] << ": gold below";
        EXPECT_GT(lower[1], lower[2] * 1.1) << FontOrder[cell] << ": gold below";
    }
}

// The scroller's inline pictures are drawn whole inside their 81-pixel cell: nothing (a flame, a
// beard) runs into an edge and ends there cut flat.
struct TInlinePicture {
    const char* Name;
    int32_t Width, Height;
};
constexpr TInlinePicture InlinePictures[] = {
    {"SC_LOGO.bmp", 240, 81}, {"SC_DILDO.bmp", 180, 81}, {"SC_GRUFFO.bmp", 120, 81}};

TEST(InlinePictures, EndInsideTheirCellWithAMargin) {
    constexpr int32_t Margin = 1; // the outermost column or row on every side stays blank
    for (const TInlinePicture& p : InlinePictures) {
        SCOPED_TRACE(p.Name);
        const TBitmap8 bmp = LoadPicture(p.Name);
        ASSERT_EQ(bmp.Width, p.Width);
        ASSERT_EQ(bmp.Height, p.Height);
        const TInkBox box = InkBox(bmp, 0, 0, p.Width, p.Height);
        ASSERT_FALSE(box.Empty());
        EXPECT_GE(box.Left, Margin);
        EXPECT_GE(box.Top, Margin);
        EXPECT_LE(box.Right, p.Width - 1 - Margin);
        EXPECT_LE(box.Bottom, p.Height - 1 - Margin);
    }
}

} // namespace
} // namespace qv::test
