// Test material made in code: a tiny 4-channel MOD writer, RIFF WAVE images and signal measures.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace qv::test {

// ---- MOD ----

// Amiga periods of the octave used here.
constexpr uint16_t PeriodC2 = 428;
constexpr uint16_t PeriodA2 = 254;

struct TModSample {
    std::string Name;
    std::vector<int8_t> Data; // even length
    uint8_t Volume = 64;      // 0 .. 64
    size_t LoopStart = 0;     // bytes, even
    size_t LoopLength = 0;    // bytes, even; 0 for a sample played once
};

struct TModCell {
    uint8_t Sample = 0;  // 1 .. 31, 0 for none
    uint16_t Period = 0; // 0 for no note
    uint8_t Effect = 0;  // 0 .. 15
    uint8_t Param = 0;
};

// A four-channel "M.K." module: 31 sample slots, 64-row patterns.
struct TModBuilder {
    static constexpr int Rows = 64;
    static constexpr int Channels = 4;
    using TPattern = std::array<TModCell, Rows * Channels>;

    std::string Title = "tiny";
    std::vector<TModSample> Samples;
    std::vector<TPattern> Patterns;
    std::vector<uint8_t> Orders;

    TModCell& Cell(size_t pattern, int row, int channel) {
        if (Patterns.size() <= pattern) Patterns.resize(pattern + 1);
        return Patterns[pattern][row * Channels + channel];
    }

    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> out(1084, 0);
        auto put16 = [&](size_t at, size_t v) {
            out[at] = static_cast<uint8_t>(v >> 8);
            out[at + 1] = static_cast<uint8_t>(v);
        };
        std::memcpy(out.data(), Title.data(), std::min<size_t>(Title.size(), 20));
        for (size_t i = 0; i < 31; ++i) {
            const size_t at = 20 + 30 * i;
            if (i >= Samples.size()) {
                put16(at + 28, 1);
                continue;
            }
            const TModSample& s = Samples[i];
            std::memcpy(out.data() + at, s.Name.data(), std::min<size_t>(s.Name.size(), 22));
            put16(at + 22, s.Data.size() / 2);
            out[at + 25] = s.Volume;
            put16(at + 26, s.LoopLength ? s.LoopStart / 2 : 0);
            put16(at + 28, s.LoopLength ? s.LoopLength / 2 : 1);
        }
        out[950] = static_cast<uint8_t>(Orders.size());
        out[951] = 0; // restart position
        for (size_t i = 0; i < Orders.size() && i < 128; ++i)
            out[952 + i] = Orders[i];
        std::memcpy(out.data() + 1080, "M.K.", 4);
        for (const TPattern& p : Patterns) {
            for (const TModCell& c : p) {
                out.push_back(static_cast<uint8_t>((c.Sample & 0xF0) | (c.Period >> 8)));
                out.push_back(static_cast<uint8_t>(c.Period & 0xFF));
                out.push_back(static_cast<uint8_t>(((c.Sample & 0x0F) << 4) | (c.Effect & 0x0F)));
                out.push_back(c.Param);
            }
        }
        for (const TModSample& s : Samples)
            for (int8_t v : s.Data)
                out.push_back(static_cast<uint8_t>(v));
        return out;
    }
};

// One cycle of a square wave, looped: at period 428 it sounds at about 259 Hz.
inline TModSample SquareSample(int8_t amplitude = 64) {
    TModSample s;
    s.Name = "square";
    for (int i = 0; i < 32; ++i)
        s.Data.push_back(i < 16 ? amplitude : static_cast<int8_t>(-amplitude));
    s.LoopStart = 0;
    s.LoopLength = 32;
    return s;
}

// The smallest useful module: one pattern of 16 rows at speed 3 (0.96 s per pass), a held square
// note on the given channel at the given row, nothing else.
inline std::vector<uint8_t> TinyMod(int channel = 0, int row = 0) {
    TModBuilder mod;
    mod.Samples.push_back(SquareSample());
    mod.Orders = {0};
    mod.Cell(0, 0, 3) = TModCell{0, 0, 0xF, 3};  // speed 3 ticks per row
    mod.Cell(0, 15, 2) = TModCell{0, 0, 0xD, 0}; // pattern break: the song ends after row 15
    TModCell& note = mod.Cell(0, row, channel);
    note.Sample = 1;
    note.Period = PeriodC2;
    return mod.Build();
}
constexpr double TinyModPassSeconds = 16 * 3 * 0.02;

// ---- RIFF WAVE ----

inline void Put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void Put16(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 2; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
inline void PutTag(std::vector<uint8_t>& v, const char* tag) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(tag[i]));
}

// A canonical image: RIFF, a 16-byte fmt chunk and the data chunk; RIFF size = image size - 8.
inline std::vector<uint8_t> WaveImage(int bits, uint32_t rate, const std::vector<uint8_t>& body,
                                      int channels = 1, uint16_t formatTag = 1) {
    std::vector<uint8_t> v;
    PutTag(v, "RIFF");
    Put32(v, static_cast<uint32_t>(36 + body.size() + (body.size() & 1)));
    PutTag(v, "WAVE");
    PutTag(v, "fmt ");
    Put32(v, 16);
    Put16(v, formatTag);
    Put16(v, static_cast<uint32_t>(channels));
    Put32(v, rate);
    Put32(v, rate * channels * bits / 8);
    Put16(v, static_cast<uint32_t>(channels * bits / 8));
    Put16(v, static_cast<uint32_t>(bits));
    PutTag(v, "data");
    Put32(v, static_cast<uint32_t>(body.size()));
    v.insert(v.end(), body.begin(), body.end());
    if (body.size() & 1) v.push_back(0);
    return v;
}

// 16-bit image of the given samples (-1 .. 1).
inline std::vector<uint8_t> Wave16(uint32_t rate, const std::vector<float>& samples) {
    std::vector<uint8_t> body;
    for (float s : samples) {
        const auto q =
            static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 32767.0f / 32768.0f) * 32768.0f));
        Put16(body, static_cast<uint16_t>(q));
    }
    return WaveImage(16, rate, body);
}

// 8-bit image of the given samples (-1 .. 1).
inline std::vector<uint8_t> Wave8(uint32_t rate, const std::vector<float>& samples) {
    std::vector<uint8_t> body;
    for (float s : samples)
        body.push_back(static_cast<uint8_t>(std::clamp(std::lround(s * 128.0f) + 128, 0L, 255L)));
    return WaveImage(8, rate, body);
}

inline std::vector<float> Sine(double hz, uint32_t rate, size_t count, double amplitude = 0.5) {
    std::vector<float> s(count);
    for (size_t i = 0; i < count; ++i)
        s[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    return s;
}

inline std::vector<float> Constant(float value, size_t count) {
    return std::vector<float>(count, value);
}

// ---- measures over interleaved stereo ----

inline std::vector<float> Channel(const std::vector<float>& stereo, int channel) {
    std::vector<float> c(stereo.size() / 2);
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = stereo[2 * i + channel];
    return c;
}

inline double Rms(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, x.size());
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += double{x[i]} * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

inline double Peak(const std::vector<float>& x) {
    double p = 0.0;
    for (float v : x)
        p = std::max(p, static_cast<double>(std::fabs(v)));
    return p;
}

// Frequency from the upward zero crossings in [from, to), located to a fraction of a frame.
inline double ZeroCrossingHz(const std::vector<float>& x, size_t from, size_t to, int32_t rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = from + 1; i < to && i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(rate) / (last - first);
}

} // namespace qv::test
