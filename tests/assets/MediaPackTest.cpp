// Packed media: where the samples and pixels are found, that every medium comes back byte for byte, and that
// a damaged packed medium is refused rather than read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "assets/MediaPack.h"
#include "assets/Resources.h"

namespace qv {
namespace {

using TBytes = std::vector<uint8_t>;

void Put(TBytes& d, size_t at, const std::string& text) {
    std::memcpy(d.data() + at, text.data(), text.size());
}
void Le16(TBytes& d, uint32_t v) {
    d.push_back(static_cast<uint8_t>(v));
    d.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(TBytes& d, uint32_t v) {
    Le16(d, v & 0xFFFF);
    Le16(d, v >> 16);
}

// A little-endian value of bits at a time: a tone, with noise, full-scale jumps and silence.
TBytes Sound(size_t count, int bits) {
    TBytes d;
    uint32_t noise = 12345;
    for (size_t i = 0; i < count; ++i) {
        noise = noise * 1103515245u + 12345u;
        double v =
            std::sin(static_cast<double>(i) * 0.05) * 0.6 + static_cast<double>((noise >> 16) % 200) / 2000.0;
        if (i % 97 == 0) v = (i / 97) % 2 ? 1.0 : -1.0; // the widest residuals there are
        if (i > count * 3 / 4) v = 0;
        const int max = (1 << (bits - 1)) - 1;
        const int s = static_cast<int>(std::lround(std::clamp(v, -1.0, 1.0) * max)) - (v <= -1.0 ? 1 : 0);
        if (bits == 8)
            d.push_back(static_cast<uint8_t>(s));
        else
            Le16(d, static_cast<uint16_t>(s));
    }
    return d;
}

TBytes Wave(int bits, int channels, const TBytes& data) {
    TBytes d;
    for (char c : std::string("RIFF"))
        d.push_back(static_cast<uint8_t>(c));
    Le32(d, static_cast<uint32_t>(36 + data.size()));
    for (char c : std::string("WAVEfmt "))
        d.push_back(static_cast<uint8_t>(c));
    Le32(d, 16);
    Le16(d, 1);
    Le16(d, static_cast<uint32_t>(channels));
    Le32(d, 11025);
    Le32(d, static_cast<uint32_t>(11025 * channels * bits / 8));
    Le16(d, static_cast<uint32_t>(channels * bits / 8));
    Le16(d, static_cast<uint32_t>(bits));
    for (char c : std::string("data"))
        d.push_back(static_cast<uint8_t>(c));
    Le32(d, static_cast<uint32_t>(data.size()));
    d.insert(d.end(), data.begin(), data.end());
    return d;
}

// A 4-channel MOD with two patterns and samples of the given lengths (in bytes, even), then tail.
TBytes Mod(const std::vector<size_t>& lengths, size_t tail) {
    TBytes d(1084 + 2 * 1024, 0x11);
    for (size_t i = 0; i < 31; ++i) {
        const size_t words = i < lengths.size() ? lengths[i] / 2 : 0;
        d[20 + 30 * i + 22] = static_cast<uint8_t>(words >> 8);
        d[20 + 30 * i + 23] = static_cast<uint8_t>(words);
    }
    std::fill(d.begin() + 952, d.begin() + 1080, 0);
    d[953] = 1; // patterns 0 and 1
    Put(d, 1080, "M.K.");
    for (size_t length : lengths) {
        const auto s = Sound(length, 8);
        d.insert(d.end(), s.begin(), s.end());
    }
    d.insert(d.end(), tail, 0x5A);
    return d;
}

// An XM with one pattern, an instrument without samples and one with an 8-bit and a 16-bit
// sample, stored as differences as XM stores them.
TBytes Xm() {
    TBytes d(60, 0);
    Put(d, 0, "Extended Module: ");
    Le32(d, 20); // header size, from here
    Le16(d, 1);  // song length
    Le16(d, 0);
    Le16(d, 4); // channels
    Le16(d, 1); // patterns
    Le16(d, 2); // instruments
    d.resize(80, 0);
    Le32(d, 9); // pattern header
    d.push_back(0);
    Le16(d, 1);
    Le16(d, 4);
    d.insert(d.end(), {0x80, 0x80, 0x80, 0x80});
    Le32(d, 29); // an instrument without samples
    d.resize(d.size() + 23, 0);
    Le16(d, 0);
    const TBytes narrow = Sound(300, 8), wide = Sound(257, 16);
    Le32(d, 33); // one with two
    d.resize(d.size() + 23, 0);
    Le16(d, 2);
    Le32(d, 40);
    for (const auto* s : {&narrow, &wide}) {
        const size_t at = d.size();
        Le32(d, static_cast<uint32_t>(s->size()));
        d.resize(at + 40, 0);
        d[at + 14] = s == &wide ? 0x10 : 0;
    }
    for (const auto* s : {&narrow, &wide}) {
        uint32_t last = 0;
        for (size_t i = 0; i < s->size(); i += (s == &wide ? 2 : 1)) {
            const uint32_t v = s == &wide ? (*s)[i] | (*s)[i + 1] << 8 : (*s)[i];
            const uint32_t delta = v - last;
            last = v;
            d.push_back(static_cast<uint8_t>(delta));
            if (s == &wide) d.push_back(static_cast<uint8_t>(delta >> 8));
        }
    }
    return d;
}

// An uncompressed BMP of the given depth: a dithered gradient with a figure, rows padded to 4.
TBytes Bmp(int width, int height, int bits) {
    const size_t stride = (static_cast<size_t>(width * bits / 8) + 3) / 4 * 4;
    const size_t palette = bits == 8 ? 1024 : 0;
    TBytes d;
    for (char c : std::string("BM"))
        d.push_back(static_cast<uint8_t>(c));
    Le32(d, static_cast<uint32_t>(54 + palette + stride * static_cast<size_t>(std::abs(height))));
    Le32(d, 0);
    Le32(d, static_cast<uint32_t>(54 + palette));
    Le32(d, 40);
    Le32(d, static_cast<uint32_t>(width));
    Le32(d, static_cast<uint32_t>(height));
    Le16(d, 1);
    Le16(d, static_cast<uint32_t>(bits));
    d.resize(54, 0); // no compression
    d.resize(54 + palette, 0x40);
    for (int y = 0; y < std::abs(height); ++y)
        for (int x = 0; x < static_cast<int>(stride); ++x) {
            const int g = x * 7 / width + ((x + y) & 1);
            d.push_back(static_cast<uint8_t>((x - 10) * (x - 10) + (y - 8) * (y - 8) < 30 ? 200 : g));
        }
    return d;
}

std::string Kinds(const TBytes& medium) {
    std::string kinds;
    for (const auto& s : FindSampleSegments(medium))
        kinds += "RpPdDx"[static_cast<int>(s.Kind)];
    return kinds;
}

TEST(MediaPackTest, FindsTheSamplesAndUnpacksEveryMediumAsItWas) {
    const TBytes text = [] {
        const std::string s = "Not a medium of any kind, just some words.";
        return TBytes(s.begin(), s.end());
    }();
    TBytes oddWave = Wave(16, 1, Sound(100, 16));
    oddWave.push_back(7); // a data chunk of an odd length: its last byte is no sample
    oddWave[40] += 1;
    TBytes shortBmp = Bmp(33, 20, 8);
    shortBmp.resize(shortBmp.size() - 1); // a row cut short
    TBytes overlong = Mod({400}, 0);
    overlong.resize(overlong.size() - 1); // the samples claim a byte more than there is
    const struct {
        const char* what;
        TBytes medium;
        std::string kinds;
    } cases[] = {
        {"empty", {}, ""},
        {"text", text, "R"},
        {"8-bit wave", Wave(8, 1, Sound(5000, 8)), "Rp"},
        {"16-bit wave", Wave(16, 1, Sound(5000, 16)), "RP"},
        {"16-bit wave, odd data", oddWave, "RPR"},
        {"stereo wave", Wave(16, 2, Sound(5000, 16)), "R"},
        {"MOD, a sample left empty, bytes after", Mod({800, 0, 2, 1200}, 33), "RpppR"},
        {"MOD, samples past the end", overlong, "R"},
        {"XM, 8 and 16-bit differences", Xm(), "RdD"},
        {"8-bit BMP, rows padded", Bmp(33, 20, 8), "Rx"},
        {"8-bit BMP, top-down", Bmp(64, -16, 8), "Rx"},
        {"8-bit BMP cut short", shortBmp, "R"},
        {"24-bit BMP", Bmp(16, 16, 24), "R"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Kinds(c.medium), c.kinds) << c.what;
        const auto packed = PackMedium(c.medium);
        const auto back = UnpackMedium(packed);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(*back, c.medium) << c.what;
        // Kept raw wherever that costs less, by the measure given.
        const auto raw = PackMedium(c.medium, [](std::span<const uint8_t>) { return size_t{0}; });
        EXPECT_EQ(UnpackMedium(raw), c.medium) << c.what;
        EXPECT_EQ(raw.size(), 4 + 5 * Kinds(c.medium).size() + c.medium.size()) << c.what;
    }
}

TEST(MediaPackTest, RefusesPackedMediaCutShortOrDamaged) {
    const TBytes medium = Mod({3000, 500}, 10);
    const auto packed = PackMedium(medium);
    ASSERT_EQ(UnpackMedium(packed), medium);
    for (size_t size = 0; size < packed.size(); ++size)
        EXPECT_FALSE(UnpackMedium(std::span(packed).first(size))) << "cut to " << size;
    // The first segment's kind, a coded segment's order, and a length larger than the medium.
    const size_t firstCoded = 4 + 5 + 1084 + 2048;
    for (const auto& [at, value] :
         std::vector<std::pair<size_t, uint8_t>>{{4, 9}, {firstCoded + 5, 4}, {firstCoded + 4, 0x7F}}) {
        TBytes damaged = packed;
        damaged[at] = value;
        EXPECT_FALSE(UnpackMedium(damaged)) << "byte " << at;
    }
}

TEST(MediaPackTest, EveryEmbeddedMediumPacksSmallerWhereItHoldsSoundOrPixels) {
    const auto& entries = TResourceCatalogue::Embedded().Entries();
    ASSERT_FALSE(entries.empty());
    size_t sounds = 0, pictures = 0;
    for (const auto& e : entries) {
        const auto packed = PackMedium(e.Bytes);
        EXPECT_EQ(UnpackMedium(packed), TBytes(e.Bytes.begin(), e.Bytes.end())) << e.Name;
        const std::string kinds = Kinds(TBytes(e.Bytes.begin(), e.Bytes.end()));
        if (kinds.find_first_of("pPdD") != std::string::npos)
            ++sounds;
        else if (kinds.find('x') != std::string::npos)
            ++pictures;
        else
            continue;
        EXPECT_LT(packed.size(), e.Bytes.size() * 9 / 10) << e.Name;
    }
    EXPECT_EQ(sounds, 14u);  // the ten tunes and the four waves
    EXPECT_EQ(pictures, 9u); // the image list's pictures
}

} // namespace
} // namespace qv
