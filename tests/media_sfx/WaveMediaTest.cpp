// The four generated effect images: every figure of the wave table, their layout, an independent
// read by SDL, their levels and edges, and that the generator gives the same bytes on every run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "tests/media_sfx/WaveFile.h"
#include "tools/sfx/Effects.h"

namespace qv::test {
namespace {

// One expected effect. ImageBytes is DataBytes plus 44 bytes of headers: 12 for RIFF, 8 + 16 for
// the format chunk and 8 for the data chunk's header. Plop gives 595 + 44 = 639, with no pad byte
// after its odd length.
struct TWaveRow {
    const char* Name;
    uint32_t Rate; // Hz
    uint16_t Bits; // 8 unsigned, 16 signed
    uint32_t DataBytes;
    uint32_t Samples;
    double DurationMs; // data bytes / (bytes per sample * rate)
    uint32_t ImageBytes;
    double PeakDb; // the level it is mastered to against the music
};

// The figures the show's timers and the wave list are built on, and each effect's level.
const TWaveRow WaveTable[] = {
    {"Commodore", 22050, 16, 266152, 133076, 6035.2, 266196, -9.0},
    {"Woosh", 11025, 8, 51954, 51954, 4712.4, 51998, -8.5},
    {"Plop", 11025, 8, 595, 595, 54.0, 639, -16.0},
    {"Decrunch", 11025, 8, 39552, 39552, 3587.5, 39596, -13.0},
};

// Gives GoogleTest a readable parameter in failure messages. It is found through the namespace of
// TWaveRow.
void PrintTo(const TWaveRow& row, std::ostream* os) {
    *os << row.Name;
}

// Takes the name without its extension, as WaveTable and the generator's images hold it.
std::string MediaPath(const std::string& name) {
    return std::string(QV_MEDIA_DIR) + "/" + name + ".wav";
}

// GoogleTest builds a new fixture for each test and row, so the image is read and decoded afresh
// and no test sees another's data.
class WaveMedia : public ::testing::TestWithParam<TWaveRow> {
  protected:
    void SetUp() override {
        Image = ReadBytes(MediaPath(GetParam().Name));
        // ReadBytes returns an empty vector for a file it cannot open. A fatal failure in SetUp
        // keeps the test body from running on it.
        ASSERT_FALSE(Image.empty()) << "missing " << MediaPath(GetParam().Name);
        Samples = DecodeSamples(Image, GetParam().Bits);
    }
    std::vector<uint8_t> Image;
    std::vector<double> Samples; // -1..1
};

TEST_P(WaveMedia, LayoutAndFiguresMatchTheTable) {
    const TWaveRow& row = GetParam();
    ASSERT_EQ(Image.size(), row.ImageBytes);
    EXPECT_EQ(std::string(Image.begin(), Image.begin() + 4), "RIFF");
    // The size field leaves out the RIFF tag and itself, 8 bytes together: 631 for Plop.
    EXPECT_EQ(Le32(Image, 4), Image.size() - 8);
    EXPECT_EQ(std::string(Image.begin() + 8, Image.begin() + 12), "WAVE");

    const auto chunks = ListChunks(Image);
    // ListChunks stops at a chunk that runs past the end, so a cut-off data chunk shows up here as
    // a count of one.
    ASSERT_EQ(chunks.size(), 2u) << "exactly a format chunk and a data chunk";
    EXPECT_EQ(chunks[0].Id, "fmt ");
    // The format fields below reach up to f + 15, so a smaller chunk must end the test.
    ASSERT_EQ(chunks[0].Size, 16u);
    EXPECT_EQ(chunks[1].Id, "data");
    EXPECT_EQ(chunks[1].Offset + chunks[1].Size, Image.size()) << "nothing after the data";

    const size_t f = chunks[0].Offset;
    const uint32_t bytesPerSample = row.Bits / 8;
    EXPECT_EQ(Le16(Image, f), 1u) << "PCM";
    EXPECT_EQ(Le16(Image, f + 2), 1u) << "mono";
    EXPECT_EQ(Le32(Image, f + 4), row.Rate);
    // With one channel, bytes per second is the rate times the sample size: 22050 * 2 = 44100 for
    // Commodore.
    EXPECT_EQ(Le32(Image, f + 8), row.Rate * bytesPerSample);
    EXPECT_EQ(Le16(Image, f + 12), bytesPerSample);
    EXPECT_EQ(Le16(Image, f + 14), row.Bits);

    EXPECT_EQ(chunks[1].Size, row.DataBytes);
    EXPECT_EQ(chunks[1].Size / bytesPerSample, row.Samples);
    // The tolerance covers the table's rounding to a tenth: 595 bytes at 11025 Hz last 53.97 ms,
    // listed as 54.0.
    EXPECT_NEAR(1000.0 * row.DataBytes / (bytesPerSample * row.Rate), row.DurationMs, 0.05);
}

TEST_P(WaveMedia, SdlReadsTheSameFormatAndLength) {
    const TWaveRow& row = GetParam();
    SDL_AudioSpec format{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    // SDL reads straight from this memory without copying it, so Image must stay unchanged until
    // the load is done.
    SDL_RWops* rw = SDL_RWFromConstMem(Image.data(), static_cast<int>(Image.size()));
    // The argument 1 makes SDL close rw itself, even when loading fails, so it must not be closed
    // again here.
    ASSERT_NE(SDL_LoadWAV_RW(rw, 1, &format, &buffer, &length), nullptr) << SDL_GetError();
    EXPECT_EQ(format.freq, static_cast<int>(row.Rate));
    EXPECT_EQ(format.format, row.Bits == 8 ? AUDIO_U8 : AUDIO_S16LSB);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(length, row.DataBytes);
    // Counted back from the end, which works because the data chunk comes last: Plop's samples
    // start at 639 - 595 = 44.
    const uint8_t* data = Image.data() + Image.size() - row.DataBytes;
    // The smaller of the two lengths keeps the comparison inside both buffers if SDL reports
    // another length.
    EXPECT_TRUE(std::equal(buffer, buffer + std::min(length, row.DataBytes), data));
    SDL_FreeWAV(buffer);
}

TEST_P(WaveMedia, LevelledWithoutClippingOrDc) {
    const TWaveRow& row = GetParam();
    ASSERT_EQ(Samples.size(), row.Samples);
    double peak = 0.0, sum = 0.0;
    for (double v : Samples) {
        peak = std::max(peak, std::abs(v));
        sum += v;
    }
    // The rails are uneven because DecodeSamples divides by 128 or 32768: byte 0 gives -1, but
    // byte 255 gives only 127/128. The strict comparisons below reject even one sample on a rail.
    const double low = row.Bits == 8 ? -1.0 : -32768.0 / 32768.0;
    const double high = row.Bits == 8 ? 127.0 / 128.0 : 32767.0 / 32768.0;
    EXPECT_GT(*std::min_element(Samples.begin(), Samples.end()), low) << "touches the lower rail";
    EXPECT_LT(*std::max_element(Samples.begin(), Samples.end()), high) << "touches the upper rail";
    // Full scale is 0 dB. A Plop peak of 20 steps is 20/128 = 0.156, or about -16.1 dB, within the
    // tolerance around -16.
    const double peakDb = 20.0 * std::log10(peak);
    // 8-bit rounding moves the peak by up to half a step (about 0.4 dB at -13 dBFS).
    EXPECT_NEAR(peakDb, row.PeakDb, 0.5);
    EXPECT_LT(std::abs(sum / Samples.size()), 0.002) << "DC offset";
}

TEST_P(WaveMedia, StartsAndEndsInSilence) {
    const TWaveRow& row = GetParam();
    // Fatal, since front and back are undefined on an empty vector and the loop below indexes from
    // both ends.
    ASSERT_EQ(Samples.size(), row.Samples);
    // Exact zero is a fair demand: the 8-bit midpoint 128 decodes to 0.0 without rounding.
    EXPECT_EQ(Samples.front(), 0.0);
    EXPECT_EQ(Samples.back(), 0.0);
    // Half a millisecond at either end stays 20 dB below full scale: faded, so no click.
    const size_t edge = row.Rate / 2000;
    // Walks inwards from both ends at once, over 5 samples at 11025 Hz and 11 at 22050 Hz.
    for (size_t i = 0; i < edge; ++i) {
        EXPECT_LT(std::abs(Samples[i]), 0.1) << "sample " << i;
        EXPECT_LT(std::abs(Samples[Samples.size() - 1 - i]), 0.1) << "sample " << Samples.size() - 1 - i;
    }
}

INSTANTIATE_TEST_SUITE_P(Effects, WaveMedia, ::testing::ValuesIn(WaveTable),
                         [](const auto& info) { return std::string(info.param.Name); });

// Compares three results for each effect: the build's file, a fresh run of the tool, and
// BuildWaveImages called in this process. Both new results are held against the build's file, so
// they also agree with each other.
TEST(WaveMediaGenerator, GivesTheSameBytesOnEveryRun) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("qv_waves_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string command = std::string("\"") + QV_GEN_WAVES + "\" \"" + dir.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const auto inProcess = BuildWaveImages();
    // Without this, a shorter list would let the loop pass with effects left unchecked.
    ASSERT_EQ(inProcess.size(), std::size(WaveTable));
    for (const TWaveImage& image : inProcess) {
        SCOPED_TRACE(image.Name);
        const auto built = ReadBytes(MediaPath(image.Name));
        // A missing file reads as empty, and two missing files would otherwise count as equal.
        EXPECT_FALSE(built.empty());
        EXPECT_TRUE(ReadBytes((dir / (image.Name + ".wav")).string()) == built) << "second run differs";
        EXPECT_TRUE(image.Bytes == built) << "in-process run differs";
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace qv::test
