// The calm decrunch, measured on the presented frames: at most three colour changes in any second,
// softer colours, and the rest of the show unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/ShowState.h"
#include "show/Scenes.h"
#include "tests/support/Fixtures.h"
#include "tools/harness/Harness.h"

namespace qv::test {
namespace {

using TBands = std::array<uint16_t, DecrunchBands>;

struct TRun {
    std::vector<TBands> Decrunch;     // the colour of each band, per decrunch frame
    std::vector<std::string> Records; // every frame's record, without time
    std::vector<TSurface16> After;    // the first frames after the decrunch
};

TRun RunOpening(bool calm) {
    TRun run;
    TScratchDir dir;
    TFixtureCatalogue fixture;
    TResourceCatalogue::SetCurrent(&fixture.Catalogue());
    {
        TShowHarness harness(7, TShowOptions{calm});
        harness.OnFrame = [&](const TFrameRecord& r, const TSurface16& image) {
            run.Records.push_back(FormatFrameRecord(r, false, true));
            if (r.SceneState == StateDecrunch && r.Frame > 2) {
                TBands bands{};
                for (int32_t i = 0; i < DecrunchBands; ++i) {
                    const int32_t top = i * DecrunchBandHeight;
                    bands[i] = image.Row(top)[0];
                    // A band is one colour.
                    for (int32_t y : {top, top + DecrunchBandHeight - 1})
                        for (int32_t x : {0, 333, ScreenWidth - 1})
                            EXPECT_EQ(image.Row(y)[x], bands[i]);
                }
                run.Decrunch.push_back(bands);
            } else if (r.SceneState != StateDecrunch && run.After.size() < 30) {
                run.After.push_back(image);
            }
        };
        harness.Start();
        harness.RunUntil([&](const TFrameRecord&) { return run.After.size() >= 30; }, 2000);
        harness.Finish();
    }
    TResourceCatalogue::SetCurrent(nullptr);
    return run;
}

// Frames (after the first) whose band colours differ from the frame before.
std::vector<size_t> ChangeFrames(const std::vector<TBands>& frames) {
    std::vector<size_t> changes;
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i] != frames[i - 1]) changes.push_back(i);
    return changes;
}

// The largest difference of one 8-bit channel between two bands of a frame.
int MaxChannelSpread(const std::vector<TBands>& frames) {
    int spread = 0;
    for (const TBands& bands : frames)
        for (int shift : {11, 5, 0}) {
            const int bits = shift == 5 ? 6 : 5, mask = (1 << bits) - 1;
            int lo = 255, hi = 0;
            for (uint16_t p : bands) {
                const int v = ((p >> shift) & mask) * 255 / mask;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            spread = std::max(spread, hi - lo);
        }
    return spread;
}

class CalmDecrunchTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Default = new TRun(RunOpening(false));
        Calm = new TRun(RunOpening(true));
    }
    static void TearDownTestSuite() {
        delete Default;
        delete Calm;
    }
    static TRun* Default;
    static TRun* Calm;
};

TRun* CalmDecrunchTest::Default = nullptr;
TRun* CalmDecrunchTest::Calm = nullptr;

TEST_F(CalmDecrunchTest, ColoursChangeAtMostThreeTimesInAnySecond) {
    ASSERT_GT(Calm->Decrunch.size(), 200u); // 3.6 s at 60 frames per second
    const std::vector<size_t> changes = ChangeFrames(Calm->Decrunch);
    EXPECT_GE(changes.size(), 9u) << "the bands still change";
    for (size_t i = 0; i + 3 < changes.size(); ++i)
        EXPECT_GE(changes[i + 3] - changes[i], 60u)
            << "four changes within a second from frame " << changes[i];
    // The measurement sees the default show's flashes: a change at every frame.
    EXPECT_EQ(ChangeFrames(Default->Decrunch).size(), Default->Decrunch.size() - 1);
}

TEST_F(CalmDecrunchTest, ColoursAreSoftened) {
    EXPECT_LE(MaxChannelSpread(Calm->Decrunch), 100);
    EXPECT_GE(MaxChannelSpread(Default->Decrunch), 200);
}

TEST_F(CalmDecrunchTest, NothingElseChanges) {
    EXPECT_EQ(Calm->Decrunch.size(), Default->Decrunch.size());
    EXPECT_EQ(Calm->Records, Default->Records);
    ASSERT_EQ(Calm->After.size(), Default->After.size());
    for (size_t i = 0; i < Calm->After.size(); ++i)
        EXPECT_TRUE(
            std::equal(Calm->After[i].Data(), Calm->After[i].Data() + 640 * 480, Default->After[i].Data()))
            << "frame " << i << " after the decrunch";
}

} // namespace
} // namespace qv::test
