// Without the focus the show pauses: the frame timer makes no calls, the loop sleeps instead of
// spinning, the effects are muted; with the focus back the frames go on exactly where they were.
#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "platform/toolkit/DXSounds.h"
#include "tests/support/Fixtures.h"
#include "tools/harness/Harness.h"

namespace qv::test {
namespace {

using K = TInputEvent::TKind;

bool MainWithScrollers(const TFrameRecord& r) {
    return r.SceneState == StateMain && r.ScrollersActive;
}

// The frames a harness presents from now on, as time-free trace lines with every sprite.
std::vector<std::string> NextFrames(TShowHarness& harness, uint64_t count) {
    std::vector<std::string> lines;
    harness.OnFrame = [&](const TFrameRecord& r, const TSurface16&) {
        lines.push_back(FormatFrameRecord(r, false));
    };
    harness.RunFrames(count);
    harness.OnFrame = nullptr;
    return lines;
}

struct TFocusCase {
    const char* Name;
    std::vector<K> Leave, Return; // window events as SDL reports them
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const TFocusCase& c, std::ostream* os) {
    *os << c.Name;
}

class Focus : public ::testing::TestWithParam<TFocusCase> {};

TEST_P(Focus, AwayTheShowPausesWithoutSpinningAndResumesWhereItWas) {
    TScratchDir dir;
    constexpr uint64_t Frames = 400;
    constexpr int AwayPasses = 100;
    std::vector<std::string> uninterrupted;
    {
        TShowHarness reference(1);
        reference.Start();
        ASSERT_TRUE(reference.RunUntil(MainWithScrollers, 20'000));
        uninterrupted = NextFrames(reference, Frames);
        reference.Finish();
    }

    TShowHarness harness(1);
    harness.Start();
    ASSERT_TRUE(harness.RunUntil(MainWithScrollers, 20'000));
    const std::string before = FormatFrameRecord(harness.Snapshot(), false);
    const uint64_t frames = harness.Frames(), ticks = harness.Ticks(), startMs = harness.Clock().NowMs();

    for (K kind : GetParam().Leave)
        harness.Video().Pending.push_back({kind});
    for (int pass = 0; pass < AwayPasses; ++pass)
        harness.Program().Step();
    EXPECT_EQ(harness.Frames(), frames);
    EXPECT_EQ(harness.Ticks(), ticks) << "the frame timer made calls without the focus";
    EXPECT_EQ(FormatFrameRecord(harness.Snapshot(), false), before);
    EXPECT_FALSE(harness.Form().DXSound->Focused());
    // Each pass without work sleeps until the next timer or at most 100 ms: the loop does not
    // spin. (Active, a pass is one frame of 1/60 s.)
    EXPECT_GE(harness.Clock().NowMs() - startMs, AwayPasses * 50u);

    for (K kind : GetParam().Return)
        harness.Video().Pending.push_back({kind});
    EXPECT_EQ(NextFrames(harness, Frames), uninterrupted);
    EXPECT_TRUE(harness.Form().DXSound->Focused());
    EXPECT_EQ(harness.Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Focus,
    ::testing::Values(TFocusCase{"AnotherWindowInFront", {K::FocusLost}, {K::FocusGained}},
                      TFocusCase{"Minimised", {K::Hidden}, {K::Shown, K::FocusGained}},
                      TFocusCase{
                          "FocusLostThenHidden", {K::FocusLost, K::Hidden}, {K::Shown, K::FocusGained}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace qv::test
