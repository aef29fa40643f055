// The big-font scroller: the text filter, the slot and cell of each character, the sine path and
// removal, and the spawning of letters one width apart with the wrap to the first character.
#include <gtest/gtest.h>

#include <cmath>

#include "sprites/BigFont.h"
#include "tests/sprites/SpriteFixture.h"

namespace qv::test {
namespace {

TEST(BigFontTextTest, UpperCasesKeepsTheSetAndPicturesAndDropsTheRest) {
    const struct {
        std::vector<std::string> Lines;
        std::string Text;
    } cases[] = {
        {{"hello, world."}, "HELLO WORLD."},
        {{"ab", "", "cd"}, "ABCD"}, // nothing between lines, an empty line adds nothing
        {{"line ends with b", "c starts it"}, "LINE ENDS WITH BC STARTS IT"},
        {{"gr\xFC\xDF"
          "e (1-2)"},
         "GRE (1-2)"}, // u umlaut and sharp s dropped, neighbours close up
        {{"!\"\xA7"}, "!\"\xA7"},
        {{"ABC\xE4xyz"}, "ABCXYZ"}, // capitals stay, a umlaut is dropped
        {{"\t;:?'_*"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilterBigFontLines(c.Lines), c.Text) << c.Text;
}

TEST(BigFontTextTest, BuildingReadsAndFreesTheMemoAndResetsTheSpawner) {
    TSpriteFixture f;
    f.Form->MainScrollerMemo = new TMemo(f.Form);
    f.Form->MainScrollerMemo->Lines = {"  ab!", "c"};
    BigFontTextPos = 7;
    BigFontSpacing = 12;
    ScrollersActive = true;
    BuildBigFontText();
    EXPECT_EQ(BigFontText, "  AB!C");
    EXPECT_EQ(BigFontTextLength, 6);
    EXPECT_EQ(BigFontTextPos, 0);
    EXPECT_EQ(BigFontSpacing, 0);
    EXPECT_FALSE(static_cast<bool>(ScrollersActive));
    EXPECT_EQ(f.Form->MainScrollerMemo, nullptr);
    EXPECT_TRUE(f.Form->Components().size() == 3u) << "the memo was freed";
}

TEST(BigFontTest, EachCharacterChoosesItsSlotCellAndWidth) {
    const struct {
        std::string Letter;
        int32_t Slot, Cell, Width;
    } cases[] = {
        {"0", 4, 0, 60},   {"9", 4, 9, 60},     {"A", 4, 10, 60}, {"Z", 4, 35, 60}, {"(", 4, 36, 60},
        {")", 4, 37, 60},  {".", 4, 38, 60},    {"-", 4, 39, 60}, {" ", 4, 40, 60}, {"!", 6, 0, 240},
        {"\"", 7, 0, 180}, {"\xA7", 8, 0, 120}, {"", 4, -1, 60},  {",", 4, -1, 60},
    };
    for (const auto& c : cases) {
        TSpriteFixture f;
        auto* letter = new TBigFont(&f.Engine(), f.Images(), 300, 0, 3, c.Letter);
        EXPECT_EQ(letter->Image, &f.Form->DXImageList->Items[static_cast<size_t>(c.Slot)]) << c.Letter;
        EXPECT_EQ(letter->Width, c.Width) << c.Letter;
        EXPECT_EQ(letter->Height, 81) << c.Letter;
        EXPECT_EQ(letter->Z(), 3);
        // From the first move on the chosen cell is drawn.
        f.Frame();
        const auto seen =
            f.SeenAt(static_cast<int32_t>(letter->X) + 10, static_cast<int32_t>(letter->Y) + 10);
        if (c.Cell < 0)
            EXPECT_EQ(seen, std::nullopt) << "'" << c.Letter << "' draws nothing";
        else
            EXPECT_EQ(seen, (TSeenCell{c.Slot, c.Cell})) << c.Letter;
    }
}

TEST(BigFontTest, GlidesAlongTheSineAndIsRemovedBelowMinusItsWidth) {
    TSpriteFixture f;
    auto* letter = new TBigFont(&f.Engine(), f.Images(), 880, 0, 3, "A");
    f.Engine().Move(1);
    EXPECT_EQ(letter->X, 876);
    EXPECT_NEAR(letter->Y, 82.3986, 5e-5);
    f.Engine().Move(1);
    EXPECT_EQ(letter->X, 872);
    EXPECT_NEAR(letter->Y, 84.7885, 5e-5);
    for (int32_t k = 3; k <= 400 && !letter->Deaded(); ++k) {
        f.Engine().Move(1);
        ASSERT_NEAR(letter->Y, 80 + 40 * std::sin(0.06 * k), 1e-9) << k;
        ASSERT_GE(letter->Y, 40 - 1e-9);
        ASSERT_LE(letter->Y, 120 + 1e-9);
        if (k == 235) {
            EXPECT_EQ(letter->X, -60);
            EXPECT_FALSE(letter->Deaded()) << "at -60 it still exists";
        }
        if (k == 236) {
            EXPECT_EQ(letter->X, -64);
            EXPECT_TRUE(letter->Deaded());
        }
    }
    f.Engine().Dead();
    EXPECT_EQ(f.Engine().Count(), 0);
}

TEST(BigFontTest, IsDrawnFromItsSixtyFirstToIts234thMove) {
    TSpriteFixture f;
    auto* letter = new TBigFont(&f.Engine(), f.Images(), 880, 0, 3, "B");
    int32_t first = 0, last = 0;
    for (int32_t k = 1; k <= 235; ++k) {
        f.Frame();
        // Sample a column of the letter that is on screen whenever any of it is.
        const int32_t x = std::clamp(static_cast<int32_t>(letter->X), 0, 639);
        const int32_t y = static_cast<int32_t>(letter->Y) + 1;
        if (f.SeenAt(x, y) == TSeenCell{4, 11}) {
            if (first == 0) first = k;
            last = k;
        }
    }
    EXPECT_EQ(first, 61); // X 636
    EXPECT_EQ(last, 234); // X -56
    f.Frame();            // the 236th move: X -64, removed before the draw
    EXPECT_EQ(f.Engine().Count(), 0);
}

// Runs the main scene's letter work for `frames` frames: move, sweep, spawn.
void RunSpawner(TSpriteFixture& f, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        f.Engine().Move(1);
        f.Engine().Dead();
        f.Form->SpawnBigFontLetter();
    }
}

std::vector<TBigFont*> Letters(TSpriteFixture& f) {
    return f.SpritesOf<TBigFont>();
}

TEST(SpawnBigFontLetterTest, SpawnsAtOnceThenOneWidthApartAndWrapsToTheFirstCharacter) {
    TSpriteFixture f;
    BigFontText = "A!B\"C\xA7";
    BigFontTextLength = 6;
    // Calls after which the next letter comes: 15 for a letter, 60, 45 and 30 for the pictures.
    const int32_t gaps[] = {15, 60, 15, 45, 15, 30, 15};
    // Slots of the letters in the order they come: the text, then its first two characters again.
    const int32_t slots[] = {4, 6, 4, 7, 4, 8, 4, 6};
    RunSpawner(f, 1);
    ASSERT_EQ(Letters(f).size(), 1u) << "the first call spawns at once";
    EXPECT_EQ(BigFontTextPos, 1);
    for (size_t i = 0; i < std::size(gaps); ++i) {
        const size_t before = Letters(f).size();
        RunSpawner(f, gaps[i] - 1);
        EXPECT_EQ(Letters(f).size(), before) << i;
        RunSpawner(f, 1);
        ASSERT_EQ(Letters(f).size(), before + 1) << i;
        EXPECT_EQ(Letters(f).back()->Image, &f.Form->DXImageList->Items[static_cast<size_t>(slots[i + 1])])
            << i;
    }
    EXPECT_EQ(BigFontTextPos, 2) << "after the sixth character the first came again, then the second";
    // Neighbours touch: each starts exactly its predecessor's width to the right.
    const auto all = Letters(f);
    for (size_t i = 1; i < all.size(); ++i)
        if (!all[i - 1]->Deaded()) {
            EXPECT_EQ(all[i]->X - all[i - 1]->X, all[i - 1]->Width) << i;
        }
}

TEST(SpawnBigFontLetterTest, AnEmptyTextSpawnsInvisibleLettersEveryFifteenCalls) {
    TSpriteFixture f;
    BigFontText.clear();
    BigFontTextLength = 0;
    RunSpawner(f, 1);
    RunSpawner(f, 45);
    EXPECT_EQ(Letters(f).size(), 4u);
    EXPECT_EQ(BigFontTextPos, 1);
    for (int32_t i = 0; i < 200; ++i)
        f.Frame();
    for (int32_t y = 0; y < 200; ++y)
        for (int32_t x = 0; x < 640; ++x)
            ASSERT_EQ(f.Surface.At(x, y), 0);
}

} // namespace
} // namespace qv::test
