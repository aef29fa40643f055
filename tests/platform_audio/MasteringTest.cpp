// The show's own tunes and effects through the real module player and mixer: the worst pile-up of
// effects stays below the true-peak ceiling, and a switch of tunes leaves no click behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/Bassmod.h"
#include "platform/toolkit/DXSounds.h"
#include "tests/platform_audio/AudioFixtures.h"
#include "tests/platform_audio/ManualOutput.h"
#include "tools/common/Loudness.h"

namespace qv {
namespace {

using namespace qv::test;

constexpr DWORD ProgramFlags = 774; // as the jukebox loads its tunes
constexpr double CeilingDbtp = -1.0;

std::string MediaPath(const std::string& name) {
    return std::string(QV_MEDIA_DIR) + "/" + name;
}
std::string TuneFile(int tune) {
    char name[16];
    std::snprintf(name, sizeof name, "MOD%02d.%s", tune, tune == 1 ? "xm" : "mod");
    return MediaPath(name);
}
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MasteringTest : public ManualOutputTest {
  protected:
    void TearDown() override {
        Sound.Finalize();
        ManualOutputTest::TearDown();
    }
    MasteringTest() { List.SetDXSound(&Sound); }
    static size_t Frames(double seconds) { return static_cast<size_t>(seconds * Rate()); }
    // The jukebox's switch: the old tune freed, the new one loaded and started.
    static void Switch(int tune) {
        BASSMOD_MusicFree();
        ASSERT_EQ(BASSMOD_MusicLoad(0, TuneFile(tune).c_str(), 0, 0, ProgramFlags), 1) << TuneFile(tune);
        ASSERT_EQ(BASSMOD_MusicPlay(), 1);
    }
    static void Append(std::vector<float>& to, const std::vector<float>& more) {
        to.insert(to.end(), more.begin(), more.end());
    }
    TDXSound Sound;
    TDXWaveList List;
};

// Every effect at once and again and again (the long ones every sixth of a second, the plop at every
// one of its ends) over each tune: the limiter holds the true peak at the ceiling.
class WorstPileUp : public MasteringTest, public ::testing::WithParamInterface<int> {};

TEST_P(WorstPileUp, TruePeakStaysAtOrBelowTheCeiling) {
    const char* names[] = {"Commodore", "Woosh", "Plop", "Decrunch"};
    for (const char* name : names) {
        TWaveCollectionItem& item = List.Items.Add();
        item.Name = name;
        item.Wave = ReadBytes(MediaPath(std::string(name) + ".wav"));
    }
    Sound.Loaded();
    ASSERT_TRUE(Sound.Initialized());
    for (size_t i = 0; i < List.Items.Count(); ++i)
        ASSERT_TRUE(List.Items[i].Ready()) << names[i];
    ASSERT_EQ(BASSMOD_Init(-1, 44100, 0), 1);
    Switch(GetParam());

    std::vector<float> out;
    const size_t block = Frames(0.054); // one plop long
    for (int n = 0; n < 60; ++n) {      // about 3 s
        List.Items.Find("Plop")->Play(false);
        if (n % 3 == 0)
            for (const char* name : {"Commodore", "Woosh", "Decrunch"})
                List.Items.Find(name)->Play(false);
        Append(out, Pull(block));
    }
    EXPECT_GE(List.Items.Find("Commodore")->PlayingCount(), 20u) << "the pile-up is there";
    EXPECT_LE(Peak(out), TMixer::LimitCeiling);
    EXPECT_LE(TruePeakDb(out.data(), out.size() / 2), CeilingDbtp);
}

INSTANTIATE_TEST_SUITE_P(Tunes, WorstPileUp, ::testing::Range(1, 11),
                         [](const auto& info) { return "Tune" + std::to_string(info.param); });

// A switch of tunes, as the jukebox makes it after `Seconds` of the old one.
struct TSwitch {
    int From, To;
    double Seconds;
};
void PrintTo(const TSwitch& s, std::ostream* os) {
    *os << s.From << " to " << s.To;
}

class TuneSwitch : public MasteringTest, public ::testing::WithParamInterface<TSwitch> {};

// What the old tune leaves in the mix (the mix less the new tune played alone) fades without a step
// above the old tune's own: its 99.9th percentile step, or the step it makes itself at that moment
// (a drum hit may fall on the switch). The new tune rises from silence without a step above its own.
TEST_P(TuneSwitch, LeavesNoStepAboveTheTunesOwn) {
    const TSwitch& s = GetParam();
    ASSERT_EQ(BASSMOD_Init(-1, 44100, 0), 1);
    const size_t until = Frames(s.Seconds), after = Frames(0.05), normal = Frames(3.0);
    Pull(Frames(1.0)); // silence, so the limiter has let go of whatever an earlier test played
    // Each tune on its own from its start, then faded out so the next run starts from silence.
    auto playAlone = [&](int tune, size_t frames) {
        Switch(tune);
        std::vector<float> out = Pull(frames);
        BASSMOD_MusicFree();
        Pull(Frames(0.1));
        return out;
    };
    const std::vector<float> unswitched = playAlone(s.From, until + after);
    const std::vector<float> alone = playAlone(s.To, normal);

    Switch(s.From);
    const std::vector<float> before = Pull(until);
    Switch(s.To);
    const std::vector<float> mixed = Pull(after);
    ASSERT_TRUE(std::equal(before.begin(), before.end(), unswitched.begin()))
        << "the same tune, the same samples";

    // The old tune from its last frame before the switch: unswitched, and as the switch leaves it.
    const std::vector<float> own(unswitched.begin() + 2 * (until - 1), unswitched.end());
    std::vector<float> left(before.end() - 2, before.end());
    for (size_t i = 0; i < 2 * after; ++i)
        left.push_back(mixed[i] - alone[i]);
    const float oldNormal = StepQuantile(before.data() + 2 * (until - normal), normal, 0.999);
    const float newNormal = StepQuantile(alone.data(), normal, 0.999);
    ASSERT_GT(oldNormal, 0.0f) << "the old tune is playing";
    ASSERT_GT(newNormal, 0.0f) << "the new tune is playing";
    EXPECT_LE(LargestStep(left.data(), left.size() / 2),
              std::max(oldNormal, LargestStep(own.data(), own.size() / 2)));
    const float onset = std::max(std::abs(alone[0]), std::abs(alone[1])); // the step from silence
    EXPECT_LE(onset, newNormal);
}

// The jukebox's order, each switch at a different point of its tune.
INSTANTIATE_TEST_SUITE_P(Jukebox, TuneSwitch,
                         ::testing::Values(TSwitch{10, 1, 9.0}, TSwitch{1, 2, 4.5}, TSwitch{2, 3, 6.25},
                                           TSwitch{3, 4, 5.0}, TSwitch{4, 5, 7.5}, TSwitch{5, 6, 3.75},
                                           TSwitch{6, 7, 8.0}, TSwitch{7, 8, 5.5}, TSwitch{8, 9, 6.75},
                                           TSwitch{9, 10, 4.0}, TSwitch{7, 7, 6.5}),
                         [](const auto& info) {
                             return "From" + std::to_string(info.param.From) + "To" +
                                    std::to_string(info.param.To);
                         });

} // namespace
} // namespace qv
