// The click finder on small modules that hold one fault each, on the driven kick whose beater
// broke through as a spike, and on the ten generated tunes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>

#include "tools/music/ClickScan.h"
#include "tools/music/ModuleWriter.h"
#include "tools/music/Songs.h"

namespace {

using namespace qv::music;

constexpr int Rate = 48000;
constexpr double Pi = std::numbers::pi;
const TClickOptions Options;

std::vector<char> Bytes(const TModule& m) {
    const std::vector<uint8_t> bytes = WriteModule(m);
    return {bytes.begin(), bytes.end()};
}

size_t CountedClicks(const std::vector<char>& bytes) {
    size_t n = 0;
    for (const TAttributedClick& c : ScanModule(bytes, Rate, Options))
        n += c.CountsAt(Options.MinScoreDb);
    return n;
}

// A sine of `hz` at the sample rate ModRate(12), `seconds` long, starting at `startPhase`, with
// raised-cosine fades in and out (ms, 0 for none).
TSample Tone(double hz, double seconds, double startPhase, double fadeInMs, double fadeOutMs) {
    TSample s;
    s.Rate = ModRate(12);
    s.RootMidi = 60;
    s.Volume = 48;
    const size_t n = static_cast<size_t>(seconds * s.Rate) & ~size_t{1};
    const size_t in = static_cast<size_t>(fadeInMs * 0.001 * s.Rate);
    const size_t out = static_cast<size_t>(fadeOutMs * 0.001 * s.Rate);
    s.Data.resize(n);
    for (size_t i = 0; i < n; ++i) {
        double v = std::sin(startPhase + 2.0 * Pi * hz * static_cast<double>(i) / s.Rate);
        if (i < in) v *= 0.5 - 0.5 * std::cos(Pi * static_cast<double>(i) / static_cast<double>(in));
        if (n - 1 - i < out)
            v *= 0.5 - 0.5 * std::cos(Pi * static_cast<double>(n - 1 - i) / static_cast<double>(out));
        s.Data[i] = static_cast<float>(0.8 * v);
    }
    return s;
}

// Loops the last `loopSeconds` of a sample (length rounded to even frames).
void LoopTail(TSample& s, double loopSeconds) {
    const uint32_t length = static_cast<uint32_t>(loopSeconds * s.Rate) & ~1u;
    s.LoopStart = (static_cast<uint32_t>(s.Data.size()) - length) & ~1u;
    s.LoopLength = static_cast<uint32_t>(s.Data.size()) - s.LoopStart;
}

// One pattern, notes of instrument 1 on channel 0 at C-2 (the sample's own rate), the rest empty.
TModule OneVoice(TSample sample, const std::function<void(TPattern&)>& notes) {
    TModule m;
    m.Name = "click fixture";
    sample.Name = "tone";
    m.Samples.push_back(std::move(sample));
    TPattern p(32, 4);
    notes(p);
    m.Patterns.push_back(p);
    m.Order = {0};
    return m;
}

void Note(TPattern& p, int row, int volume = -1) {
    TCell& c = p.At(row, 0);
    c.Note = 60;
    c.Instrument = 1;
    c.Volume = volume;
}

// Each fault the finder is for, beside the same notes made without it.
TEST(ClickScan, FindsEachKindOfDiscontinuityAndPassesItsSmoothForm) {
    // 220.5 Hz at ModRate(12) is not a whole number of frames per period: a loop of an arbitrary
    // length lands off the waveform's phase, one of 75 periods closes it.
    const double hz = ModRate(12) / 75.0;
    const auto soft = [&] { return Tone(hz, 1.2, 0.0, 6, 6); };
    const struct {
        const char* Name;
        TModule Faulty, Smooth;
    } cases[] = {
        {"sample starts at its crest", OneVoice(Tone(hz, 1.2, Pi / 2, 0, 6), [](TPattern& p) { Note(p, 4); }),
         OneVoice(Tone(hz, 1.2, Pi / 2, 6, 6), [](TPattern& p) { Note(p, 4); })},
        // Stopped at a crest, the player's own decay of the last value would hide the end.
        {"one-shot stops mid-swing",
         OneVoice(Tone(hz, (111 * 75 + 1) / ModRate(12), 0.0, 6, 0), [](TPattern& p) { Note(p, 4); }),
         OneVoice(Tone(hz, (111 * 75 + 1) / ModRate(12), 0.0, 6, 6), [](TPattern& p) { Note(p, 4); })},
        {"loop seam off the waveform",
         OneVoice(
             [&] {
                 TSample s = Tone(hz, 0.6 + 60.3 / hz, 0.0, 6, 0);
                 LoopTail(s, 60.3 / hz);
                 return s;
             }(),
             [](TPattern& p) { Note(p, 0); }),
         OneVoice(
             [&] {
                 TSample s = Tone(hz, 0.6 + 60.0 / hz, 0.0, 6, 0);
                 LoopTail(s, 60.0 / hz);
                 return s;
             }(),
             [](TPattern& p) { Note(p, 0); })},
        {"new note cuts the sounding one", OneVoice(soft(), [](TPattern& p) { Note(p, 0), Note(p, 3); }),
         OneVoice(soft(),
                  [](TPattern& p) {
                      Note(p, 0), Note(p, 3);
                      for (int row = 1; row < 3; ++row)
                          p.At(row, 0).Effect = FxVolumeSlide, p.At(row, 0).Param = 0x0F;
                  })},
        {"volume jumps to nothing",
         OneVoice(soft(), [](TPattern& p) { Note(p, 0), p.At(3, 0).Effect = FxSetVolume; }),
         OneVoice(soft(),
                  [](TPattern& p) {
                      Note(p, 0);
                      for (int row = 3; row < 6; ++row)
                          p.At(row, 0).Effect = FxVolumeSlide, p.At(row, 0).Param = 0x03;
                  })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_GE(CountedClicks(Bytes(c.Faulty)), 1u);
        EXPECT_EQ(CountedClicks(Bytes(c.Smooth)), 0u);
    }
}

// The kick every beat of the nu-disco tune had before: band noise for the beater summed with the
// body and then driven, so that the clipped body hid it until the first zero crossing, where it
// came through as a spike; a linear rise, no low-pass.
TSample KickBeaterThroughTheDrive() {
    TKickRecipe recipe;
    recipe.Rate = ModRate(12);
    recipe.StartHz = 150;
    recipe.EndHz = 48;
    recipe.AmpDecay = 0.14f;
    TSample s;
    s.Rate = recipe.Rate;
    TRandom random(recipe.Seed);
    TSvf clickFilter;
    const size_t n = static_cast<size_t>(std::lround(recipe.Seconds * recipe.Rate)) & ~size_t{1};
    s.Data.resize(n);
    double phase = 0, peak = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / recipe.Rate;
        phase +=
            (recipe.EndHz + (recipe.StartHz - recipe.EndHz) * std::exp(-t / recipe.PitchDecay)) / recipe.Rate;
        double x = std::sin(2.0 * Pi * phase) * std::exp(-t / recipe.AmpDecay);
        x += recipe.Click * clickFilter.Process(random.Bipolar(), 3000.0, 0.2, recipe.Rate).Band *
             std::exp(-t / 0.004);
        x = std::tanh(x * (1.0 + 3.0 * recipe.Drive)) * std::min(1.0, t / 0.0008);
        if (n - i < 160) x *= static_cast<double>(n - i) / 160.0;
        s.Data[i] = static_cast<float>(x);
        peak = std::max(peak, std::fabs(x));
    }
    for (float& v : s.Data)
        v = static_cast<float>(v / peak);
    return s;
}

TEST(ClickScan, FlagsTheKickWhoseBeaterBrokeThroughAndPassesTheOneThatReplacedIt) {
    const auto beats = [](TPattern& p) {
        for (int row = 0; row < 32; row += 4)
            Note(p, row, 64);
    };
    EXPECT_GE(CountedClicks(Bytes(OneVoice(KickBeaterThroughTheDrive(), beats))), 4u);
    TKickRecipe recipe;
    recipe.Rate = ModRate(12);
    recipe.StartHz = 150;
    recipe.EndHz = 48;
    recipe.AmpDecay = 0.14f;
    EXPECT_EQ(CountedClicks(Bytes(OneVoice(SynthKick(recipe), beats))), 0u);
}

// One pass of each generated tune: no click counts.
class TuneClicks : public ::testing::TestWithParam<int> {};

TEST_P(TuneClicks, NoneInOnePass) {
    const std::string path = std::string(QV_MEDIA_DIR) + "/" + ModuleFileName(GetParam());
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty()) << path;
    openmpt::module module(bytes);
    const std::vector<std::string> names =
        module.get_instrument_names().empty() ? module.get_sample_names() : module.get_instrument_names();
    for (const TAttributedClick& c : ScanModule(bytes, Rate, Options))
        EXPECT_FALSE(c.CountsAt(Options.MinScoreDb)) << DescribeClick(c, names);
}

INSTANTIATE_TEST_SUITE_P(Generated, TuneClicks, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return ModuleFileName(info.param).substr(0, 5);
                         });

} // namespace
