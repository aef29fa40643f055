// Drawing a cell with the colour key against a pixel-by-pixel reference: random sheets of cells
// whose opaque runs cross cell borders, placed across every edge of a small surface.
#include <gtest/gtest.h>

#include <random>

#include "platform/toolkit/DXDraws.h"

namespace qv {
namespace {

// Reference: every pixel of the cell that lands on the surface and is not the key is copied.
void ReferenceDraw(const TPictureCollectionItem& item, TSurface16& dest, int32_t x, int32_t y,
                   int32_t pattern) {
    if (pattern < 0 || pattern >= item.PatternCount()) return;
    const TRect cell = item.PatternRect(pattern);
    const uint16_t key = Rgb565FromColor(item.TransparentColor);
    for (int32_t cy = 0; cy < cell.Height(); ++cy)
        for (int32_t cx = 0; cx < cell.Width(); ++cx) {
            const int32_t dx = x + cx, dy = y + cy;
            if (dx < 0 || dy < 0 || dx >= dest.Width() || dy >= dest.Height()) continue;
            const uint16_t p = item.DrawingSurface().At(cell.Left + cx, cell.Top + cy);
            if (!item.Transparent || p != key) dest.At(dx, dy) = p;
        }
}

TEST(CellDrawTest, MatchesThePixelByPixelRuleEverywhere) {
    std::mt19937 random(12345);
    for (int sheet = 0; sheet < 40; ++sheet) {
        TPictureCollectionItem item;
        const int32_t cellW = 1 + static_cast<int32_t>(random() % 9),
                      cellH = 1 + static_cast<int32_t>(random() % 6);
        const int32_t cols = 1 + static_cast<int32_t>(random() % 4),
                      rows = 1 + static_cast<int32_t>(random() % 2);
        item.Bitmap.Width = cellW * cols;
        item.Bitmap.Height = cellH * rows;
        item.Bitmap.Palette = {0x000000, 0x0000FF, 0x00FF00, 0x123456};
        item.Bitmap.Pixels.resize(static_cast<size_t>(item.Bitmap.Width) * item.Bitmap.Height);
        // Mostly long runs, so that many of them cross from one cell into the next.
        uint8_t colour = 1;
        for (auto& p : item.Bitmap.Pixels) {
            if (random() % 4 == 0) colour = static_cast<uint8_t>(random() % 4);
            p = colour;
        }
        item.PatternWidth = cellW;
        item.PatternHeight = cellH;
        item.Transparent = sheet % 5 != 0;
        item.TransparentColor = sheet % 7 == 3 ? 0x0000FF : 0; // a key other than black too
        item.Restore();
        for (int trial = 0; trial < 60; ++trial) {
            const int32_t pattern = static_cast<int32_t>(random() % (cols * rows + 1)) - (trial == 0 ? 1 : 0);
            const int32_t x = static_cast<int32_t>(random() % 24) - 12,
                          y = static_cast<int32_t>(random() % 16) - 8;
            TSurface16 got(10, 7), want(10, 7);
            for (int32_t i = 0; i < 70; ++i)
                got.Data()[i] = want.Data()[i] = static_cast<uint16_t>(0x1000 + i);
            item.Draw(got, x, y, pattern);
            ReferenceDraw(item, want, x, y, pattern);
            for (int32_t i = 0; i < 70; ++i)
                ASSERT_EQ(got.Data()[i], want.Data()[i])
                    << "sheet " << sheet << " cell " << pattern << " at " << x << "," << y << " pixel " << i;
        }
    }
}

} // namespace
} // namespace qv
