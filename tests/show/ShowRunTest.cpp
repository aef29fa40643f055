// The whole show run headless through the harness with the fixture assets: scene lengths and
// transitions counted in presented frames, the effects and the first tune at their places, the
// reveal, slide and zoom images, the ball stage, the strips' offsets, wrap and OR copy, the letter
// path, bounded sprite counts, a golden trace of the opening, and skipped frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "app/MainForm.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/Runtime.h"
#include "platform/toolkit/Trace.h"
#include "tests/support/Fixtures.h"
#include "tools/harness/Harness.h"

namespace qv::test {
namespace {

// One headless run of the show is recorded and then questioned by the fixture's tests. RunShow
// drives the harness. Its frame callback stores a record per present, writes a present marker into
// the platform call log and keeps selected images; pictures and strips are taken at the end. The
// ShowRunTest cases read that one static recording, so they must leave it unchanged, and they
// place sounds by comparing positions in the event list with the present markers. The
// skipped-frame and effects-switch tests start harnesses of their own. A resource catalogue has to
// be current before a harness starts, and is reset after the harness is gone.
struct TStripState {
    int32_t Width = 0, Height = 0, Top = 0;
    TSurface16 Bits;
};

// One run from start-up until the URL strip has wrapped, with everything the tests look at.
struct TShowRun {
    std::vector<TFrameRecord> Records;
    std::vector<std::string> Events; // platform calls, with "Present N" at every present
    std::map<std::string, TSurface16> Images;
    std::map<uint64_t, TSurface16> MainImages; // main-scene frames whose strips are checked
    TSurface16 StartPicture, Background, Logo;
    TStripState URL, Greetings;
    std::string LogoName;

    // Returns the earliest matching record in presentation order, or null when none matches. The
    // pointer leads into Records, so it holds only while that vector is neither changed nor
    // destroyed.
    const TFrameRecord* First(const std::function<bool(const TFrameRecord&)>& p) const {
        for (const auto& r : Records)
            if (p(r)) return &r;
        return nullptr;
    }
    // A missing event gives -1. The tests pair a lower and an upper bound around an effect, and -1
    // fails the lower one, so a sound that was not played cannot pass as one played early.
    int IndexOf(const std::string& event, size_t from = 0) const {
        for (size_t i = from; i < Events.size(); ++i)
            if (Events[i] == event) return static_cast<int>(i);
        return -1;
    }
    int PresentIndex(uint64_t frame) const { return IndexOf("Present " + std::to_string(frame)); }
};

// The geometry is kept even for a null image; Bits then stays default-constructed.
TStripState CopyStrip(TImage* image, int32_t width, int32_t height, int32_t top) {
    TStripState s{width, height, top, {}};
    if (image) s.Bits = image->Bitmap();
    return s;
}

// The fixture is declared outside the inner block so that it outlives the harness, which is
// destroyed at the closing brace before the current catalogue is reset. What the tests need must
// be in run by then, because the log and the form go with the block.
TShowRun RunShow() {
    TShowRun run;
    TScratchDir dir;
    TFixtureCatalogue fixture;
    TResourceCatalogue::SetCurrent(&fixture.Catalogue());
    {
        TCallLog log;
        TShowHarness harness(1);
        uint64_t scrollersFrom = 0, urlWrapFrame = 0;
        harness.OnFrame = [&](const TFrameRecord& r, const TSurface16& image) {
            // The marker goes into the same log as the sound calls, so a call that lies between
            // "Present 80" and "Present 81" happened after frame 80 and before frame 81.
            TracePlatformCall("Present", std::to_string(r.Frame));
            run.Records.push_back(r);
            // The first image under a label wins. That is why the reveal and slide labels can be
            // offered on every frame of their scene and still hold its first frame.
            auto keep = [&](const std::string& label) {
                if (!run.Images.count(label)) run.Images[label] = image;
            };
            if (r.SceneState == StatePictureReveal) {
                keep("reveal-first");
                // The counter runs down in this scene, from 479 to 0 over 480 frames, so zero
                // marks the last one.
                if (r.SceneCounter == 0) keep("reveal-last");
            }
            if (r.SceneState == StateSlideStart) keep("slide-start");
            if (r.SceneState == StateBackgroundSlide) keep("slide-first");
            if (r.SceneState == StateLogoZoom)
                for (int32_t s : {1, 27, 135, 270})
                    if (r.SceneCounter == s) keep("zoom-" + std::to_string(s));
            if (r.SceneState == StateMain && r.ScrollersActive) {
                if (scrollersFrom == 0) scrollersFrom = r.Frame;
                // Keeps the frames on both sides of a wrap, where a wrong window is most likely to
                // show, plus a sample every 97 frames. The greetings move two columns a frame, so
                // their upper margin is one wider than that of the URL strip.
                const bool nearWrap = r.URLOffset <= 2 || r.URLOffset >= URLWidth - 1 ||
                                      r.GreetingsOffset <= 2 || r.GreetingsOffset >= GreetingsWidth - 2;
                if (nearWrap || (r.Frame - scrollersFrom) % 97 == 0) run.MainImages[r.Frame] = image;
                // Frame numbers start at 1, so 0 can mean "not seen yet". The first scroller frame
                // already has offset 2, which makes the first offset of 0 the wrap itself.
                if (urlWrapFrame == 0 && r.URLOffset == 0) urlWrapFrame = r.Frame;
            }
        };
        harness.Start();
        EXPECT_TRUE(harness.Showing());
        // Going on past the wrap brings the frames with offsets 0, 1 and 2 into MainImages, so the
        // restart of the strip is checked too.
        harness.RunUntil(
            [&](const TFrameRecord& r) { return urlWrapFrame != 0 && r.Frame > urlWrapFrame + 5; }, 20000);
        TMainForm& form = harness.Form();
        run.StartPicture = form.DXImageList->Items[5].DrawingSurface();
        run.Background = form.DXImageList->Items[2].DrawingSurface();
        run.Logo = form.DXImageList->Items[1].DrawingSurface();
        run.URL = CopyStrip(URLStrip, URLWidth, URLHeight, URLTop);
        run.Greetings = CopyStrip(GreetingsStrip, GreetingsWidth, GreetingsHeight, GreetingsTop);
        harness.Finish();
        // Read after Finish, so the list also holds the calls logged during shut-down.
        run.Events = log.Calls;
    }
    TResourceCatalogue::SetCurrent(nullptr);
    return run;
}

// GoogleTest calls SetUpTestSuite once before the first test of the suite and TearDownTestSuite
// after the last, so the long run happens once for all the cases below.
class ShowRunTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { Run = new TShowRun(RunShow()); }
    static void TearDownTestSuite() {
        delete Run;
        Run = nullptr;
    }
    static TShowRun* Run;

    // The pointers keep presentation order and lead into Run->Records, which lives until the suite
    // is torn down. Index 0 is the first frame of the scene; a scene without frames gives an empty
    // vector.
    static std::vector<const TFrameRecord*> InState(int32_t state) {
        std::vector<const TFrameRecord*> found;
        for (const auto& r : Run->Records)
            if (r.SceneState == state) found.push_back(&r);
        return found;
    }
};

TShowRun* ShowRunTest::Run = nullptr;

TEST_F(ShowRunTest, ScenesLastTheirPresentedFramesAndTwoTicksPresentTwice) {
    const auto& records = Run->Records;
    ASSERT_GT(records.size(), 3000u);
    EXPECT_EQ(records[0].Tick, 0u) << "the display initialisation presents two black frames";
    EXPECT_EQ(records[1].Tick, 0u);
    EXPECT_EQ(InState(StatePictureReveal).size(), 480u);
    EXPECT_EQ(InState(StateSlideStart).size(), 1u);
    EXPECT_EQ(InState(StateBackgroundSlide).size(), 480u);
    EXPECT_EQ(InState(StateLogoZoom).size(), 270u);
    // The ball stage's last frame presents with the state already switched to the main scene.
    EXPECT_EQ(InState(StateBallsAppear).size(), 485u);

    // Ticks that present twice: the end of the reveal (full picture, then the first slide image) and
    // the end of the ball stage (ball block, then main block).
    std::vector<std::pair<int32_t, int32_t>> doubles;
    // Neighbouring records with the same tick come from one tick that presented twice. Tick 0 is
    // left out because the two black frames of the initialisation share it.
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i].Tick == records[i - 1].Tick && records[i].Tick > 0)
            doubles.push_back({records[i - 1].SceneState, records[i].SceneState});
    EXPECT_EQ(doubles, (std::vector<std::pair<int32_t, int32_t>>{{StateSlideStart, StateBackgroundSlide},
                                                                 {StateMain, StateMain}}));
    const auto* ballEnd = Run->First([](const TFrameRecord& r) { return r.SceneState == StateMain; });
    ASSERT_NE(ballEnd, nullptr);
    const auto* firstBall =
        Run->First([](const TFrameRecord& r) { return r.SceneState == StateBallsAppear; });
    // Both ends count, hence the + 1: the 485 frames recorded as ball stage and the one that
    // already carries the main state make 486.
    EXPECT_EQ(ballEnd->Frame - firstBall->Frame + 1, 486u);

    // Every tick of the opening presents; the states never go back.
    const std::vector<int32_t> order{StateDecrunch, StatePictureReveal, StateSlideStart, StateBackgroundSlide,
                                     StateLogoZoom, StateBallsAppear,   StateMain};
    size_t at = 0;
    for (const auto& r : records) {
        // The position in the order only moves forward. A reveal frame after a zoom frame would
        // start at index 4, find no match at 5 or 6 and reach 7, the size of the list, which fails
        // the assertion. A scene left out would pass here; the frame counts above catch that.
        while (at < order.size() && order[at] != r.SceneState)
            ++at;
        ASSERT_LT(at, order.size()) << "frame " << r.Frame << " went back to "
                                    << SceneStateName(r.SceneState);
    }
}

TEST_F(ShowRunTest, DecrunchEndsInTheFirstFrameAfterTimer2AndStartsTuneTen) {
    const auto& records = Run->Records;
    // Timer2 is enabled right after the second black frame. A tick starts at the time of the present
    // before it: the last tick of bands starts before 3587 ms have passed, the first reveal tick after.
    const uint64_t enabledUs = records[1].TimeUs;
    const auto decrunch = InState(StateDecrunch);
    ASSERT_GE(decrunch.size(), 3u);
    const auto* lastDecrunch = decrunch.back();
    const auto* firstReveal = InState(StatePictureReveal).front();
    EXPECT_FALSE(lastDecrunch->DecrunchDone);
    EXPECT_TRUE(firstReveal->DecrunchDone);
    EXPECT_EQ(firstReveal->Tick, lastDecrunch->Tick + 1);
    // The time of one present is the start of the next tick. The last band frame but one therefore
    // gives the start of the last band tick, and the last band frame gives the start of the first
    // reveal tick.
    EXPECT_LT(decrunch[decrunch.size() - 2]->TimeUs - enabledUs, 3587000u);
    // The added 1000 us allow for the whole milliseconds. Enabled at 0.9 ms and tested at 3587.1
    // ms, the timer counts from 0 to 3587, although only 3586.2 ms have passed; with the allowance
    // that is 3587.2.
    EXPECT_GE(lastDecrunch->TimeUs - enabledUs + 1000, 3587000u); // the timer counts whole ms
    EXPECT_EQ(firstReveal->SceneCounter, 479);
    EXPECT_EQ(firstReveal->CurrentMod, 10);

    // The tune starts between the last bands and the first reveal image, and not before.
    const int play = Run->IndexOf("BASSMOD_MusicPlay");
    EXPECT_GT(play, Run->PresentIndex(lastDecrunch->Frame));
    EXPECT_LT(play, Run->PresentIndex(firstReveal->Frame));
}

TEST_F(ShowRunTest, EffectsArePlayedAtTheirPlaces) {
    const int decrunch = Run->IndexOf("PlayWave Decrunch");
    EXPECT_GT(decrunch, Run->PresentIndex(2));
    EXPECT_LT(decrunch, Run->PresentIndex(3));

    const auto* slideStart = InState(StateSlideStart).front();
    const int commodore = Run->IndexOf("PlayWave+wait Commodore");
    // Both presents belong to the same tick: the full picture is shown, the effect is played, then
    // the first slide image follows.
    EXPECT_GT(commodore, Run->PresentIndex(slideStart->Frame));
    EXPECT_LT(commodore, Run->PresentIndex(slideStart->Frame + 1));

    const auto* lastSlide = InState(StateBackgroundSlide).back();
    const int woosh = Run->IndexOf("PlayWave Woosh");
    EXPECT_GT(woosh, Run->PresentIndex(lastSlide->Frame));
    EXPECT_LT(woosh, Run->PresentIndex(lastSlide->Frame + 1));

    // The ball stage's five plops come right before the presents of its frames 81, 162, ... 405.
    const uint64_t stageStart = InState(StateBallsAppear).front()->Frame;
    int from = 0;
    for (uint64_t n = 1; n <= 5; ++n) {
        // The stage's frames are counted from 1, so its 81st frame is stageStart + 80 and its
        // 405th is stageStart + 404.
        const uint64_t frame = stageStart + 81 * n - 1;
        const int plop = Run->IndexOf("PlayWave Plop", static_cast<size_t>(from));
        EXPECT_GT(plop, Run->PresentIndex(frame - 1)) << n;
        EXPECT_LT(plop, Run->PresentIndex(frame)) << n;
        // The search resumes behind the plop just found; without this step all five rounds would
        // find the first one.
        from = plop + 1;
    }
}

TEST_F(ShowRunTest, RevealUncoversFromTheBottomAndTheSlideCoversFromTheTop) {
    const TSurface16& picture = Run->StartPicture;
    const TSurface16& background = Run->Background;
    auto rowEquals = [](const TSurface16& image, int32_t y, const TSurface16& source, int32_t sy) {
        return std::equal(image.Row(y), image.Row(y) + 640, source.Row(sy));
    };
    auto rowBlack = [](const TSurface16& image, int32_t y) {
        return std::all_of(image.Row(y), image.Row(y) + 640, [](uint16_t p) { return p == 0; });
    };
    // After one step only the bottom row of the picture is uncovered, and it already stands at its
    // final place: the picture is revealed, not moved.
    const TSurface16& first = Run->Images.at("reveal-first");
    EXPECT_TRUE(rowBlack(first, 0));
    EXPECT_TRUE(rowBlack(first, 478));
    EXPECT_TRUE(rowEquals(first, 479, picture, 479));

    for (const char* label : {"reveal-last", "slide-start"}) {
        const TSurface16& whole = Run->Images.at(label);
        for (int32_t y = 0; y < 480; ++y)
            ASSERT_TRUE(rowEquals(whole, y, picture, y)) << label << " row " << y;
    }
    const TSurface16& slide = Run->Images.at("slide-first");
    // The background does move. Its lowest row enters at the top of the screen first, while the
    // other 479 rows still show the start picture.
    EXPECT_TRUE(rowEquals(slide, 0, background, 479));
    for (int32_t y = 1; y < 480; ++y)
        ASSERT_TRUE(rowEquals(slide, y, picture, y)) << y;
}

TEST_F(ShowRunTest, ZoomStretchesTheLogoIntoItsRectangleOverTheBackground) {
    ASSERT_EQ(Run->Logo.Width(), 624);
    ASSERT_EQ(Run->Logo.Height(), 185);
    // The top edge equals the step, and the size is the logo's scaled by step / 270 and rounded.
    // For step 27 the width is 62.4, so 62, and the height 18.5, so 19; the left edge is (640 -
    // 62) / 2 = 289, which gives right 351 and bottom 46.
    const struct {
        int32_t Step;
        TRect Rect;
    } cases[] = {{1, {319, 1, 321, 2}},
                 {27, {289, 27, 351, 46}},
                 {135, {164, 135, 476, 228}},
                 {270, {8, 270, 632, 455}}};
    for (const auto& c : cases) {
        const TSurface16& image = Run->Images.at("zoom-" + std::to_string(c.Step));
        const TRect& r = c.Rect;
        // The fixture logo has no black, so the rectangle is covered exactly.
        EXPECT_EQ(image.At(r.Left, r.Top), Run->Logo.At(0, 0)) << c.Step;
        // The last pixel of the rectangle takes the logo pixel found by integer division, rounding
        // down. At step 27 that is column 61 * 624 / 62 = 613 and row 18 * 185 / 19 = 175; at step
        // 270 it is the logo's own last pixel, 623 and 184.
        EXPECT_EQ(image.At(r.Right - 1, r.Bottom - 1),
                  Run->Logo.At((r.Width() - 1) * 624 / r.Width(), (r.Height() - 1) * 185 / r.Height()))
            << c.Step;
        // One pixel just outside each of the four edges must still be background, which pins the
        // rectangle to the exact column and row.
        for (auto [x, y] :
             {std::pair{r.Left - 1, r.Top}, {r.Right, r.Top}, {r.Left, r.Top - 1}, {r.Left, r.Bottom}})
            EXPECT_EQ(image.At(x, y), Run->Background.At(x, y)) << c.Step << " at " << x << "," << y;
    }
    // Step 270 lies where the resting logo is drawn from the next frame on.
    const auto* rest = Run->First([](const TFrameRecord& r) { return r.SceneState == StateBallsAppear; });
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->SceneCounter, 271);
}

TEST_F(ShowRunTest, BallStageCreatesFiveGrowBallsEightyOneFramesApart) {
    const auto stage = InState(StateBallsAppear);
    // Neighbouring places lie 49 columns and 26 rows apart.
    const struct { double X, Y; } places[] = {{121, 35}, {170, 61}, {219, 87}, {268, 113}, {317, 139}};
    for (size_t n = 1; n <= 5; ++n) {
        // The stage vector counts from 0, so index 81 * n - 1 is frame 81 * n, in which ball n
        // appears, and the index before it is the last frame without that ball.
        const TFrameRecord& before = *stage[81 * n - 2];
        const TFrameRecord& at = *stage[81 * n - 1];
        EXPECT_EQ(at.BallsSpawned, static_cast<int32_t>(n));
        EXPECT_EQ(before.BallsSpawned, static_cast<int32_t>(n - 1));
        ASSERT_FALSE(at.Sprites.empty());
        // The newest sprite is the grow ball, moved once already: cell 5.
        const TSpriteRecord& grow = at.Sprites.back();
        EXPECT_EQ(grow.Class, "TGrowBall") << n;
        EXPECT_EQ(grow.X, places[n - 1].X);
        EXPECT_EQ(grow.Y, places[n - 1].Y);
        EXPECT_EQ(grow.Z, 1);
        EXPECT_EQ(grow.Cell, 5);
    }
    // Seven frames after its creation the first grow ball has become a ball at its place.
    const TFrameRecord& later = *stage[81 + 6 - 1];
    ASSERT_EQ(later.Sprites.size(), 1u);
    EXPECT_EQ(later.Sprites[0].Class, "TBall");
    EXPECT_EQ(later.Sprites[0].X, 121);
    EXPECT_EQ(later.Sprites[0].Cell, 0);
}

TEST_F(ShowRunTest, MainSceneKeepsFiveBallsAndABoundedNumberOfLetters) {
    size_t maxSprites = 0, plops = 0, successors = 0;
    for (const auto& r : Run->Records) {
        if (r.SceneState != StateMain) continue;
        size_t balls = 0, letters = 0;
        for (const auto& s : r.Sprites) {
            // Both classes count as balls, so a place being refilled by a grow ball still keeps
            // the total at five.
            balls += s.Class == "TBall" || s.Class == "TGrowBall";
            letters += s.Class == "TBigFont";
        }
        ASSERT_EQ(balls, 5u) << "frame " << r.Frame;
        ASSERT_LE(letters, 17u) << "frame " << r.Frame;
        if (!r.ScrollersActive) {
            ASSERT_EQ(letters, 0u) << "frame " << r.Frame;
        }
        maxSprites = std::max(maxSprites, r.Sprites.size());
        // A successor shows up unmoved in the frame its predecessor left.
        for (const auto& s : r.Sprites)
            successors += s.Class == "TGrowBall" && s.Z == 2 && s.Cell == 7;
    }
    for (const auto& e : Run->Events)
        plops += e == "PlayWave Plop";
    EXPECT_GE(successors, 1u) << "a ball left and was replaced";
    // Five plops come from the ball stage, the others from replacements in the main scene.
    EXPECT_EQ(plops, 5 + successors) << "each leaving ball plops once";
    // Five balls and at most 17 letters make 22.
    EXPECT_LE(maxSprites, 22u);
}

TEST_F(ShowRunTest, LettersStartAtOnceAndFollowThePath) {
    const auto* start = Run->First([](const TFrameRecord& r) { return r.ScrollersActive; });
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->SceneState, StateMain);
    // The offsets start at 1 and have already advanced by their steps of 1 and 2 when the first
    // scroller frame is recorded.
    EXPECT_EQ(start->URLOffset, 2);
    EXPECT_EQ(start->GreetingsOffset, 3);
    EXPECT_EQ(start->BigFontTextPos, 1);
    const TSpriteRecord& letter = start->Sprites.back();
    EXPECT_EQ(letter.Class, "TBigFont");
    EXPECT_EQ(letter.X, 880);
    EXPECT_EQ(letter.Y, 0);
    EXPECT_EQ(letter.Z, 3);
    const TFrameRecord& next = Run->Records[start->Frame]; // records are numbered from 1
    ASSERT_EQ(next.Frame, start->Frame + 1);
    const auto it = std::find_if(next.Sprites.begin(), next.Sprites.end(),
                                 [](const TSpriteRecord& s) { return s.Class == "TBigFont"; });
    ASSERT_NE(it, next.Sprites.end());
    // The letter moves four columns to the left per frame.
    EXPECT_EQ(it->X, 876);
    EXPECT_NEAR(it->Y, 82.3986, 5e-5);
    EXPECT_EQ(it->Cell, 40) << "the text begins with spaces";
}

TEST_F(ShowRunTest, StripOffsetsAdvanceOncePerFrameAndWrapToZero) {
    const int32_t urlWidth = Run->URL.Width, greetingsWidth = Run->Greetings.Width;
    ASSERT_GT(urlWidth, 640);
    std::vector<const TFrameRecord*> frames;
    for (const auto& r : Run->Records)
        if (r.ScrollersActive) frames.push_back(&r);
    ASSERT_GT(frames.size(), static_cast<size_t>(urlWidth));
    // A model of the two counters runs beside the recorded ones. They step first and wrap on
    // exceeding the width, not on reaching it, so the width itself can be shown. With a width of
    // 1000 the greetings would go 3, 5, ... 999, 0 and on the next pass 2, 4, ... 1000, 0.
    int32_t url = 1, greetings = 1, urlWraps = 0, greetingsWraps = 0;
    for (const auto* r : frames) {
        url += 1;
        if (url > urlWidth) {
            url = 0;
            ++urlWraps;
        }
        greetings += 2;
        if (greetings > greetingsWidth) {
            greetings = 0;
            ++greetingsWraps;
        }
        ASSERT_EQ(r->URLOffset, url) << "frame " << r->Frame;
        ASSERT_EQ(r->GreetingsOffset, greetings) << "frame " << r->Frame;
    }
    EXPECT_EQ(urlWraps, 1);
    EXPECT_GE(greetingsWraps, 1);
    // The URL strip shows W, then 0: both windows are empty.
    EXPECT_EQ(Run->First([&](const TFrameRecord& r) { return r.ScrollersActive && r.URLOffset == 0; })->Frame,
              Run->First([&](const TFrameRecord& r) {
                     return r.ScrollersActive && r.URLOffset == urlWidth;
                 })->Frame +
                  1);
}

TEST_F(ShowRunTest, StripsAreLaidOutAboveTheBottomEdgeAndHoldOnlyBlackAndWhite) {
    const TStripState& g = Run->Greetings;
    const TStripState& u = Run->URL;
    // The greetings end at row 473, leaving six rows free at the bottom of the 480, and one free
    // row separates the two strips.
    EXPECT_EQ(g.Top, 474 - g.Height);
    EXPECT_EQ(u.Top, g.Top - 1 - u.Height);
    EXPECT_EQ(g.Bits.Width(), g.Width);
    EXPECT_EQ(u.Bits.Height(), u.Height);
    for (const TStripState* s : {&g, &u}) {
        bool white = false;
        for (int32_t y = 0; y < s->Height; ++y)
            for (int32_t x = 0; x < s->Width; ++x) {
                const uint16_t p = s->Bits.At(x, y);
                ASSERT_TRUE(p == 0 || p == 0xFFFF) << x << "," << y;
                // The first 640 columns are one screen width of black. At offset 0 the window is
                // therefore empty, like the window at the strip's full width, and the text enters
                // from the right edge without a jump at the wrap.
                if (x < 640) {
                    ASSERT_EQ(p, 0) << "lead-in column " << x;
                }
                white |= p == 0xFFFF;
            }
        EXPECT_TRUE(white);
    }
}

// Where no sprite lies, a strip row of the screen is the scene (background and logo) ORed with the
// strip's window.
constexpr int32_t LogoLeft = 8, LogoTop = 270;

TEST_F(ShowRunTest, StripWindowsAreOrCopiedAtTheirOffsets) {
    ASSERT_GT(Run->MainImages.size(), 10u);
    size_t whitePixels = 0, checked = 0;
    for (const auto& [frame, image] : Run->MainImages) {
        // Frames are numbered from 1 and the vector from 0.
        const TFrameRecord& r = Run->Records[frame - 1];
        ASSERT_EQ(r.Frame, frame);
        for (const auto& [strip, offset] :
             {std::pair{&Run->URL, r.URLOffset}, {&Run->Greetings, r.GreetingsOffset}})
            for (int32_t row = 0; row < strip->Height; ++row) {
                const int32_t y = strip->Top + row;
                for (int32_t x = 0; x < 640; ++x) {
                    // Pixels that a sprite might cover are skipped, since letters and balls can
                    // lie over the strips. The box is a generous one with a pixel of margin: a
                    // sprite at 121, 35 excludes columns 120 to 361 and rows 34 to 149.
                    bool covered = false;
                    for (const auto& s : r.Sprites)
                        covered |= x >= static_cast<int32_t>(s.X) - 1 &&
                                   x < static_cast<int32_t>(s.X) + 241 &&
                                   y >= static_cast<int32_t>(s.Y) - 1 && y < static_cast<int32_t>(s.Y) + 115;
                    if (covered) continue;
                    const int32_t c = offset + x;
                    // Columns past the end of the strip read as black, so the window runs empty
                    // near the wrap instead of showing the start of the strip again.
                    const uint16_t bits = c < strip->Width ? strip->Bits.At(c, row) : 0;
                    // Under the strip: the background, or the resting logo where it reaches down.
                    uint16_t under = Run->Background.At(x, y);
                    const int32_t lx = x - LogoLeft, ly = y - LogoTop;
                    // A logo pixel of 0 is transparent and leaves the background in place.
                    if (lx >= 0 && lx < Run->Logo.Width() && ly >= 0 && ly < Run->Logo.Height() &&
                        Run->Logo.At(lx, ly))
                        under = Run->Logo.At(lx, ly);
                    ASSERT_EQ(image.At(x, y), under | bits)
                        << "frame " << frame << " at " << x << "," << y << " offset " << offset;
                    whitePixels += bits != 0;
                    ++checked;
                }
            }
    }
    // These two floors keep the test from passing on nothing, as it would if every pixel were
    // skipped as covered or the windows held no text.
    EXPECT_GT(whitePixels, 1000u);
    EXPECT_GT(checked, 100000u);
}

// A readable excerpt of the opening: every change of scene, every tick that presents twice, every
// change of the sprite count, and every 60th frame.
std::string OpeningExcerpt(const std::vector<TFrameRecord>& records) {
    std::ostringstream out;
    const TFrameRecord* previous = nullptr;
    for (const auto& r : records) {
        const bool keep = !previous || r.SceneState != previous->SceneState || r.Tick == previous->Tick ||
                          r.Sprites.size() != previous->Sprites.size() || r.Frame % 60 == 0;
        if (keep) out << FormatFrameRecord(r, false, true) << "\n";
        // Updated for records that are not printed as well, so each comparison is with the frame
        // directly before and not with the last line written.
        previous = &r;
        if (r.ScrollersActive && r.BigFontTextPos >= 3) break;
    }
    return out.str();
}

TEST_F(ShowRunTest, OpeningMatchesTheGoldenTrace) {
    const std::string path = QV_SHOW_GOLDEN_DIR "/opening.trace";
    const std::string actual = OpeningExcerpt(Run->Records);
    // It is enough that the variable is set; a value of 0 rewrites the file as well.
    if (std::getenv("QV_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; run with QV_UPDATE_GOLDEN=1 to write it";
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    std::istringstream a(actual), e(expected);
    std::string la, le;
    for (int line = 1;; ++line) {
        // Both streams are read in each round. If one ends first, its string is left empty and
        // differs from the next line of the other, so a trace that is too short or too long fails
        // as well.
        const bool ha = static_cast<bool>(std::getline(a, la)), he = static_cast<bool>(std::getline(e, le));
        if (!ha && !he) break;
        ASSERT_EQ(la, le) << "first difference at line " << line << " of " << path
                          << " (QV_UPDATE_GOLDEN=1 rewrites it after a deliberate change)";
    }
}

// The same show with some ticks in which the ready test fails: they change nothing, so every frame
// presented afterwards is the frame the uninterrupted run presents.
TEST(SkippedFrameTest, AFrameThatCannotBeDrawnChangesNothing) {
    TScratchDir dir;
    TFixtureCatalogue fixture;
    TResourceCatalogue::SetCurrent(&fixture.Catalogue());
    // The skip points must ascend and stay below the total, because the frames still to run are
    // formed by unsigned subtraction: 40, then 300 - 40 = 260, and so on.
    const uint64_t frames = 1700, skipsAt[] = {40, 300, 1000, 1530};
    auto run = [&](bool skip) {
        std::vector<std::string> lines;
        // Both runs use the same seed, without which their random draws, and so their frames,
        // could not be compared.
        TShowHarness harness(7);
        harness.OnFrame = [&](const TFrameRecord& r, const TSurface16&) {
            const std::string line = FormatFrameRecord(r, false, true);
            // The skipping run has three extra ticks behind it after each skip point, twelve in
            // the end, so the tick count is the part that may differ between the runs.
            lines.push_back(line.substr(line.find('|'))); // without the tick count
        };
        harness.Start();
        for (uint64_t at : skipsAt) {
            EXPECT_TRUE(harness.RunFrames(at - harness.Frames()));
            if (!skip) continue;
            const TFrameRecord before = harness.Snapshot();
            const uint32_t seed = RandomGenerator().SeedValue();
            const uint64_t ticks = harness.Ticks();
            harness.SetSurfacesLost(true);
            EXPECT_TRUE(harness.RunTicks(3));
            EXPECT_EQ(harness.Ticks(), ticks + 3);
            EXPECT_EQ(harness.Frames(), at) << "nothing presented";
            EXPECT_EQ(RandomGenerator().SeedValue(), seed) << "no random draws";
            TFrameRecord after = harness.Snapshot();
            // The three ticks are expected to count, so the tick is evened out before the rest of
            // the state is compared.
            after.Tick = before.Tick;
            EXPECT_EQ(FormatFrameRecord(after), FormatFrameRecord(before));
            harness.SetSurfacesLost(false);
        }
        EXPECT_TRUE(harness.RunFrames(frames - harness.Frames()));
        harness.Finish();
        return lines;
    };
    const auto straight = run(false);
    const auto skipped = run(true);
    TResourceCatalogue::SetCurrent(nullptr);
    ASSERT_EQ(straight.size(), skipped.size());
    for (size_t i = 0; i < straight.size(); ++i)
        ASSERT_EQ(skipped[i], straight[i]) << "frame " << i + 1;
}

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// Switching the effects off early silences none of the opening's effects.
TEST(OpeningEffectsTest, PlayWhateverTheEffectsSwitchSays) {
    TScratchDir dir;
    TFixtureCatalogue fixture;
    TResourceCatalogue::SetCurrent(&fixture.Catalogue());
    {
        TCallLog log;
        TShowHarness harness(3);
        harness.Start();
        EXPECT_TRUE(harness.RunFrames(10));
        // Frame 10 comes after the Decrunch effect, which plays before frame 3, and before the
        // other effects, so those have to sound with the switch already off.
        harness.Key('s');
        // The first frame in the main state is the last of the ball stage, so all five plops have
        // been played and no replacement has added another.
        EXPECT_TRUE(harness.RunUntil([](const TFrameRecord& r) { return r.SceneState == StateMain; }, 5000));
        EXPECT_FALSE(harness.Matched().SfxEnabled);
        std::map<std::string, int> plays;
        for (const auto& e : log.Calls)
            if (e.rfind("PlayWave", 0) == 0) ++plays[e];
        EXPECT_EQ(plays, (std::map<std::string, int>{{"PlayWave Decrunch", 1},
                                                     {"PlayWave+wait Commodore", 1},
                                                     {"PlayWave Woosh", 1},
                                                     {"PlayWave Plop", 5}}));
        harness.Finish();
    }
    TResourceCatalogue::SetCurrent(nullptr);
}

} // namespace
} // namespace qv::test
