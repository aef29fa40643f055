// Rules of the sprite engine: depth order with the newest behind among equal depth, the move pass
// over the count taken before it, the dead list and sweep, bounds and visibility, the drawn cell and
// the inherited animation step; pixel tests on small surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSprite.h"

namespace qv {
namespace {

// Sprites that log their moves, draws and destruction by name.
struct TLog {
    std::vector<std::string> Events;
    std::string Joined() const {
        std::string s;
        for (const auto& e : Events)
            s += (s.empty() ? "" : " ") + e;
        return s;
    }
};

class TLoggingSprite : public TSprite {
  public:
    TLoggingSprite(TSprite* parent, TLog& log, std::string name, int32_t z = 0)
        : TSprite(parent), FLog(log), FName(std::move(name)) {
        Width = Height = 2;
        SetZ(z);
    }
    ~TLoggingSprite() override { FLog.Events.push_back("free " + FName); }
    std::function<void()> OnMove;

  protected:
    void DoMove(int32_t moveCount) override {
        FLog.Events.push_back("move " + FName + ":" + std::to_string(moveCount));
        if (OnMove) OnMove();
    }
    void DoDraw() override { FLog.Events.push_back("draw " + FName); }

  private:
    TLog& FLog;
    std::string FName;
};

std::string DrawOrder(TSpriteEngine& engine, TLog& log) {
    log.Events.clear();
    engine.Draw();
    return log.Joined();
}

TEST(SpriteEngineTest, DrawsInAscendingDepthWithTheNewestFirstAmongEqualDepth) {
    TSurface16 surface(8, 8);
    TLog log; // outlives the engine, which frees the sprites that write to it
    TSpriteEngine engine(&surface);
    auto* a = new TLoggingSprite(&engine, log, "a", 1);
    new TLoggingSprite(&engine, log, "b", 1);
    new TLoggingSprite(&engine, log, "c", 0);
    new TLoggingSprite(&engine, log, "d", 2);
    new TLoggingSprite(&engine, log, "e", 1);
    EXPECT_EQ(DrawOrder(engine, log), "draw c draw e draw b draw a draw d");

    // A change of depth re-inserts before every sprite of the new depth; the same value does not move it.
    a->SetZ(0);
    EXPECT_EQ(DrawOrder(engine, log), "draw a draw c draw e draw b draw d");
    a->SetZ(0);
    EXPECT_EQ(DrawOrder(engine, log), "draw a draw c draw e draw b draw d");
    a->SetZ(2);
    EXPECT_EQ(DrawOrder(engine, log), "draw c draw e draw b draw a draw d");
    // Creation order is untouched by depth.
    EXPECT_EQ(engine.Items(0), a);
}

TEST(SpriteEngineTest, MovePassCoversTheSpritesThatExistedWhenItStarted) {
    TSurface16 surface(8, 8);
    TLog log; // outlives the engine, which frees the sprites that write to it
    TSpriteEngine engine(&surface);
    auto* a = new TLoggingSprite(&engine, log, "a");
    new TLoggingSprite(&engine, log, "b");
    bool born = false;
    a->OnMove = [&] {
        if (!born) new TLoggingSprite(&engine, log, "born");
        born = true;
    };
    engine.Move(16);
    EXPECT_EQ(log.Joined(), "move a:16 move b:16");
    // The sprite made during the pass is drawn in the same frame (it is newest at depth 0: first).
    EXPECT_EQ(DrawOrder(engine, log), "draw born draw b draw a");
    log.Events.clear();
    engine.Move(1);
    EXPECT_EQ(log.Joined(), "move a:1 move b:1 move born:1");

    // A sprite that is not Moving keeps still; its children still move.
    auto* parent = new TLoggingSprite(&engine, log, "p");
    new TLoggingSprite(parent, log, "child");
    parent->Moving = false;
    log.Events.clear();
    engine.Move(1);
    EXPECT_EQ(log.Joined(), "move a:1 move b:1 move born:1 move child:1");
}

TEST(SpriteEngineTest, DeadSpritesStayUntilTheSweepFreesThemOnce) {
    TSurface16 surface(8, 8);
    TLog log; // outlives the engine, which frees the sprites that write to it
    TSpriteEngine engine(&surface);
    auto* a = new TLoggingSprite(&engine, log, "a");
    auto* b = new TLoggingSprite(&engine, log, "b");
    new TLoggingSprite(&engine, log, "c");
    b->Dead();
    b->Dead();
    a->Dead();
    EXPECT_TRUE(b->Deaded());
    EXPECT_EQ(engine.DeadCount(), 2u);
    EXPECT_EQ(engine.Count(), 3);
    EXPECT_EQ(DrawOrder(engine, log), "draw c draw b draw a"); // still in the draw list
    log.Events.clear();
    engine.Dead();
    EXPECT_EQ(log.Joined(), "free b free a");
    EXPECT_EQ(engine.Count(), 1);
    EXPECT_EQ(engine.AllCount(), 1);
    EXPECT_EQ(engine.DeadCount(), 0u);
    EXPECT_EQ(DrawOrder(engine, log), "draw c");
    log.Events.clear();
    engine.Dead(); // nothing left to free
    EXPECT_TRUE(log.Events.empty());
}

TEST(SpriteEngineTest, ADeadParentTakesItsDeadChildrenWithIt) {
    TSurface16 surface(8, 8);
    TLog log; // outlives the engine, which frees the sprites that write to it
    TSpriteEngine engine(&surface);
    auto* parent = new TLoggingSprite(&engine, log, "p");
    auto* child = new TLoggingSprite(parent, log, "child");
    child->Dead();
    parent->Dead();
    EXPECT_EQ(engine.AllCount(), 2);
    engine.Dead();
    EXPECT_EQ(log.Joined(), "free child free p");
    EXPECT_EQ(engine.AllCount(), 0);
}

// The lists of the engine checked against the plain rule after every step of a long run of
// creations, depth changes, marks, sweeps and direct frees, on the root and on one nested parent:
// creation order, draw order (ascending Z, among equal Z the one that joined last first), the counts
// and the sweep order. The runs are long enough that the lists fill with holes and are squeezed.
TEST(SpriteEngineTest, ListsKeepTheirOrderThroughLongRunsOfChanges) {
    struct TModel {
        std::vector<std::string> Created;                   // creation order
        std::vector<std::pair<int32_t, std::string>> Drawn; // draw order
        void Add(const std::string& name, int32_t z) {
            Created.push_back(name);
            Join(name, z);
        }
        void Join(const std::string& name, int32_t z) {
            auto at = std::find_if(Drawn.begin(), Drawn.end(), [&](const auto& d) { return d.first >= z; });
            Drawn.insert(at, {z, name});
        }
        void Leave(const std::string& name) {
            std::erase(Created, name);
            std::erase_if(Drawn, [&](const auto& d) { return d.second == name; });
        }
        void SetZ(const std::string& name, int32_t z) {
            std::erase_if(Drawn, [&](const auto& d) { return d.second == name; });
            Join(name, z);
        }
        std::string DrawOrder() const {
            std::string s;
            for (const auto& d : Drawn)
                s += (s.empty() ? "draw " : " draw ") + d.second;
            return s;
        }
    };
    TSurface16 surface(8, 8);
    TLog log; // outlives the engine, which frees the sprites that write to it
    TSpriteEngine engine(&surface);
    auto* parent = new TLoggingSprite(&engine, log, "parent", 1);
    TModel root, nested;
    root.Add("parent", 1);
    std::map<std::string, TLoggingSprite*> live; // every sprite but the parent
    std::map<std::string, bool> underParent;
    std::vector<std::string> marked;
    uint32_t seed = 12345, made = 0;
    auto next = [&](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    auto pick = [&]() {
        auto it = live.begin();
        std::advance(it, next(static_cast<uint32_t>(live.size())));
        return it;
    };
    for (int step = 0; step < 4000; ++step) {
        const uint32_t op = next(100);
        if (op < 40 || live.size() < 4) {
            const std::string name = "s" + std::to_string(made++);
            const bool nested1 = next(4) == 0;
            const int32_t z = static_cast<int32_t>(next(3));
            live[name] = new TLoggingSprite(nested1 ? static_cast<TSprite*>(parent) : &engine, log, name, z);
            underParent[name] = nested1;
            (nested1 ? nested : root).Add(name, z);
        } else if (op < 55) {
            auto it = pick();
            const int32_t z = static_cast<int32_t>(next(3));
            if (it->second->Z() != z) (underParent[it->first] ? nested : root).SetZ(it->first, z);
            it->second->SetZ(z);
        } else if (op < 80) {
            auto it = pick();
            if (!it->second->Deaded()) marked.push_back(it->first);
            it->second->Dead();
        } else if (op < 90) {
            log.Events.clear();
            engine.Dead();
            std::string expected;
            for (const auto& name : marked) {
                expected += (expected.empty() ? "free " : " free ") + name;
                (underParent[name] ? nested : root).Leave(name);
                live.erase(name);
            }
            marked.clear();
            ASSERT_EQ(log.Joined(), expected) << "step " << step;
        } else {
            auto it = pick();
            const std::string name = it->first;
            std::erase(marked, name);
            (underParent[name] ? nested : root).Leave(name);
            delete it->second;
            live.erase(it);
        }
        ASSERT_EQ(engine.Count(), static_cast<int32_t>(root.Created.size())) << "step " << step;
        ASSERT_EQ(parent->Count(), static_cast<int32_t>(nested.Created.size())) << "step " << step;
        ASSERT_EQ(engine.AllCount(), static_cast<int32_t>(live.size() + 1)) << "step " << step;
        ASSERT_EQ(engine.DeadCount(), marked.size()) << "step " << step;
        if (step % 7 == 0) {
            for (int32_t i = 0; i < parent->Count(); ++i)
                ASSERT_EQ(parent->Items(i), live.at(nested.Created[static_cast<size_t>(i)]))
                    << "step " << step;
            for (int32_t i = 1; i < engine.Count(); ++i)
                ASSERT_EQ(engine.Items(i), live.at(root.Created[static_cast<size_t>(i)])) << "step " << step;
            // The nested sprites are drawn right after their parent, in their own order.
            std::string expected;
            for (const auto& d : root.Drawn) {
                expected += (expected.empty() ? "draw " : " draw ") + d.second;
                if (d.second == "parent" && !nested.Drawn.empty()) expected += " " + nested.DrawOrder();
            }
            ASSERT_EQ(DrawOrder(engine, log), expected) << "step " << step;
        }
    }
}

TEST(SpriteEngineTest, ADrawNeedsBoundsThatShareAreaWithTheSurface) {
    // Bounds of 2 by 2 on a 8 by 6 surface; left and top are X and Y truncated toward zero.
    struct {
        double X, Y;
        bool Drawn;
        int32_t Left, Top;
    } cases[] = {
        {0.0, 0.0, true, 0, 0},    {-0.9, -0.9, true, 0, 0},       {-1.0, 0.0, true, -1, 0},
        {-1.5, 2.0, true, -1, 2},  {-2.0, 0.0, false, -2, 0},      {-2.5, 0.0, false, -2, 0},
        {7.9, 5.9, true, 7, 5},    {8.0, 0.0, false, 8, 0},        {0.0, 6.0, false, 0, 6},
        {0.0, -2.0, false, 0, -2}, {3e10, 0, false, INT32_MAX, 0},
    };
    for (const auto& c : cases) {
        TSurface16 surface(8, 6);
        TLog log;
        TSpriteEngine engine(&surface);
        auto* s = new TLoggingSprite(&engine, log, "s");
        s->X = c.X;
        s->Y = c.Y;
        EXPECT_EQ(s->GetBoundsRect().Left, c.Left) << c.X;
        EXPECT_EQ(s->GetBoundsRect().Top, c.Top) << c.Y;
        EXPECT_EQ(DrawOrder(engine, log) == "draw s", c.Drawn) << c.X << "," << c.Y;
    }
    // Invisible sprites and a sprite of no width are never drawn.
    TSurface16 surface(8, 6);
    TLog log; // outlives the engine, which frees the sprites that write to it
    TSpriteEngine engine(&surface);
    auto* hidden = new TLoggingSprite(&engine, log, "hidden");
    hidden->Visible = false;
    auto* flat = new TLoggingSprite(&engine, log, "flat");
    flat->Width = 0;
    EXPECT_EQ(DrawOrder(engine, log), "");
}

// A slot of three 2 by 2 cells: cell 0 red, cell 1 green with a black (transparent) top-left
// pixel, cell 2 blue.
TPictureCollectionItem MakeCells() {
    TPictureCollectionItem item;
    item.Bitmap.Width = 6;
    item.Bitmap.Height = 2;
    item.Bitmap.Palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    item.Bitmap.Pixels = {1, 1, 0, 2, 3, 3, //
                          1, 1, 2, 2, 3, 3};
    item.PatternWidth = 2;
    item.PatternHeight = 2;
    item.Transparent = true;
    item.Restore();
    return item;
}

constexpr uint16_t Red = Rgb565(255, 0, 0), Green = Rgb565(0, 255, 0), Blue = Rgb565(0, 0, 255);
constexpr uint16_t Under = 0x0841;

TEST(SpriteEngineTest, AnImageSpriteDrawsStartPlusTruncatedPositionAndNothingOutsideTheCells) {
    const TPictureCollectionItem cells = MakeCells();
    struct {
        int32_t Start;
        double Pos;
        uint16_t Seen; // pixel (1, 1) of the sprite placed at (0, 0)
    } cases[] = {
        {0, 0.0, Red},   {0, 0.99, Red},  {0, 1.0, Green},  {1, 1.5, Blue},   {2, 0.0, Blue},
        {0, 3.0, Under}, {3, -1.0, Blue}, {0, -1.0, Under}, {-1, 0.5, Under}, {0, -0.5, Red},
    };
    for (const auto& c : cases) {
        TSurface16 surface(4, 4);
        surface.Fill(Under);
        TSpriteEngine engine(&surface);
        auto* s = new TImageSprite(&engine);
        s->Image = const_cast<TPictureCollectionItem*>(&cells);
        s->Width = s->Height = 2;
        s->AnimStart = c.Start;
        s->AnimPos = c.Pos;
        engine.Draw();
        EXPECT_EQ(surface.At(1, 1), c.Seen) << c.Start << " + " << c.Pos;
    }
}

TEST(SpriteEngineTest, PixelsShowDepthOrderColourKeyAndClippingAtEveryEdge) {
    const TPictureCollectionItem cells = MakeCells();
    TSurface16 surface(4, 3);
    surface.Fill(Under);
    TSpriteEngine engine(&surface);
    auto make = [&](double x, double y, int32_t cell, int32_t z) {
        auto* s = new TImageSprite(&engine);
        s->Image = const_cast<TPictureCollectionItem*>(&cells);
        s->Width = s->Height = 2;
        s->AnimStart = cell;
        s->X = x;
        s->Y = y;
        s->SetZ(z);
        return s;
    };
    make(1, 1, 1, 0);      // green, older: drawn over the red one of equal depth
    make(0, 0, 0, 0);      // red, newest: behind
    make(-1.5, 2, 2, 0);   // blue, clipped at the left and bottom edges
    make(3.2, -1.7, 2, 5); // blue on top, clipped at the right and top edges
    engine.Draw();
    const uint16_t expected[3][4] = {{Red, Red, Under, Blue}, //
                                     {Red, Red, Green, Under},
                                     {Blue, Green, Green, Under}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(surface.At(x, y), expected[y][x]) << x << "," << y;
}

TEST(SpriteEngineTest, InheritedMoveAdvancesAndStopsAtTheEndsWithoutLooping) {
    struct {
        double Pos, Speed;
        int32_t Count, MoveCount;
        double PosAfter, SpeedAfter;
    } cases[] = {
        {7.0, 0.02, 7, 1, 6.0, 0.0},    // a grow ball's first move, whatever the move count
        {7.0, 0.02, 7, 1000, 6.0, 0.0}, //
        {2.0, 0.5, 7, 2, 3.0, 0.5},     // plain advance
        {6.5, 0.5, 7, 1, 6.0, 0.0},     // reaching the count stops at count - 1
        {6.9, 0.0, 7, 1, 6.9, 0.0},     // below the count stays
        {1.0, -0.6, 7, 2, 0.0, 0.0},    // below 0 stops at 0
        {12.0, 0.0, 0, 1, 0.0, 0.0},    // no cells: count - 1 = -1, then 0
        {0.0, 0.0, 0, 1, 0.0, 0.0},     {-3.0, 0.0, 7, 1, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        TSpriteEngine engine;
        auto* s = new TImageSprite(&engine);
        s->AnimPos = c.Pos;
        s->AnimSpeed = c.Speed;
        s->AnimCount = c.Count;
        engine.Move(c.MoveCount);
        EXPECT_DOUBLE_EQ(s->AnimPos, c.PosAfter) << c.Pos << " " << c.Speed << " x" << c.MoveCount;
        EXPECT_DOUBLE_EQ(s->AnimSpeed, c.SpeedAfter) << c.Pos << " " << c.Speed << " x" << c.MoveCount;
    }
    TSpriteEngine engine;
    auto* looped = new TImageSprite(&engine);
    looped->AnimLooped = true;
    looped->AnimCount = 4;
    looped->AnimPos = 3.5;
    looped->AnimSpeed = 1.0;
    engine.Move(1);
    EXPECT_DOUBLE_EQ(looped->AnimPos, 0.5);
    EXPECT_DOUBLE_EQ(looped->AnimSpeed, 1.0);
}

} // namespace
} // namespace qv
