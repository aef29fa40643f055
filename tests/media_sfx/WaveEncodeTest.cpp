// The image writer and the finishing chain on small fixtures: sample mapping, byte order, layout.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "tests/media_sfx/WaveFile.h"
#include "tools/sfx/Dsp.h"
#include "tools/sfx/Wave.h"

namespace qv::test {
namespace {

// Runs the wave-writing code on arrays small enough to check by hand. The encode tests compare the
// numbers from QuantiseSample and the bytes from EncodeWave with literals, reading header fields
// back through the separate reader in WaveFile.h. The finish tests pass float buffers to
// MasterEffect and RemoveDc, which change them in place, and then measure the result. No test
// touches a file or shares state with another.
TEST(WaveEncode, QuantisesToTheStoredSampleValues) {
    struct TCase {
        float X;
        uint16_t Bits;
        int32_t Stored;
    };
    // The 8-bit values follow 128 + 127x and the 16-bit ones 32767x, with halves rounded away from
    // zero: 0.5 gives 191.5, stored as 192, and -0.5 gives -16383.5, stored as -16384. Input
    // beyond full scale is clamped, not wrapped.
    const TCase cases[] = {
        {0.0f, 8, 128},      {1.0f, 8, 255},    {-1.0f, 8, 1},       {0.5f, 8, 192},
        {3.0f, 8, 255},      {-3.0f, 8, 1},     {0.0f, 16, 0},       {1.0f, 16, 32767},
        {-1.0f, 16, -32767}, {0.5f, 16, 16384}, {-0.5f, 16, -16384}, {2.0f, 16, 32767},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(QuantiseSample(c.X, c.Bits), c.Stored) << c.X << " at " << c.Bits << " bits";
}

TEST(WaveEncode, WritesLittleEndianSignedWords) {
    const auto image = EncodeWave({0.0f, 1.0f, -1.0f}, {22050, 16});
    ASSERT_EQ(image.size(), 44u + 6u);
    const std::vector<uint8_t> data(image.begin() + 44, image.end());
    // 32767 is 0x7FFF, stored as FF 7F; -32767 is 0x8001, stored as 01 80.
    EXPECT_EQ(data, (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0x7F, 0x01, 0x80}));
    EXPECT_EQ(Le32(image, 24), 22050u);
    EXPECT_EQ(Le32(image, 28), 44100u) << "bytes per second";
}

TEST(WaveEncode, OddDataChunkGetsNoPadByte) {
    const auto image = EncodeWave({0.0f, 0.25f, -0.25f}, {11025, 8});
    ASSERT_EQ(image.size(), 47u);
    // 39 is the image size without the 8 bytes of RIFF id and size field: 47 - 8.
    EXPECT_EQ(Le32(image, 4), 39u);
    EXPECT_EQ(Le32(image, 40), 3u);
    EXPECT_EQ(image[44], 128);
    const auto chunks = ListChunks(image);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1].Offset + chunks[1].Size, image.size());
}

TEST(WaveFinish, MasterEffectLeavesSilentEndsNoMeanAndTheAskedPeak) {
    // A constant is the worst case for DC: everything but the fades is offset.
    std::vector<float> x(1000, 0.4f);
    // Samples 0, 7, ... 994 make 143 dips, so the mean starts near 0.214 and the first sample at
    // -0.9, far from the silence asked for below.
    for (size_t i = 0; i < x.size(); i += 7)
        x[i] = -0.9f;
    MasterEffect(x, 11025, 5.0, 10.0, -3.0);
    EXPECT_EQ(x.front(), 0.0f);
    EXPECT_EQ(x.back(), 0.0f);
    // The 0.0 start value makes the sum a double; summing in float could lose more than the
    // tolerance allows.
    EXPECT_NEAR(std::accumulate(x.begin(), x.end(), 0.0) / x.size(), 0.0, 1e-6);
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(20.0 * std::log10(peak), -3.0, 1e-4);
}

TEST(WaveFinish, RemoveDcKeepsTheEndsAndTheShape) {
    std::vector<float> x(64);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.25f + 0.5f * static_cast<float>(std::sin(0.7 * i));
    const std::vector<float> before = x;
    RemoveDc(x);
    // Exact equality, because the correction must vanish at both ends: ends already faded to zero
    // have to stay zero.
    EXPECT_EQ(x.front(), before.front());
    EXPECT_EQ(x.back(), before.back());
    EXPECT_NEAR(std::accumulate(x.begin(), x.end(), 0.0), 0.0, 1e-4);
    // Only a smooth window is taken away: neighbouring differences barely change.
    for (size_t i = 1; i < x.size(); ++i)
        EXPECT_NEAR(x[i] - x[i - 1], before[i] - before[i - 1], 0.05) << i;
}

} // namespace
} // namespace qv::test
