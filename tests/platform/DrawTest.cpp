// Pixel rules of the drawing layer: cells with the colour key, clipping, stretching, the OR copy.
#include <gtest/gtest.h>

#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/Graphics.h"

namespace qv {
namespace {

// A 2-cell slot of 3 by 2 cells: cell 0 has colours 1..6, cell 1 is black except one pixel.
TPictureCollectionItem MakeSlot(bool transparent) {
    TPictureCollectionItem item;
    item.Bitmap.Width = 6;
    item.Bitmap.Height = 2;
    item.Bitmap.Palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x808080, 0x00FFFF, 0x040404};
    item.Bitmap.Pixels = {1, 2, 3, 0, 7, 0, //
                          4, 0, 6, 0, 0, 0};
    item.PatternWidth = 3;
    item.PatternHeight = 2;
    item.Transparent = transparent;
    item.Restore();
    return item;
}

TEST(DrawTest, ColourKeySkipsPureBlackOnlyAndOpaqueCopiesIt) {
    const uint16_t under = 0x1234;
    TSurface16 s(4, 3);
    s.Fill(under);
    MakeSlot(true).Draw(s, 1, 1, 0);
    EXPECT_EQ(s.At(1, 1), Rgb565(255, 0, 0));
    EXPECT_EQ(s.At(2, 2), under); // black pixel of the cell skipped
    EXPECT_EQ(s.At(0, 0), under);
    s.Fill(under);
    MakeSlot(false).Draw(s, 1, 1, 0);
    EXPECT_EQ(s.At(2, 2), 0);
    s.Fill(under);
    MakeSlot(true).Draw(s, 0, 0, 1);
    EXPECT_EQ(s.At(1, 0), Rgb565(4, 4, 4)); // a near-black colour is drawn, if it is not pure black
}

TEST(DrawTest, ClipsAtEveryEdgeAndIgnoresCellsThatDoNotExist) {
    const auto slot = MakeSlot(false);
    struct {
        int32_t X, Y;
        int32_t SeenX, SeenY; // destination pixel that shows the cell's top-left pixel, or -1
        int changed;
    } cases[] = {{-1, 0, -1, -1, 4}, {-2, -1, -1, -1, 1}, {3, 1, 3, 1, 1}, {4, 0, -1, -1, 0}, {0, 3, -1, -1, 0}};
    for (const auto& c : cases) {
        TSurface16 s(4, 3);
        s.Fill(0xFFFF);
        slot.Draw(s, c.X, c.Y, 0);
        int changed = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) changed += s.At(x, y) != 0xFFFF;
        EXPECT_EQ(changed, c.changed) << c.X << "," << c.Y;
        if (c.SeenX >= 0) {
            EXPECT_EQ(s.At(c.SeenX, c.SeenY), Rgb565(255, 0, 0));
        }
    }
    TSurface16 s(4, 3);
    slot.Draw(s, 0, 0, 2);
    slot.Draw(s, 0, 0, -1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, y), 0);
}

TEST(DrawTest, StretchDrawScalesByNearestNeighbourIntoTheHalfOpenRectangle) {
    const auto slot = MakeSlot(true);
    TSurface16 s(8, 6);
    slot.StretchDraw(s, {1, 1, 7, 5}, 0); // 3x2 cell doubled
    EXPECT_EQ(s.At(1, 1), Rgb565(255, 0, 0));
    EXPECT_EQ(s.At(2, 2), Rgb565(255, 0, 0));
    EXPECT_EQ(s.At(3, 1), Rgb565(0, 255, 0));
    EXPECT_EQ(s.At(6, 4), Rgb565(255, 255, 0));
    EXPECT_EQ(s.At(7, 4), 0); // right edge exclusive
    EXPECT_EQ(s.At(1, 5), 0); // bottom edge exclusive
    TSurface16 tiny(8, 6);
    slot.StretchDraw(tiny, {3, 2, 5, 3}, 0); // 2x1
    EXPECT_EQ(tiny.At(3, 2), Rgb565(255, 0, 0));
    EXPECT_EQ(tiny.At(4, 2), Rgb565(0, 255, 0));
}

TEST(DrawTest, OrCopyPaintsWhiteLeavesBlackAndSkipsSourceColumnsBeyondTheBitmap) {
    TImage strip;
    strip.Width = 6;
    strip.Height = 1;
    TSurface16& bits = strip.Bitmap();
    strip.Canvas();
    bits.At(2, 0) = 0xFFFF;
    bits.At(5, 0) = 0xFFFF;
    TSurface16 screen(4, 2);
    screen.Fill(0x1234);
    TCanvas canvas(&screen);
    canvas.CopyMode = cmSrcPaint;
    canvas.CopyRect({0, 1, 4, 2}, strip.Canvas(), {3, 0, 7, 1});
    EXPECT_EQ(screen.At(0, 1), 0x1234);
    EXPECT_EQ(screen.At(2, 1), 0xFFFF);
    EXPECT_EQ(screen.At(3, 1), 0x1234); // source column 6 does not exist
    EXPECT_EQ(screen.At(2, 0), 0x1234);
    canvas.CopyMode = cmSrcCopy;
    canvas.CopyRect({0, 0, 4, 1}, strip.Canvas(), {0, 0, 4, 1});
    EXPECT_EQ(screen.At(0, 0), 0);
    EXPECT_TRUE(canvas.Acquired());
    canvas.Release();
    EXPECT_FALSE(canvas.Acquired());
}

TEST(DrawTest, CellCountsAndRectangles) {
    TPictureCollectionItem item;
    item.Bitmap.Width = 2520;
    item.Bitmap.Height = 81;
    item.PatternWidth = 60;
    item.PatternHeight = 81;
    EXPECT_EQ(item.PatternCount(), 42);
    EXPECT_EQ(item.PatternRect(10).Left, 600);
    EXPECT_EQ(item.PatternRect(41).Right, 2520);
    item.PatternWidth = item.PatternHeight = 0;
    EXPECT_EQ(item.PatternCount(), 1);
    EXPECT_EQ(item.Width(), 2520);
}

} // namespace
} // namespace qv
