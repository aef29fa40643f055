// RIFF WAVE reader: the formats it decodes and the damaged images it refuses.
#include <gtest/gtest.h>

#include "platform/audio/RiffWave.h"
#include "tests/platform_audio/AudioFixtures.h"

namespace qv {
namespace {

using namespace qv::test;

void SetU32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
void SetU16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 2; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

// Offsets in a canonical image.
constexpr size_t RiffSizeAt = 4, FmtSizeAt = 16, TagAt = 20, ChannelsAt = 22, RateAt = 24, AlignAt = 32,
                 BitsAt = 34, DataSizeAt = 40, BodyAt = 44;

TEST(RiffWave, Decodes8BitUnsignedAnd16BitSigned) {
    TWaveData wave;
    ASSERT_TRUE(ReadRiffWave(WaveImage(8, 11025, {0, 128, 255, 64}).data(), 48, wave));
    EXPECT_EQ(wave.Rate, 11025);
    EXPECT_EQ(wave.BitsPerSample, 8);
    EXPECT_EQ(wave.Samples, (std::vector<float>{-1.0f, 0.0f, 127.0f / 128.0f, -0.5f}));

    const auto image = WaveImage(16, 22050, {0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0xC0});
    ASSERT_TRUE(ReadRiffWave(image.data(), image.size(), wave));
    EXPECT_EQ(wave.Rate, 22050);
    EXPECT_EQ(wave.Samples, (std::vector<float>{-1.0f, 32767.0f / 32768.0f, 0.0f, -0.5f}));
}

TEST(RiffWave, WalksOtherChunksPadBytesAndIgnoresTrailingBytes) {
    // A LIST chunk of odd size (with its pad byte) before fmt, a fact chunk between fmt and data,
    // and bytes after the RIFF chunk that must not be read as part of it.
    std::vector<uint8_t> v;
    PutTag(v, "RIFF");
    Put32(v, 0);
    PutTag(v, "WAVE");
    PutTag(v, "LIST");
    Put32(v, 3);
    v.insert(v.end(), {'a', 'b', 'c', 0});
    PutTag(v, "fmt ");
    Put32(v, 18); // a WAVEFORMATEX with its cbSize
    Put16(v, 1);
    Put16(v, 1);
    Put32(v, 8000);
    Put32(v, 8000);
    Put16(v, 1);
    Put16(v, 8);
    Put16(v, 0);
    PutTag(v, "fact");
    Put32(v, 4);
    Put32(v, 3);
    PutTag(v, "data");
    Put32(v, 3);
    v.insert(v.end(), {128, 192, 64, 0});
    SetU32(v, RiffSizeAt, static_cast<uint32_t>(v.size() - 8));
    v.insert(v.end(), {'j', 'u', 'n', 'k', 9, 9, 9, 9});

    TWaveData wave;
    ASSERT_TRUE(ReadRiffWave(v.data(), v.size(), wave));
    EXPECT_EQ(wave.Rate, 8000);
    EXPECT_EQ(wave.Samples, (std::vector<float>{0.0f, 0.5f, -0.5f}));
}

TEST(RiffWave, ToleratesAMissingPadByteAtTheEndAndDropsAPartialSample) {
    // 16-bit data of odd size as the last chunk, without its pad byte: one whole sample, one half.
    auto v = WaveImage(16, 11025, {0x00, 0x40, 0x11});
    v.pop_back();
    SetU32(v, RiffSizeAt, static_cast<uint32_t>(v.size() - 8));
    TWaveData wave;
    ASSERT_TRUE(ReadRiffWave(v.data(), v.size(), wave));
    EXPECT_EQ(wave.Samples, (std::vector<float>{0.5f}));
}

TEST(RiffWave, AcceptsAnEmptyDataChunk) {
    const auto v = WaveImage(8, 11025, {});
    TWaveData wave;
    ASSERT_TRUE(ReadRiffWave(v.data(), v.size(), wave));
    EXPECT_TRUE(wave.Samples.empty());
}

struct TBadImage {
    const char* Name;
    void (*Damage)(std::vector<uint8_t>&);
};

const TBadImage BadImages[] = {
    {"empty", [](std::vector<uint8_t>& v) { v.clear(); }},
    {"header cut short", [](std::vector<uint8_t>& v) { v.resize(11); }},
    {"not RIFF", [](std::vector<uint8_t>& v) { v[0] = 'X'; }},
    {"not WAVE", [](std::vector<uint8_t>& v) { v[8] = 'A'; }},
    {"RIFF size past the end",
     [](std::vector<uint8_t>& v) { SetU32(v, RiffSizeAt, static_cast<uint32_t>(v.size())); }},
    {"RIFF size absurd", [](std::vector<uint8_t>& v) { SetU32(v, RiffSizeAt, 0xFFFFFFFFu); }},
    {"RIFF size below the form type", [](std::vector<uint8_t>& v) { SetU32(v, RiffSizeAt, 3); }},
    {"image truncated inside the data", [](std::vector<uint8_t>& v) { v.resize(v.size() - 2); }},
    {"data size past the end", [](std::vector<uint8_t>& v) { SetU32(v, DataSizeAt, 1000); }},
    {"data size absurd", [](std::vector<uint8_t>& v) { SetU32(v, DataSizeAt, 0xFFFFFFF0u); }},
    {"fmt size absurd", [](std::vector<uint8_t>& v) { SetU32(v, FmtSizeAt, 0x7FFFFFFFu); }},
    {"fmt too short",
     [](std::vector<uint8_t>& v) {
         // A 14-byte fmt chunk (no bits field) followed directly by the data chunk.
         v.erase(v.begin() + 34, v.begin() + 36);
         SetU32(v, FmtSizeAt, 14);
         SetU32(v, RiffSizeAt, static_cast<uint32_t>(v.size() - 8));
     }},
    {"no fmt chunk", [](std::vector<uint8_t>& v) { v[12] = 'x'; }},
    {"no data chunk", [](std::vector<uint8_t>& v) { v[36] = 'x'; }},
    {"not PCM", [](std::vector<uint8_t>& v) { SetU16(v, TagAt, 3); }},
    {"stereo", [](std::vector<uint8_t>& v) { SetU16(v, ChannelsAt, 2); }},
    {"no channels", [](std::vector<uint8_t>& v) { SetU16(v, ChannelsAt, 0); }},
    {"24 bits", [](std::vector<uint8_t>& v) { SetU16(v, BitsAt, 24); }},
    {"block align wrong", [](std::vector<uint8_t>& v) { SetU16(v, AlignAt, 4); }},
    {"rate zero", [](std::vector<uint8_t>& v) { SetU32(v, RateAt, 0); }},
    {"rate absurd", [](std::vector<uint8_t>& v) { SetU32(v, RateAt, 4000000000u); }},
    {"chunk header cut in the middle",
     [](std::vector<uint8_t>& v) {
         // Only four bytes of the data chunk's header are left.
         v.resize(BodyAt - 4);
         SetU32(v, RiffSizeAt, static_cast<uint32_t>(v.size() - 8));
     }},
};

TEST(RiffWave, RefusesDamagedImagesCleanly) {
    for (const TBadImage& bad : BadImages) {
        SCOPED_TRACE(bad.Name);
        auto v = WaveImage(16, 22050, {1, 2, 3, 4, 5, 6, 7, 8});
        bad.Damage(v);
        // A copy of exactly the image's size, so that the sanitizer sees any read past its end.
        std::vector<uint8_t> exact(v.begin(), v.end());
        TWaveData wave;
        wave.Samples = {1.0f};
        std::string error;
        EXPECT_FALSE(ReadRiffWave(exact.empty() ? nullptr : exact.data(), exact.size(), wave, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(wave.Samples.empty());
        EXPECT_EQ(wave.Rate, 0);
    }
}

TEST(RiffWave, EveryTruncationOfAValidImageIsRefused) {
    const auto full = WaveImage(8, 11025, {10, 20, 30, 40, 50});
    for (size_t n = 0; n < full.size(); ++n) {
        std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        TWaveData wave;
        EXPECT_FALSE(ReadRiffWave(cut.data(), cut.size(), wave)) << n << " bytes";
    }
}

} // namespace
} // namespace qv
