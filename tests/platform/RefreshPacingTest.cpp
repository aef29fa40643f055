// Frame pacing on displays of chosen refresh rates, and the picture's place in any output size.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/headless/HeadlessVideo.h"
#include "platform/sdl/PictureFit.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/FramePacer.h"

namespace qv {
namespace {

// Checks that frames are held for whole display refreshes so that the show keeps sixty frames a
// second, and that the picture is placed properly in outputs of many sizes. The pacer is first
// tested alone against a table of refresh patterns. The display tests then drive TDXDraw with a
// fake display whose presents move a virtual clock, and look up their expected patterns in the
// same table. Time there is read from the virtual clock, so the totals can be checked almost to
// the microsecond. The last test is plain geometry and needs neither clock nor display.
struct TRefreshCase {
    int32_t ReportedHz;
    std::vector<int32_t> Pattern; // refreshes per frame, repeating
};

// A pattern is the step between running totals of frames * hz / 60, rounded down. At 144 Hz the
// totals are 2, 4, 7, 9, 12, which gives 2, 2, 3, 2, 3.
const std::vector<TRefreshCase> RefreshCases = {
    {60, {1}},
    {59, {1}}, // 59.94 Hz, as the display rounds it
    {75, {1, 1, 1, 2}},
    {120, {2}},
    {144, {2, 2, 3, 2, 3}},
    {165, {2, 3, 3, 3}},
    {240, {4}},
    {50, {0, 1, 1, 1, 1, 1}}, // slower than the show: one frame in six is dropped
};

TEST(FramePacer, HoldsEachFrameForWholeRefreshesSixtyFramesASecond) {
    for (const TRefreshCase& c : RefreshCases) {
        SCOPED_TRACE(c.ReportedHz);
        const int32_t hz = NominalRefreshRate(c.ReportedHz);
        TFramePacer pacer(hz);
        int64_t refreshes = 0;
        for (int frame = 0; frame < 60 * 10; ++frame) {
            const int32_t n = pacer.NextFrameRefreshes();
            ASSERT_EQ(n, c.Pattern[frame % c.Pattern.size()]) << "frame " << frame;
            refreshes += n;
            // Never ahead or behind the display by a whole refresh.
            const int64_t ideal = int64_t(frame + 1) * hz;
            // Both sides are scaled by 60 to stay in whole numbers. At 144 Hz after three frames,
            // 7 * 60 = 420 is at most 3 * 144 = 432, and 480 is above it.
            ASSERT_LE(refreshes * 60, ideal);
            ASSERT_GT(refreshes * 60 + 60, ideal);
        }
        EXPECT_EQ(refreshes, 10 * hz); // 600 frames in exactly 10 s of refreshes
    }
}

TEST(FramePacer, NominalRatesUndoOnlyTheRoundingOfMultiplesOfSixty) {
    // A rate one off a multiple of sixty snaps to it, and a negative one becomes 0. 143 stays
    // because its neighbour 144 is no such multiple, and so does 29 beside 30.
    const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 0},     {-1, 0},    {59, 60},   {61, 60},
                                                            {119, 120}, {143, 143}, {144, 144}, {165, 165},
                                                            {239, 240}, {75, 75},   {30, 30},   {29, 29}};
    for (const auto& [reported, nominal] : cases)
        EXPECT_EQ(NominalRefreshRate(reported), nominal) << reported;
}

// A display whose presents wait for its next refresh: each one moves the clock on by a refresh
// period, as a present that waits for the vertical blank does.
class TRefreshVideo : public THeadlessVideo {
  public:
    TRefreshVideo(TVirtualClock& clock, int32_t hz, bool waits) : FClock(clock), FHz(hz), FWaits(waits) {}
    int32_t RefreshRate() override { return FHz; }
    bool OpenFrameBuffer(bool vsync) override {
        AskedVsync = vsync;
        return THeadlessVideo::OpenFrameBuffer(vsync);
    }
    void Present(const TSurface16& frame) override {
        Shown.push_back(1);
        THeadlessVideo::Present(frame);
        Refresh();
    }
    void PresentAgain() override {
        // Adds to the frame shown last, so a Present must have come first: back() needs a
        // non-empty list.
        ++Shown.back();
        Refresh();
    }
    std::vector<int32_t> Shown; // refreshes of each presented frame
    bool AskedVsync = false;

  private:
    void Refresh() {
        // A display with rate 0 must be made with waits off, as the division below needs a rate
        // above zero.
        if (!FWaits) return;
        FPhaseUs += 1000000;
        FClock.AdvanceUs(FPhaseUs / FHz);
        // The remainder is carried over so that rounding never builds up. At 144 Hz a refresh is
        // 6944 us with 64 left over, yet 144 refreshes take exactly 1000000 us.
        FPhaseUs %= FHz;
    }
    TVirtualClock& FClock;
    int32_t FHz;
    bool FWaits;
    uint64_t FPhaseUs = 0;
};

class RefreshDisplayTest : public ::testing::Test {
  protected:
    TRefreshVideo& Start(int32_t hz, bool waits = true) {
        auto video = std::make_unique<TRefreshVideo>(Clock, hz, waits);
        // Taken before the pointer is moved into the configuration; the move changes the owner,
        // not the object's address.
        TRefreshVideo& v = *video;
        TPlatformConfig config;
        config.Clock = &Clock;
        config.Video = std::move(video);
        Application().Configure(std::move(config));
        Application().Initialize();
        Draw.Display.BitCount = 16;
        Draw.Initialize();
        return v;
    }
    void TearDown() override {
        Draw.Finalize();
        Application().Configure({});
    }
    TVirtualClock Clock;
    TDXDraw Draw{nullptr};
};

TEST_F(RefreshDisplayTest, FramesAreHeldForThePacersRefreshesAndTheShowKeepsSixtyASecond) {
    for (int32_t hz : {60, 75, 120, 144}) {
        SCOPED_TRACE(hz);
        // The result is used without a check for the end, so each rate in the loop must have a row
        // in the table.
        const auto& c = *std::find_if(RefreshCases.begin(), RefreshCases.end(),
                                      [&](const TRefreshCase& r) { return r.ReportedHz == hz; });
        TRefreshVideo& video = Start(hz);
        EXPECT_TRUE(video.AskedVsync);
        const uint64_t from = Clock.NowUs();
        // 120 frames are whole repeats of patterns of length 1, 4 and 5. At 75 Hz that is 30
        // repeats of 5 refreshes, 150 in all.
        for (int frame = 0; frame < 120; ++frame)
            Draw.Flip();
        ASSERT_EQ(video.Shown.size(), 120u);
        for (size_t i = 0; i < video.Shown.size(); ++i)
            ASSERT_EQ(video.Shown[i], c.Pattern[i % c.Pattern.size()]) << "frame " << i;
        // No sleeping besides the waits for the display: 120 frames are 2 s of refreshes.
        EXPECT_NEAR(double(Clock.NowUs() - from), 2e6, 1.0);
        EXPECT_TRUE(Draw.PacedByRefresh());
        // Ends this round before the next Start. The fixture calls it again after the last round,
        // so it has to bear being run twice.
        TearDown();
    }
}

TEST_F(RefreshDisplayTest, WithoutARefreshRateTheClockPacesOnePresentPerFrame) {
    TRefreshVideo& video = Start(0, false);
    EXPECT_FALSE(video.AskedVsync);
    for (int frame = 0; frame < 60; ++frame)
        Draw.Flip();
    EXPECT_EQ(video.Shown, std::vector<int32_t>(60, 1));
    // A sixtieth of a second is no whole number of microseconds: sixty waits of 16666 would end at
    // 999960, so the fraction has to be kept.
    EXPECT_EQ(Clock.NowUs(), 1000000u);
}

TEST_F(RefreshDisplayTest, PresentsThatDoNotWaitFallBackToTheClock) {
    // The display claims 144 Hz, but its presents return without moving the clock.
    TRefreshVideo& video = Start(144, false);
    for (int frame = 0; frame < 120; ++frame)
        Draw.Flip();
    EXPECT_FALSE(Draw.PacedByRefresh());
    // Once the clock paces, every frame is one present at its own sixtieth of a second.
    const size_t before = video.Shown.size();
    const uint64_t from = Clock.NowUs();
    for (int frame = 0; frame < 60; ++frame)
        Draw.Flip();
    EXPECT_EQ(std::vector<int32_t>(video.Shown.begin() + before, video.Shown.end()),
              std::vector<int32_t>(60, 1));
    // The tolerance is a little more than one frame of 16667 us.
    EXPECT_NEAR(double(Clock.NowUs() - from), 1e6, 20000.0);
}

// Expected holds edges, not a size. At 1920x1080 the doubled picture is 1280x960, so the bars are
// 320 and 60 and the right edge is 320 + 1280 = 1600.
struct TFitCase {
    int32_t OutW, OutH;
    TRect Expected;
};

TEST(FitPicture, LargestWholeScaleCentredWithBarsOrShrunkWithItsAspect) {
    const std::vector<TFitCase> cases = {
        {640, 480, {0, 0, 640, 480}},
        {1920, 1080, {320, 60, 1600, 1020}},
        {1280, 1024, {0, 32, 1280, 992}},
        {1280, 960, {0, 0, 1280, 960}},
        {3840, 2160, {640, 120, 3200, 2040}},
        {1279, 959, {319, 239, 959, 719}}, // just short of 2x
        {2560, 1600, {320, 80, 2240, 1520}},
        {800, 600, {80, 60, 720, 540}},
        {320, 480, {0, 120, 320, 360}},
        {640, 240, {160, 0, 480, 240}}, // smaller: shrunk
        {0, 480, {}},
        {640, -1, {}},
    };
    for (const TFitCase& c : cases) {
        const TRect r = FitPicture(c.OutW, c.OutH);
        EXPECT_EQ(r.Left, c.Expected.Left) << c.OutW << "x" << c.OutH;
        EXPECT_EQ(r.Top, c.Expected.Top) << c.OutW << "x" << c.OutH;
        EXPECT_EQ(r.Right, c.Expected.Right) << c.OutW << "x" << c.OutH;
        EXPECT_EQ(r.Bottom, c.Expected.Bottom) << c.OutW << "x" << c.OutH;
    }
    // The scale does not drop below 1, even for 600x400, where the picture does not fit.
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> windows = {
        {640, 480, 1}, {1920, 1080, 2}, {1920, 1040, 2}, {1280, 1024, 2}, {3840, 2160, 4}, {600, 400, 1}};
    for (const auto& [w, h, scale] : windows)
        EXPECT_EQ(WholeScaleThatFits(w, h), scale) << w << "x" << h;
}

} // namespace
} // namespace qv
