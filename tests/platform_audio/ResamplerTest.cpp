// Rate conversion of effects: exact length, right pitch, unchanged level.
#include <gtest/gtest.h>

#include "platform/audio/Resampler.h"
#include "tests/platform_audio/AudioFixtures.h"

namespace qv {
namespace {

using namespace qv::test;

// Sample rates in Hz, converting from In to Out.
struct TRatePair {
    int32_t In, Out;
};
// The pairs cover a whole-number ratio (11025 to 44100 is 4), fractional ratios, conversion
// downwards and equal rates.
const TRatePair RatePairs[] = {{11025, 44100}, {11025, 48000}, {22050, 44100}, {22050, 48000},
                               {8000, 44100},  {48000, 44100}, {44100, 22050}, {44100, 44100}};

TEST(Resampler, LengthIsTheDurationAtTheNewRateRounded) {
    struct TCase {
        size_t In;
        int32_t InRate, OutRate;
        size_t Out;
    };
    // Lengths round to the nearest frame, not down: 3 * 44100 / 48000 = 2.76 gives 3. An empty
    // input gives an empty output.
    const TCase cases[] = {
        {595, 11025, 44100, 2380},      {595, 11025, 48000, 2590},      // 2590.48
        {133076, 22050, 44100, 266152}, {133076, 22050, 48000, 289689}, // 289689.25
        {39552, 11025, 48000, 172199},  {51954, 11025, 48000, 226194},  // 172199.2, 226194.3
        {1, 11025, 44100, 4},           {0, 11025, 44100, 0},
        {3, 48000, 44100, 3},           {7, 44100, 44100, 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.In << " frames " << c.InRate << " -> " << c.OutRate);
        // The predicted length and the size really produced are checked separately, so the two
        // functions cannot drift apart.
        EXPECT_EQ(ResampledLength(c.In, c.InRate, c.OutRate), c.Out);
        const std::vector<float> in(c.In, 0.25f);
        EXPECT_EQ(ResampleMono(in.data(), in.size(), c.InRate, c.OutRate).size(), c.Out);
    }
}

TEST(Resampler, SineKeepsItsFrequencyAndLevel) {
    for (const TRatePair& r : RatePairs) {
        SCOPED_TRACE(testing::Message() << r.In << " -> " << r.Out);
        // 1000 Hz lies below half of every rate in RatePairs, the lowest being 8000 Hz, so no
        // conversion may filter it out.
        const double hz = 1000.0;
        const auto in = Sine(hz, static_cast<uint32_t>(r.In), static_cast<size_t>(r.In) / 2, 0.5);
        const auto out = ResampleMono(in.data(), in.size(), r.In, r.Out);
        // Judge the middle, away from the edges where the signal starts and stops.
        const size_t from = out.size() / 8, to = out.size() - out.size() / 8;
        EXPECT_NEAR(ZeroCrossingHz(out, from, to, r.Out), hz, 0.05);
        // A sine's RMS is its amplitude over the square root of two, here 0.3536.
        EXPECT_NEAR(Rms(out, from, to), 0.5 / std::sqrt(2.0), 0.002);
    }
}

TEST(Resampler, ConstantStaysConstantInside) {
    for (const TRatePair& r : RatePairs) {
        SCOPED_TRACE(testing::Message() << r.In << " -> " << r.Out);
        const std::vector<float> in(4000, 0.75f);
        const auto out = ResampleMono(in.data(), in.size(), r.In, r.Out);
        // A tenth is skipped at each end, where the constant starts and stops abruptly. From 11025
        // to 44100 Hz the output has 16000 frames, and 1600 to 14399 are checked.
        for (size_t i = out.size() / 10; i < out.size() - out.size() / 10; ++i)
            ASSERT_NEAR(out[i], 0.75f, 1e-4f) << i;
    }
}

TEST(Resampler, TonesAboveTheNewNyquistAreRemovedWhenGoingDown) {
    // 20 kHz at 48 kHz has no place at 22050 Hz: it must not fold back as an audible 2050 Hz tone.
    const auto in = Sine(20000.0, 48000, 24000, 0.5);
    // Half of the new rate is 11025 Hz, and without filtering the tone would reappear at 22050 -
    // 20000 = 2050 Hz.
    const auto out = ResampleMono(in.data(), in.size(), 48000, 22050);
    // What remains must stay below one percent of the input's amplitude. The edges are left out
    // because an abrupt start and stop spreads energy over all frequencies.
    EXPECT_LT(Rms(out, out.size() / 8, out.size() - out.size() / 8), 0.5 * 0.01);
}

TEST(Resampler, SameRateIsAnExactCopy) {
    const auto in = Sine(440.0, 44100, 1000);
    // Compared without tolerance, so equal rates must bypass the filter: even a rounding error in
    // the last bit would fail.
    EXPECT_EQ(ResampleMono(in.data(), in.size(), 44100, 44100), in);
}

} // namespace
} // namespace qv
