// The growing ball and the bouncing ball: the grow sequence, walls, floor, rest, rolling cells, the
// exit with its successor and its effect, and the life span of the opening balls.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>

#include "sprites/Balls.h"
#include "tests/sprites/SpriteFixture.h"

namespace qv::test {
namespace {

constexpr int32_t Centre = 57; // a pixel inside every 114 by 114 cell

// The move count stands for how much time a frame covers. Running the same checks with 1, 16 and
// 1000 shows that the countdown takes one cell per move and never skips on a slow frame.
TEST(GrowBallTest, ShowsCellsFiveToZeroThenBecomesABallWhateverTheMoveCount) {
    for (int32_t moveCount : {1, 16, 1000}) {
        TSpriteFixture f;
        auto* grow = new TGrowBall(&f.Engine(), f.Stage(), 150, 100, 1);
        f.Draw();
        EXPECT_EQ(f.SeenAt(150 + Centre, 100 + Centre), std::nullopt) << "unmoved grow ball shows nothing";
        std::vector<int32_t> cells;
        for (int frame = 1; frame <= 6; ++frame) {
            f.Frame(moveCount);
            const auto seen = f.SeenAt(150 + Centre, 100 + Centre);
            ASSERT_TRUE(seen.has_value()) << "x" << moveCount << " frame " << frame;
            EXPECT_EQ(seen->Slot, 3);
            cells.push_back(seen->Cell);
        }
        EXPECT_EQ(cells, (std::vector<int32_t>{5, 4, 3, 2, 1, 0})) << "x" << moveCount;
        // The first move already runs past the cell count, where the inherited animation step
        // stops and zeroes the speed. From then on the move count has nothing to multiply, so 1000
        // gives the same cells as 1.
        EXPECT_DOUBLE_EQ(grow->AnimSpeed, 0.0);

        // The seventh move: the grow ball dies and the new ball is drawn unmoved, cell 0, same place.
        RandomGenerator().Seed(77);
        // A second generator with the same seed predicts the speeds. It must make the same draws
        // in the same order: Next(2) gives 0 or 1, so SpeedX is 2 or 3, then Next(3) gives 0 to 2,
        // so SpeedY is 1 to 3. An extra draw in the seventh move before these would break the
        // prediction.
        TRandom expected;
        expected.Seed(77);
        const int32_t speedX = 2 + expected.Next(2), speedY = 1 + expected.Next(3);
        f.Frame(moveCount);
        // The frame has swept the dead grow ball, so the grow pointer must not be read from here
        // on.
        EXPECT_TRUE(f.SpritesOf<TGrowBall>().empty());
        const auto balls = f.SpritesOf<TBall>();
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_EQ(balls[0]->X, 150);
        EXPECT_EQ(balls[0]->Y, 100);
        EXPECT_EQ(balls[0]->Z(), 0);
        EXPECT_EQ(balls[0]->SpeedX, speedX) << "the horizontal speed is drawn first";
        EXPECT_EQ(balls[0]->SpeedY, speedY);
        EXPECT_EQ(balls[0]->RollPos, 0);
        EXPECT_EQ(f.SeenAt(150 + Centre, 100 + Centre), (TSeenCell{0, 0}));
    }
}

TEST(GrowBallTest, SpeedsCoverTheSixCombinationsInTheirRanges) {
    std::set<std::pair<int32_t, int32_t>> seen;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        TSpriteFixture f;
        RandomGenerator().Seed(seed);
        new TGrowBall(&f.Engine(), f.Stage(), 150, 100, 1);
        // Six moves show the cells and the seventh makes the ball, so a seventh frame is the
        // earliest at which the speeds can be read.
        for (int i = 0; i < 7; ++i)
            f.Frame();
        const auto balls = f.SpritesOf<TBall>();
        ASSERT_EQ(balls.size(), 1u);
        seen.insert({static_cast<int32_t>(balls[0]->SpeedX), static_cast<int32_t>(balls[0]->SpeedY)});
    }
    // Comparing whole sets checks both directions: a pair outside the ranges fails, and so does a
    // pair that none of the 200 seeds produced.
    EXPECT_EQ(seen, (std::set<std::pair<int32_t, int32_t>>{{2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}));
}

// Rows are initialised by position, so a new field must be added to each row at the same place.
struct TBallCase {
    // Also becomes the test's name, so labels must still differ after punctuation and spaces have
    // turned into underscores.
    const char* Label;
    double X, Y, SpeedX, SpeedY;
    int32_t RestCount;
    // After one move:
    double XAfter, YAfter, SpeedXAfter, SpeedYAfter;
    int32_t RestCountAfter;
    // True when this single move takes the ball off the screen: it is then dead, the scrollers are
    // switched on and a grow ball exists.
    bool Leaves;
};

// Speeds whose sum with gravity is exact, so that positions land exactly on the lines.
const double Up1 = -1.0 - TBall::Gravity; // SpeedY -1 after gravity
// The move adds gravity first, so the speed becomes 2 and 352 + 2 lands on the floor line at 354.
const double Down2 = 2.0 - TBall::Gravity;

// Most cases come in pairs, one exactly on a line and one just past it, because a line itself does
// not trigger anything. On floor contact the new speed is minus the distance between the speed and
// 0.2: 5 gives -4.8, and 0.1 gives -0.1, still upward. A resting move shifts X by the old speed
// and only then adds 0.2, so 200 becomes 202 while SpeedX becomes 2.2.
const TBallCase BallCases[] = {
    {"left wall exactly 74 holds no reflection", 76, 100, -2, 0, 0, 74, 100 + TBall::Gravity, -2,
     TBall::Gravity, 0, false},
    {"left of 74 reflects", 75, 100, -2, 0, 0, 74, 100 + TBall::Gravity, 2, TBall::Gravity, 0, false},
    {"right wall exactly 456 no reflection", 454, 100, 2, 0, 0, 456, 100 + TBall::Gravity, 2, TBall::Gravity,
     0, false},
    {"right of 456 reflects before a rest", 455, 100, 3, 0, 0, 456, 100 + TBall::Gravity, -3, TBall::Gravity,
     0, false},
    {"after a rest 456 is passed", 455, 100, 3, 0, 1, 458, 100 + TBall::Gravity, 3, TBall::Gravity, 1, false},
    {"exactly 640 after a rest has not left", 637, 100, 3, 0, 1, 640, 100 + TBall::Gravity, 3, TBall::Gravity,
     1, false},
    {"beyond 640 after a rest leaves", 638, 100, 3, 0, 1, 641, 100 + TBall::Gravity, 3, TBall::Gravity, 1,
     true},
    {"ceiling exactly 9 is not clamped", 200, 10, 2, Up1, 0, 202, 9, 2, -1, 0, false},
    {"above 9 is clamped without loss", 200, 9.5, 2, Up1, 0, 202, 9, 2, 1, 0, false},
    {"floor exactly 354 is not clamped", 200, 352, 2, Down2, 0, 202, 354, 2, 2, 0, false},
    {"floor contact loses 0.2", 200, 351, 2, 5.0 - TBall::Gravity, 0, 202, 354, 2, -4.8, 0, false},
    {"slow floor contact rebounds with 0.2 minus the speed", 200, 355.9, 2, 0.1 - TBall::Gravity, 0, 202, 354,
     2, -0.1, 0, false},
    {"resting on the floor pushes right", 200, 354, 2, 0, 0, 202, 354, 2.2, 0, 1, false},
    {"resting again", 200, 354, -1, 0, 3, 199, 354, -0.8, 0, 4, false},
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const TBallCase& c, std::ostream* os) {
    *os << c.Label;
}

class BallMoveTest : public ::testing::TestWithParam<TBallCase> {};

TEST_P(BallMoveTest, OneMove) {
    const TBallCase& c = GetParam();
    TSpriteFixture f;
    auto* ball = new TBall(&f.Engine(), f.Stage(), c.X, c.Y, c.SpeedX, c.SpeedY, 0, 0);
    ball->RestCount = c.RestCount;
    // Only the move pass runs, without the sweep, so a ball that has left is still allocated when
    // the checks below read it.
    f.Engine().Move(1);
    EXPECT_NEAR(ball->X, c.XAfter, 1e-9);
    EXPECT_NEAR(ball->Y, c.YAfter, 1e-9);
    EXPECT_NEAR(ball->SpeedX, c.SpeedXAfter, 1e-9);
    EXPECT_NEAR(ball->SpeedY, c.SpeedYAfter, 1e-9);
    EXPECT_EQ(ball->RestCount, c.RestCountAfter);
    EXPECT_EQ(ball->Deaded(), c.Leaves);
    EXPECT_EQ(static_cast<bool>(ScrollersActive), c.Leaves);
    EXPECT_EQ(f.SpritesOf<TGrowBall>().size(), c.Leaves ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BallMoveTest, ::testing::ValuesIn(BallCases), [](const auto& info) {
    std::string s = info.param.Label;
    // GoogleTest accepts only letters, digits and underscores in these names: "floor contact loses
    // 0.2" becomes "floor_contact_loses_0_2".
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
});

TEST(BallTest, LinesAreReachedExactlyByTheChosenSpeeds) {
    // The table relies on these sums being exact; a failure here means the table, not the ball.
    EXPECT_EQ(10 + (Up1 + TBall::Gravity), 9.0);
    // A sum even slightly above 354 would count as floor contact and turn the speed of 2 into
    // -1.8.
    EXPECT_EQ(352 + (Down2 + TBall::Gravity), 354.0);
}

TEST(BallTest, FindsRestOnceTwoMovesEndOnTheFloorAndThenInEveryMove) {
    TSpriteFixture f;
    // The previous move ended on the floor line with no speed: gravity takes it to 354.18, the
    // clamp puts it back with -0.02, and it is found resting.
    auto* ball = new TBall(&f.Engine(), f.Stage(), 200, 354, 2, 0, 0, 0);
    // Rest sets SpeedY back to 0, so each move starts from the same state and is found resting
    // again. Only SpeedX grows, from 2 to 3 after five moves.
    for (int32_t i = 1; i <= 5; ++i) {
        f.Engine().Move(1);
        EXPECT_EQ(ball->Y, 354);
        EXPECT_EQ(ball->LastY, 354);
        EXPECT_EQ(ball->SpeedY, 0);
        EXPECT_EQ(ball->RestCount, i);
        EXPECT_NEAR(ball->SpeedX, 2 + 0.2 * i, 1e-9);
    }
}

TEST(BallTest, RollingCellsFollowAQuarterOfTheSpeedRoundedToEven) {
    const struct {
        double SpeedX;
        // One expected cell per frame, so the length also sets how many frames run.
        std::vector<int32_t> Cells;
    } cases[] = {
        {2, {0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 0}},
        {-2, {6, 6, 5, 4, 4, 4, 3, 2, 2, 2, 1, 0, 0, 6}},
        {3, {1, 2, 2, 3, 4, 4, 5, 6, 0, 1, 2, 2}},
    };
    for (const auto& c : cases) {
        TSpriteFixture f;
        // The start is far enough from walls and floor that no reflection changes SpeedX during
        // the run.
        auto* ball = new TBall(&f.Engine(), f.Stage(), 250, 100, c.SpeedX, 0, 0, 0);
        std::vector<int32_t> cells;
        for (size_t i = 0; i < c.Cells.size(); ++i) {
            f.Frame();
            const auto seen =
                f.SeenAt(static_cast<int32_t>(ball->X) + Centre, static_cast<int32_t>(ball->Y) + Centre);
            ASSERT_TRUE(seen.has_value());
            EXPECT_EQ(seen->Slot, 0);
            cells.push_back(seen->Cell);
        }
        EXPECT_EQ(cells, c.Cells) << "SpeedX " << c.SpeedX;
    }
}

TEST(BallTest, ALeavingBallPlaysPlopOnlyWithEffectsOnAndAlwaysLeavesASuccessor) {
    for (bool sfx : {true, false}) {
        TSpriteFixture f;
        SfxEnabled = sfx;
        RandomGenerator().Seed(5);
        TRandom expected;
        expected.Seed(5);
        // Ranges are 74 to 529 across and 9 to 122 down.
        const int32_t x = 74 + expected.Next(456), y = 9 + expected.Next(114);
        auto* ball = new TBall(&f.Engine(), f.Stage(), 638, 200, 3, 0, 0, 0);
        // Without an earlier rest the ball would be put back at 456 and reflected; with it, 638 +
        // 3 = 641 is beyond 640 and it leaves.
        ball->RestCount = 1;
        f.Engine().Move(1);
        EXPECT_EQ(f.Plays, sfx ? std::vector<std::string>{"PlayWave Plop"} : std::vector<std::string>{});
        EXPECT_TRUE(static_cast<bool>(ScrollersActive));
        // The flag stores true as -1, so code that compares the raw value with 1 would miss it.
        EXPECT_EQ(ScrollersActive.Value, -1);
        const auto grow = f.SpritesOf<TGrowBall>();
        ASSERT_EQ(grow.size(), 1u);
        EXPECT_EQ(grow[0]->X, x) << "the horizontal place is drawn first";
        EXPECT_EQ(grow[0]->Y, y);
        EXPECT_EQ(grow[0]->Z(), 2);
        // Made during the move pass: unmoved, it shows nothing in this frame, and the dead ball is
        // swept before the draw.
        f.Engine().Dead();
        EXPECT_EQ(f.SpritesOf<TBall>().size(), 0u);
        f.Draw();
        EXPECT_EQ(f.SeenAt(x + Centre, y + Centre), std::nullopt);
        // The successor's first own move brings up cell 5 of slot 3, the start of its countdown.
        f.Frame();
        EXPECT_EQ(f.SeenAt(x + Centre, y + Centre), (TSeenCell{3, 5}));
    }
}

TEST(BallTest, OpeningBallsRestAndLeaveWithinTheirRanges) {
    // Every opening place with every speed pair: first rest after 1,200 to 2,550 moves, gone some
    // 35 to 85 moves later.
    for (int32_t n = 1; n <= 5; ++n)
        for (int32_t speedX : {2, 3})
            for (int32_t speedY : {1, 2, 3}) {
                TSpriteFixture f;
                auto* ball = new TBall(&f.Engine(), f.Stage(), 49 * n + 72, 26 * n + 9, speedX, speedY, 0, 0);
                int32_t rested = 0, moves = 0;
                // The limit ends the loop if a ball never leaves; the assertion after it then
                // reports the opening values. The dead ball is not swept here, so it can still be
                // read.
                while (!ball->Deaded() && moves < 5000) {
                    f.Engine().Move(1);
                    ++moves;
                    if (rested == 0 && ball->RestCount > 0) rested = moves;
                    EXPECT_GE(ball->Y, TBall::Ceiling);
                    EXPECT_LE(ball->Y, TBall::Floor);
                    // The right wall holds the ball only until its first rest. After that it rolls
                    // past 456 on its way out, while the other three limits still apply.
                    if (ball->RestCount == 0) {
                        EXPECT_LE(ball->X, TBall::RightWall);
                    }
                    EXPECT_GE(ball->X, TBall::LeftWall);
                }
                ASSERT_TRUE(ball->Deaded()) << n << " " << speedX << " " << speedY;
                EXPECT_GE(rested, 1200) << n << " " << speedX << " " << speedY;
                EXPECT_LE(rested, 2550) << n << " " << speedX << " " << speedY;
                EXPECT_GE(moves - rested, 35) << n << " " << speedX << " " << speedY;
                EXPECT_LE(moves - rested, 85) << n << " " << speedX << " " << speedY;
            }
}

} // namespace
} // namespace qv::test
