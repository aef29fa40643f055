// Pixel rules of the drawing layer: cells with the colour key, clipping, stretching, the OR copy,
// the row operations under them, and kept text against text drawn afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "platform/base/PixelRows.h"
#include "platform/font/RasterFont.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/Graphics.h"
#include "tests/platform_font/TestFon.h"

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
    } cases[] = {
        {-1, 0, -1, -1, 4}, {-2, -1, -1, -1, 1}, {3, 1, 3, 1, 1}, {4, 0, -1, -1, 0}, {0, 3, -1, -1, 0}};
    for (const auto& c : cases) {
        TSurface16 s(4, 3);
        s.Fill(0xFFFF);
        slot.Draw(s, c.X, c.Y, 0);
        int changed = 0;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                changed += s.At(x, y) != 0xFFFF;
        EXPECT_EQ(changed, c.changed) << c.X << "," << c.Y;
        if (c.SeenX >= 0) {
            EXPECT_EQ(s.At(c.SeenX, c.SeenY), Rgb565(255, 0, 0));
        }
    }
    TSurface16 s(4, 3);
    slot.Draw(s, 0, 0, 2);
    slot.Draw(s, 0, 0, -1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(s.At(x, y), 0);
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

// The many-pixels steps against the one-pixel rules, at every length around the step's width (the
// tail after the last whole step included) and at every offset from the rows' starts, on rows
// where the key is frequent.
TEST(DrawTest, RowOperationsMatchThePixelRulesAtEveryLengthAndOffset) {
    std::mt19937 random(25);
    const uint16_t key = 0x0841;
    for (size_t offset = 0; offset < 3; ++offset) {
        for (size_t n = 0; n <= 70; ++n) {
            std::vector<uint16_t> src(n + offset), dst(n + offset);
            for (size_t i = 0; i < src.size(); ++i) {
                src[i] = random() % 3 == 0 ? key : static_cast<uint16_t>(random());
                dst[i] = static_cast<uint16_t>(random());
            }
            std::vector<uint16_t> keyed = dst, ored = dst, wantKeyed = dst, wantOred = dst;
            for (size_t i = offset; i < offset + n; ++i) {
                if (src[i] != key) wantKeyed[i] = src[i];
                wantOred[i] |= src[i];
            }
            CopyKeyedRow(keyed.data() + offset, src.data() + offset, n, key);
            OrRow(ored.data() + offset, src.data() + offset, n);
            EXPECT_EQ(keyed, wantKeyed) << "keyed copy of " << n << " at " << offset;
            EXPECT_EQ(ored, wantOred) << "OR copy of " << n << " at " << offset;
        }
    }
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

// Kept text gives the pixels that drawing the lines afresh gives, over a background that differs
// every frame, through changes of the text, its places, its colour and the face its name resolves
// to; the runs are made again only when the text, the places or the face change.
TEST(DrawTest, KeptTextMatchesTextDrawnAfreshThroughEveryChange) {
    namespace fs = std::filesystem;
    const fs::path fon =
        fs::temp_directory_path() /
        ("qv_kept_text_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".fon");
    {
        test::TTestFace face = test::TinyFace();
        face.Name = "KeptFace";
        const auto bytes = test::WriteFon({face});
        std::ofstream(fon, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    TFont font;
    font.Name = "KeptFace";
    font.Color = 0xFF0000;
    std::vector<TKeptText::TLine> lines = {
        {0, 0, "ABBA exit"}, {3, 11, "CAB \xB7 x"}, {-4, 22, "AAAAAAAAAAAAAAAAAA"}};
    TKeptText kept;
    uint32_t seed = 7;
    auto check = [&](const char* step, uint64_t builds) {
        TSurface16 ours(40, 30), fresh(40, 30);
        for (int32_t i = 0; i < 40 * 30; ++i) {
            seed = seed * 1664525u + 1013904223u;
            ours.Data()[i] = fresh.Data()[i] = static_cast<uint16_t>(seed >> 16);
        }
        TCanvas canvas(&ours);
        canvas.Font = font;
        canvas.Brush.Style = TBrushStyle::Clear;
        canvas.TextOut(kept, lines);
        TBrush clear;
        clear.Style = TBrushStyle::Clear;
        for (const auto& line : lines)
            DrawText(fresh, line.X, line.Y, line.Text, font, clear);
        for (int32_t i = 0; i < 40 * 30; ++i)
            ASSERT_EQ(ours.Data()[i], fresh.Data()[i]) << step << " at " << i % 40 << "," << i / 40;
        EXPECT_EQ(kept.Builds(), builds) << step;
    };
    check("substitute face", 1);
    check("the same lines again", 1);
    font.Color = 0x00FF00;
    check("another colour", 1);
    lines[1].Text = "CAB \xB7 y";
    check("another text", 2);
    lines[2].Y = 25; // the bottom line half off the surface
    check("another place", 3);
    ASSERT_EQ(AddFontResourceA(fon.string().c_str()), 1);
    check("the face installed", 4);
    check("the installed face again", 4);
    ASSERT_TRUE(RemoveFontResourceA(fon.string().c_str()));
    check("the face removed", 5);
    std::error_code ec;
    fs::remove(fon, ec);

    // An opaque brush draws every line afresh: the kept runs hold no background.
    TSurface16 ours(40, 30), fresh(40, 30);
    TCanvas canvas(&ours), plain(&fresh);
    canvas.Font = plain.Font = font;
    canvas.Brush.Color = plain.Brush.Color = 0x123456;
    canvas.TextOut(kept, lines);
    for (const auto& line : lines)
        plain.TextOut(line.X, line.Y, line.Text);
    for (int32_t i = 0; i < 40 * 30; ++i)
        ASSERT_EQ(ours.Data()[i], fresh.Data()[i]) << "opaque at " << i % 40 << "," << i / 40;
}

// A kept picture of cells gives what drawing the cells gives, over whatever the destination held;
// it is made again when a cell moves or a slot is restored or changes its transparency, and not
// kept at all when the first cell is see-through or does not cover the destination.
TEST(DrawTest, KeptCellsMatchTheCellsDrawnAfresh) {
    TPictureCollectionItem backdrop;
    backdrop.Bitmap.Width = 5;
    backdrop.Bitmap.Height = 4;
    backdrop.Bitmap.Palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    for (int32_t i = 0; i < 20; ++i)
        backdrop.Bitmap.Pixels.push_back(static_cast<uint8_t>(i % 4));
    backdrop.Transparent = false;
    backdrop.Restore();
    TPictureCollectionItem over = MakeSlot(true);
    TKeptDraw kept;
    uint16_t fill = 0x1000;
    auto check = [&](const char* step, std::vector<TKeptDraw::TCell> cells, uint64_t builds) {
        TSurface16 ours(4, 3), fresh(4, 3);
        ours.Fill(fill);
        fresh.Fill(fill);
        fill = static_cast<uint16_t>(fill + 0x0841);
        kept.Draw(ours, cells);
        for (const auto& c : cells)
            c.Item->Draw(fresh, c.X, c.Y, c.Pattern);
        for (int32_t i = 0; i < 12; ++i)
            ASSERT_EQ(ours.Data()[i], fresh.Data()[i]) << step << " at " << i % 4 << "," << i / 4;
        EXPECT_EQ(kept.Builds(), builds) << step;
    };
    check("made", {{&backdrop, 0, 0, 0}, {&over, 1, 1, 0}}, 1);
    check("kept", {{&backdrop, 0, 0, 0}, {&over, 1, 1, 0}}, 1);
    check("the top cell moved", {{&backdrop, 0, 0, 0}, {&over, 2, 1, 0}}, 2);
    check("another pattern", {{&backdrop, 0, 0, 0}, {&over, 2, 1, 1}}, 3);
    check("the backdrop shifted", {{&backdrop, -1, 0, 0}, {&over, 2, 1, 1}}, 4);
    over.Bitmap.Palette[1] = 0xFFFFFF;
    over.Restore();
    check("the top slot restored", {{&backdrop, -1, 0, 0}, {&over, 2, 1, 1}}, 5);
    over.Transparent = false;
    check("the top slot made opaque", {{&backdrop, -1, 0, 0}, {&over, 2, 1, 1}}, 6);
    check("a backdrop that leaves a column", {{&backdrop, 1, 0, 0}, {&over, 2, 1, 1}}, 6);
    backdrop.Transparent = true;
    check("a see-through backdrop", {{&backdrop, 0, 0, 0}, {&over, 2, 1, 1}}, 6);
}

// A kept picture on a destination that lives from frame to frame, as the display's back surface
// does: after each way of drawing over it (some of it off the edges), drawing the kept cells again
// gives what drawing them afresh gives, whether it repairs only what was drawn over or copies all.
TEST(DrawTest, KeptCellsRepairWhateverWasDrawnOverThemSince) {
    constexpr int32_t W = 9, H = 7;
    TPictureCollectionItem backdrop;
    backdrop.Bitmap.Width = W;
    backdrop.Bitmap.Height = H;
    backdrop.Bitmap.Palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
    for (int32_t i = 0; i < W * H; ++i)
        backdrop.Bitmap.Pixels.push_back(static_cast<uint8_t>(i * 7 % 5));
    backdrop.Transparent = false;
    backdrop.Restore();
    TPictureCollectionItem keyed = MakeSlot(true), opaque = MakeSlot(false);
    TImage strip;
    strip.Width = 5;
    strip.Height = 2;
    strip.Canvas();
    strip.Bitmap().Fill(0xF81F);
    const std::vector<TKeptDraw::TCell> cells = {{&backdrop, 0, 0, 0}, {&keyed, 4, 2, 0}};
    TSurface16 expected(W, H);
    for (const auto& c : cells)
        c.Item->Draw(expected, c.X, c.Y, c.Pattern);

    TKeptDraw kept, other;
    TSurface16 dest(W, H);
    const struct {
        const char* Name;
        std::function<void(TSurface16&)> Over;
    } writers[] = {
        {"a keyed cell", [&](TSurface16& s) { keyed.Draw(s, 1, 4, 0); }},
        {"an opaque cell over the left and bottom edges", [&](TSurface16& s) { opaque.Draw(s, -1, 6, 0); }},
        {"an OR copy",
         [&](TSurface16& s) {
             TCanvas canvas(&s);
             canvas.CopyMode = cmSrcPaint;
             canvas.CopyRect({6, 0, 11, 2}, strip.Canvas(), {0, 0, 5, 2});
         }},
        {"text",
         [&](TSurface16& s) {
             TBrush solid;
             DrawText(s, 2, 1, "Ab", TFont{}, solid);
         }},
        {"a filled rectangle",
         [&](TSurface16& s) {
             s.FillRect({7, 3, 20, 5}, 0x07E0);
         }},
        {"one pixel", [&](TSurface16& s) { s.At(8, 6) = 0x001F; }},
        {"a whole row", [&](TSurface16& s) { s.Row(3)[0] = 0x001F; }},
        {"all pixels", [&](TSurface16& s) { s.Data()[W * H - 1] = 0x001F; }},
        {"a fill", [&](TSurface16& s) { s.Fill(0x4208); }},
        {"another surface copied in",
         [&](TSurface16& s) {
             TSurface16 marked(W, H);
             other.Draw(marked, std::vector<TKeptDraw::TCell>{{&backdrop, 0, 0, 0}});
             marked.At(0, 0) = 0x001F;
             s = marked;
         }},
        {"another kept picture",
         [&](TSurface16& s) {
             other.Draw(s, std::vector<TKeptDraw::TCell>{{&backdrop, 0, 0, 0}, {&opaque, 0, 0, 1}});
         }},
        {"nothing", [](TSurface16&) {}},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& w : writers) {
            kept.Draw(dest, cells);
            w.Over(dest);
            kept.Draw(dest, cells);
            for (int32_t i = 0; i < W * H; ++i)
                ASSERT_EQ(std::as_const(dest).Data()[i], expected.Data()[i])
                    << "after " << w.Name << " at " << i % W << "," << i / W;
        }
    }
    EXPECT_EQ(kept.Builds(), 1u);
}

// What a surface hands out for writing is what it counts as drawn over until it is marked clean.
TEST(DrawTest, SurfaceCountsTheColumnsHandedOutForWriting) {
    TSurface16 s(6, 3);
    EXPECT_EQ(s.CleanMark(), 0u);
    EXPECT_EQ(s.Damage(1).Left, 0); // a new surface: everything
    EXPECT_EQ(s.Damage(1).Right, 6);
    s.MarkClean(5);
    EXPECT_EQ(s.CleanMark(), 5u);
    EXPECT_GE(s.Damage(0).Left, s.Damage(0).Right);
    s.RowSpan(0, 2, 4);
    s.RowSpan(0, 3, 5);
    s.At(1, 2) = 1;
    s.FillRect({-3, 1, 2, 9}, 1);
    (void)std::as_const(s).Row(1);
    (void)std::as_const(s).Data();
    const int32_t spans[][2] = {{2, 5}, {0, 2}, {0, 2}};
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(s.Damage(y).Left, spans[y][0]) << "row " << y;
        EXPECT_EQ(s.Damage(y).Right, spans[y][1]) << "row " << y;
    }
    EXPECT_EQ(s.CleanMark(), 5u);
    s.Row(2);
    EXPECT_EQ(s.Damage(2).Right, 6);
    s.Data();
    EXPECT_EQ(s.CleanMark(), 0u);
}

} // namespace
} // namespace qv
