// Packed media: the sample finder, the range coder and its model of the prediction residuals.
#include "assets/MediaPack.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace qv {
namespace {

// ---- little readers of the file formats, all bounds-checked ----
uint32_t Le32(std::span<const uint8_t> d, size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}
uint16_t Le16(std::span<const uint8_t> d, size_t at) {
    return static_cast<uint16_t>(d[at] | d[at + 1] << 8);
}
uint16_t Be16(std::span<const uint8_t> d, size_t at) {
    return static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
}
bool Has(std::span<const uint8_t> d, size_t at, std::string_view text) {
    return at + text.size() <= d.size() && std::memcmp(d.data() + at, text.data(), text.size()) == 0;
}

// The segments with each sample region in place; nothing if a region does not fit the medium.
std::vector<TPackSegment> Cover(size_t size, std::vector<TPackSegment> samples) {
    std::vector<TPackSegment> all;
    size_t at = 0;
    for (const auto& s : samples) {
        if (s.Offset < at || s.Offset > size || s.Length > size - s.Offset) return {};
        if (s.Length == 0) continue;
        if (s.Offset > at) all.push_back({TPackKind::Raw, at, s.Offset - at});
        all.push_back(s);
        at = s.Offset + s.Length;
    }
    if (at < size) all.push_back({TPackKind::Raw, at, size - at});
    return all;
}

int ModChannels(std::span<const uint8_t> d) {
    if (Has(d, 1080, "M.K.") || Has(d, 1080, "M!K!") || Has(d, 1080, "FLT4") || Has(d, 1080, "4CHN"))
        return 4;
    if (d.size() < 1084) return 0;
    const auto digit = [](uint8_t c) { return c >= '0' && c <= '9'; };
    if (digit(d[1080]) && Has(d, 1081, "CHN")) return d[1080] - '0';
    if (digit(d[1080]) && digit(d[1081]) && Has(d, 1082, "CH")) return (d[1080] - '0') * 10 + d[1081] - '0';
    return 0;
}

std::vector<TPackSegment> ModSamples(std::span<const uint8_t> d) {
    const int channels = ModChannels(d);
    if (channels < 1 || channels > 32) return {};
    uint8_t patterns = 0;
    for (size_t i = 952; i < 1080; ++i)
        patterns = std::max(patterns, d[i]);
    size_t at = 1084 + (static_cast<size_t>(patterns) + 1) * 64 * 4 * channels;
    std::vector<TPackSegment> samples;
    for (size_t i = 0; i < 31; ++i) {
        const size_t length = Be16(d, 20 + 30 * i + 22) * size_t{2};
        samples.push_back({TPackKind::Pcm8, at, length});
        at += length;
    }
    return samples;
}

std::vector<TPackSegment> XmSamples(std::span<const uint8_t> d) {
    if (d.size() < 80 || !Has(d, 0, "Extended Module: ")) return {};
    const size_t patterns = Le16(d, 70), instruments = Le16(d, 72);
    // Every size read is checked against the file's before it is added: no sum can wrap, even
    // where size_t has 32 bits.
    const auto fits = [&](size_t at, size_t more) { return at <= d.size() && more <= d.size() - at; };
    size_t at = 60;
    if (!fits(at, Le32(d, 60))) return {};
    at += Le32(d, 60);
    for (size_t p = 0; p < patterns; ++p) {
        if (!fits(at, 9) || !fits(at, Le32(d, at))) return {};
        at += Le32(d, at) + static_cast<size_t>(Le16(d, at + 7));
    }
    std::vector<TPackSegment> samples;
    for (size_t i = 0; i < instruments; ++i) {
        if (!fits(at, 29)) return {};
        const size_t header = Le32(d, at), count = Le16(d, at + 27);
        if (!fits(at, header)) return {};
        if (count == 0) {
            at += header;
            continue;
        }
        if (!fits(at, 33)) return {};
        const size_t sampleHeader = Le32(d, at + 29);
        size_t heads = at + header;
        if (sampleHeader < 15 || sampleHeader > d.size() / count || !fits(heads, count * sampleHeader))
            return {};
        at = heads + count * sampleHeader;
        for (size_t s = 0; s < count; ++s, heads += sampleHeader) {
            const size_t length = Le32(d, heads);
            const bool wide = (d[heads + 14] & 0x10) != 0;
            if ((wide && length % 2 != 0) || !fits(at, length)) return {};
            samples.push_back({wide ? TPackKind::Delta16 : TPackKind::Delta8, at, length});
            at += length;
        }
    }
    return samples;
}

std::vector<TPackSegment> WaveSamples(std::span<const uint8_t> d) {
    if (d.size() < 12 || !Has(d, 0, "RIFF") || !Has(d, 8, "WAVE")) return {};
    int bits = 0, channels = 0;
    for (size_t at = 12; at + 8 <= d.size();) {
        const size_t size = Le32(d, at + 4);
        if (Has(d, at, "fmt ") && size >= 16 && at + 24 <= d.size()) {
            if (Le16(d, at + 8) != 1) return {}; // not PCM
            channels = Le16(d, at + 10);
            bits = Le16(d, at + 22);
        } else if (Has(d, at, "data")) {
            // Mono only: the predictor follows one signal.
            if (channels != 1 || (bits != 8 && bits != 16)) return {};
            const size_t length = std::min(size, d.size() - at - 8);
            return {{bits == 8 ? TPackKind::Pcm8 : TPackKind::Pcm16, at + 8, length - length % (bits / 8)}};
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

std::vector<TPackSegment> BmpPixels(std::span<const uint8_t> d) {
    if (d.size() < 54 || !Has(d, 0, "BM")) return {};
    const size_t offset = Le32(d, 10);
    const auto width = static_cast<int32_t>(Le32(d, 18)), height = static_cast<int32_t>(Le32(d, 22));
    if (Le16(d, 28) != 8 || Le32(d, 30) != 0 || width <= 0 || height == 0 || height == INT32_MIN) return {};
    const size_t stride = (static_cast<size_t>(width) + 3) / 4 * 4,
                 rows = static_cast<size_t>(std::abs(height));
    if (offset > d.size() || rows > (d.size() - offset) / stride) return {};
    return {{TPackKind::Pixels8, offset, stride * rows, stride}};
}

// ---- the range coder: 11-bit probabilities, a byte at a time ----
constexpr uint32_t ProbBits = 11, ProbOne = 1u << ProbBits, Top = 1u << 24;
constexpr int Adapt = 4; // larger adapts slower

class TRangeEncoder {
  public:
    explicit TRangeEncoder(std::vector<uint8_t>& out) : FOut(out) {}
    void Bit(uint16_t& p, int bit) {
        const uint32_t bound = (FRange >> ProbBits) * p;
        if (bit == 0) {
            FRange = bound;
            p = static_cast<uint16_t>(p + ((ProbOne - p) >> Adapt));
        } else {
            FLow += bound;
            FRange -= bound;
            p = static_cast<uint16_t>(p - (p >> Adapt));
        }
        while (FRange < Top) {
            FRange <<= 8;
            ShiftLow();
        }
    }
    // A bit whose chance of being 0 is p0 / 4096 (1 .. 4095), from a model of its own.
    void BitWith(uint32_t p0, int bit) {
        const uint32_t bound = (FRange >> 12) * p0;
        if (bit == 0) {
            FRange = bound;
        } else {
            FLow += bound;
            FRange -= bound;
        }
        while (FRange < Top) {
            FRange <<= 8;
            ShiftLow();
        }
    }
    void Finish() {
        for (int i = 0; i < 5; ++i)
            ShiftLow();
    }

  private:
    void ShiftLow() {
        if (static_cast<uint32_t>(FLow) < 0xFF000000u || (FLow >> 32) != 0) {
            const uint8_t carry = static_cast<uint8_t>(FLow >> 32);
            uint8_t byte = FCache;
            do {
                FOut.push_back(static_cast<uint8_t>(byte + carry));
                byte = 0xFF;
            } while (--FPending != 0);
            FCache = static_cast<uint8_t>(FLow >> 24);
        }
        ++FPending;
        FLow = (FLow & 0x00FFFFFFu) << 8;
    }
    std::vector<uint8_t>& FOut;
    uint64_t FLow = 0;
    uint32_t FRange = 0xFFFFFFFFu;
    uint8_t FCache = 0;
    uint64_t FPending = 1;
};

class TRangeDecoder {
  public:
    explicit TRangeDecoder(std::span<const uint8_t> in) : FIn(in) {
        for (int i = 0; i < 5; ++i)
            FCode = FCode << 8 | Next();
    }
    int Bit(uint16_t& p) {
        const uint32_t bound = (FRange >> ProbBits) * p;
        int bit;
        if (FCode < bound) {
            FRange = bound;
            p = static_cast<uint16_t>(p + ((ProbOne - p) >> Adapt));
            bit = 0;
        } else {
            FCode -= bound;
            FRange -= bound;
            p = static_cast<uint16_t>(p - (p >> Adapt));
            bit = 1;
        }
        while (FRange < Top) {
            FRange <<= 8;
            FCode = FCode << 8 | Next();
        }
        return bit;
    }
    int BitWith(uint32_t p0) {
        const uint32_t bound = (FRange >> 12) * p0;
        int bit;
        if (FCode < bound) {
            FRange = bound;
            bit = 0;
        } else {
            FCode -= bound;
            FRange -= bound;
            bit = 1;
        }
        while (FRange < Top) {
            FRange <<= 8;
            FCode = FCode << 8 | Next();
        }
        return bit;
    }
    // Reading past the end means the code was cut short.
    bool Overran() const { return FAt > FIn.size(); }

  private:
    uint32_t Next() { return FAt < FIn.size() ? FIn[FAt++] : (++FAt, 0u); }
    std::span<const uint8_t> FIn;
    size_t FAt = 0;
    uint32_t FCode = 0, FRange = 0xFFFFFFFFu;
};

// ---- the residual model ----
// A residual r (the sample minus the prediction, modulo the width) is zigzagged to z (0, -1, 1,
// -2, ... as 0, 1, 2, 3, ...) and coded as its bit length n (0..17, a 5-level tree in the context
// of the last two lengths) and the bits below its leading one (the top two in the context of n,
// the rest by n and position): sound is loud or quiet for a while, its small bits are noise.
constexpr int MaxBits = 17, LengthContexts = 2 * MaxBits + 1;

struct TResidualModel {
    std::array<std::array<uint16_t, 32>, LengthContexts> Length;
    std::array<std::array<uint16_t, 4>, MaxBits + 1> High;
    std::array<std::array<uint16_t, MaxBits>, MaxBits + 1> Low;
    std::array<std::array<uint16_t, 4>, MaxBits + 1> Sign; // by the last two residuals' signs
    int Last = 0, BeforeLast = 0, Signs = 0;
    TResidualModel() {
        for (auto& a : Length)
            a.fill(ProbOne / 2);
        for (auto& a : High)
            a.fill(ProbOne / 2);
        for (auto& a : Low)
            a.fill(ProbOne / 2);
        for (auto& a : Sign)
            a.fill(ProbOne / 2);
    }
    int Context() const { return Last + BeforeLast; }
    // The probability of bit i below the leading one of a length-n residual (bit 0 is the sign).
    uint16_t& Prob(int n, int i) { return i == 0 ? Sign[n][Signs] : Low[n][i]; }
    void Push(int n, uint32_t z) {
        BeforeLast = Last;
        Last = n;
        if (n > 0) Signs = (Signs << 1 | static_cast<int>(z & 1)) & 3;
    }
};

int BitLength(uint32_t z) {
    int n = 0;
    while (z >> n)
        ++n;
    return n;
}

void EncodeResidual(TRangeEncoder& rc, TResidualModel& m, uint32_t z) {
    const int n = BitLength(z);
    auto& tree = m.Length[m.Context()];
    for (int i = 4, node = 1; i >= 0; --i) {
        const int bit = (n >> i) & 1;
        rc.Bit(tree[node], bit);
        node = node * 2 + bit;
    }
    int node = 1;
    for (int i = n - 2; i >= 0; --i) {
        const int bit = (z >> i) & 1;
        if (node < 4) {
            rc.Bit(m.High[n][node], bit);
            node = node * 2 + bit;
        } else {
            rc.Bit(m.Prob(n, i), bit);
        }
    }
    m.Push(n, z);
}

uint32_t DecodeResidual(TRangeDecoder& rc, TResidualModel& m) {
    auto& tree = m.Length[m.Context()];
    int node = 1;
    for (int i = 0; i < 5; ++i)
        node = node * 2 + rc.Bit(tree[node]);
    const int n = std::min(node - 32, MaxBits);
    uint32_t z = n > 0 ? 1 : 0;
    int high = 1;
    for (int i = n - 2; i >= 0; --i) {
        int bit;
        if (high < 4) {
            bit = rc.Bit(m.High[n][high]);
            high = high * 2 + bit;
        } else {
            bit = rc.Bit(m.Prob(n, i));
        }
        z = z << 1 | static_cast<uint32_t>(bit);
    }
    m.Push(n, z);
    return z;
}

// The prediction of order 0 (nothing), 1 (the last sample), 2 (the line through the last two) or
// 3 (the parabola through the last three).
constexpr int MaxOrder = 3;
struct THistory {
    uint32_t Last = 0, Before = 0, Third = 0;
    uint32_t Predict(int order) const {
        switch (order) {
        case 0:
            return 0;
        case 1:
            return Last;
        case 2:
            return 2 * Last - Before;
        default:
            return 3 * Last - 3 * Before + Third;
        }
    }
    void Push(uint32_t v) {
        Third = Before;
        Before = Last;
        Last = v;
    }
};

// Samples as unsigned values of the given width (8 or 16 bits); delta segments summed.
std::vector<uint32_t> ReadSamples(TPackKind kind, std::span<const uint8_t> bytes) {
    const bool wide = kind == TPackKind::Pcm16 || kind == TPackKind::Delta16;
    const bool delta = kind == TPackKind::Delta8 || kind == TPackKind::Delta16;
    std::vector<uint32_t> s(bytes.size() / (wide ? 2 : 1));
    uint32_t sum = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const uint32_t v = wide ? Le16(bytes, 2 * i) : bytes[i];
        sum = delta ? sum + v : v;
        s[i] = sum & (wide ? 0xFFFFu : 0xFFu);
    }
    return s;
}

void WriteSamples(TPackKind kind, const std::vector<uint32_t>& s, std::vector<uint8_t>& out) {
    const bool wide = kind == TPackKind::Pcm16 || kind == TPackKind::Delta16;
    const bool delta = kind == TPackKind::Delta8 || kind == TPackKind::Delta16;
    uint32_t last = 0;
    for (uint32_t v : s) {
        const uint32_t stored = delta ? v - last : v;
        last = v;
        out.push_back(static_cast<uint8_t>(stored));
        if (wide) out.push_back(static_cast<uint8_t>(stored >> 8));
    }
}

std::vector<uint8_t> CodeSamples(const std::vector<uint32_t>& s, int order, int width,
                                 TResidualModel& model) {
    const uint32_t mask = (1u << width) - 1, sign = 1u << (width - 1);
    std::vector<uint8_t> out;
    TRangeEncoder rc{out};
    THistory history;
    for (uint32_t v : s) {
        const uint32_t r = (v - history.Predict(order)) & mask;
        // Zigzag of the residual as a signed value of the width.
        const uint32_t z = (r & sign) ? ((~r & mask) << 1) | 1 : r << 1;
        EncodeResidual(rc, model, z);
        history.Push(v);
    }
    rc.Finish();
    return out;
}

bool DecodeSamples(std::span<const uint8_t> code, int order, int width, TResidualModel& model,
                   std::vector<uint32_t>& s) {
    const uint32_t mask = (1u << width) - 1;
    TRangeDecoder rc{code};
    THistory history;
    for (auto& v : s) {
        const uint32_t z = DecodeResidual(rc, model);
        if (z > 2 * mask + 1) return false; // a length no sample of this width has
        const uint32_t r = (z & 1) ? ~(z >> 1) : z >> 1;
        v = (history.Predict(order) + r) & mask;
        history.Push(v);
    }
    return !rc.Overran();
}

// ---- the picture model ----
// Each pixel's bits, high to low, are predicted by five models, each in a context of the pixels
// around it (the left one; left and above; those with the two diagonal ones above; with the
// second left and second above; above, second above and above right), their predictions mixed
// by weights that learn which context tells most where (a logistic mix, in integers only: packer
// and unpacker must agree to the bit on every machine). Pixel art with dithering repeats its
// small patterns everywhere.

// 1 / (1 + e^-x) for x in 1/256 units (-2047 .. 2047), as 12 bits, interpolated from a table.
int Squash(int x) {
    static constexpr int Table[33] = {1,    2,    3,    6,    10,   16,   27,   45,   73,   120,  194,
                                      310,  488,  747,  1101, 1546, 2047, 2549, 2994, 3348, 3607, 3785,
                                      3901, 3975, 4022, 4050, 4068, 4079, 4085, 4089, 4092, 4093, 4094};
    if (x > 2047) return 4095;
    if (x < -2047) return 1;
    const int w = x & 127, i = (x >> 7) + 16;
    return (Table[i] * (128 - w) + Table[i + 1] * w + 64) >> 7;
}

// The inverse: ln(p / (1 - p)) for a 12-bit p.
const std::array<int16_t, 4096>& StretchTable() {
    static const std::array<int16_t, 4096> table = [] {
        std::array<int16_t, 4096> t{};
        int next = 0;
        for (int x = -2047; x <= 2047; ++x) {
            const int v = Squash(x);
            for (int i = next; i <= v; ++i)
                t[static_cast<size_t>(i)] = static_cast<int16_t>(x);
            next = v + 1;
        }
        for (int i = next; i < 4096; ++i)
            t[static_cast<size_t>(i)] = 2047;
        return t;
    }();
    return table;
}

// The node of the bit tree of the byte's half that bit b is in (1 .. 15), from the node of the
// byte's tree (1 .. 255) after the bits above b.
inline uint32_t HalfNode(uint32_t node, int b) {
    return b >= 4 ? node : (node & ((1u << (3 - b)) - 1)) | (1u << (3 - b));
}

class TPictureModel {
  public:
    static constexpr int Contexts = 5, TableBits = 18;
    static constexpr int MaxWeight = 1 << 24; // 16.16: the mix never overflows

    TPictureModel() : FWeights(static_cast<size_t>(Contexts) * 8 * 4, 16000) {
        for (auto& t : FProbs)
            t.assign(size_t{1} << TableBits, 32768);
    }

    // Codes (or decodes) the pixels in place, row after row of stride bytes: codeBit(p0, bit)
    // codes the bit with the chance p0 / 4096 of a 0 and returns the bit coded.
    template <class TCodeBit> void Run(uint8_t* px, size_t stride, size_t rows, TCodeBit codeBit) {
        const auto& stretch = StretchTable();
        for (size_t y = 0; y < rows; ++y) {
            for (size_t x = 0; x < stride; ++x) {
                const auto at = [&](int dx, int dy) -> uint32_t {
                    const auto xx = static_cast<int64_t>(x) + dx, yy = static_cast<int64_t>(y) + dy;
                    if (xx < 0 || yy < 0 || xx >= static_cast<int64_t>(stride)) return 0;
                    return px[static_cast<size_t>(yy) * stride + static_cast<size_t>(xx)];
                };
                const uint32_t w = at(-1, 0), n = at(0, -1), nw = at(-1, -1), ne = at(1, -1), ww = at(-2, 0),
                               nn = at(0, -2);
                const uint32_t context[Contexts] = {
                    w, (n << 8) + w + 0x10000, (nw << 8 | ne) * 0x9E3779B1u ^ (n << 8 | w),
                    (ww << 24 | nn << 16 | n << 8 | w) * 0x85EBCA6Bu, (ne << 16 | nn << 8 | n) * 0x2545F491u};
                uint32_t base[Contexts];
                for (uint32_t i = 0; i < Contexts; ++i)
                    base[i] = context[i] * 0x9E3779B1u ^ (i + 1) * 0x5BD1E995u;
                const size_t set = (w == n ? 1 : 0) | (n == nw ? 2 : 0);
                uint32_t node = 1;
                uint8_t& pixel = px[y * stride + x];
                // Each half of the byte has its block of 16 probabilities in a context's table (one
                // cache line for the 15 nodes of the half's bit tree).
                uint32_t block[Contexts] = {};
                for (int b = 7; b >= 0; --b) {
                    if (b == 7 || b == 3) {
                        for (int i = 0; i < Contexts; ++i)
                            block[i] = ((base[i] + node * 0x6F4F2A35u) >> (36 - TableBits)) << 4;
                    }
                    int* weights = &FWeights[((7 - static_cast<size_t>(b)) * 4 + set) * Contexts];
                    uint32_t index[Contexts];
                    int input[Contexts];
                    int64_t dot = 0;
                    for (int i = 0; i < Contexts; ++i) {
                        index[i] = block[i] | HalfNode(node, b);
                        input[i] = stretch[FProbs[static_cast<size_t>(i)][index[i]] >> 4];
                        dot += static_cast<int64_t>(weights[i]) * input[i];
                    }
                    const int p1 = Squash(static_cast<int>(std::clamp<int64_t>(dot >> 16, -2048, 2048)));
                    const int bit = codeBit(static_cast<uint32_t>(4096 - p1), (pixel >> b) & 1);
                    const int err = ((bit << 12) - p1) * 16;
                    for (int i = 0; i < Contexts; ++i) {
                        weights[i] =
                            std::clamp(weights[i] + ((input[i] * err + 0x8000) >> 16), -MaxWeight, MaxWeight);
                        uint16_t& q = FProbs[static_cast<size_t>(i)][index[i]];
                        q = static_cast<uint16_t>(bit ? q + ((65535 - q) >> 3) : q - (q >> 3));
                    }
                    node = node * 2 + static_cast<uint32_t>(bit);
                }
                pixel = static_cast<uint8_t>(node);
            }
        }
    }

  private:
    std::array<std::vector<uint16_t>, Contexts> FProbs; // P(1) in 16 bits
    std::vector<int> FWeights;                          // 16.16, by bit position and neighbours
};

std::vector<uint8_t> CodePixels(std::span<const uint8_t> bytes, size_t stride) {
    std::vector<uint8_t> out, px(bytes.begin(), bytes.end());
    TRangeEncoder rc{out};
    TPictureModel model;
    model.Run(px.data(), stride, bytes.size() / stride, [&](uint32_t p0, int bit) {
        rc.BitWith(p0, bit);
        return bit;
    });
    rc.Finish();
    return out;
}

bool DecodePixels(std::span<const uint8_t> code, size_t stride, std::vector<uint8_t>& px) {
    TRangeDecoder rc{code};
    TPictureModel model;
    model.Run(px.data(), stride, px.size() / stride, [&](uint32_t p0, int) { return rc.BitWith(p0); });
    return !rc.Overran();
}

void Put32(std::vector<uint8_t>& out, size_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

} // namespace

std::vector<TPackSegment> FindSampleSegments(std::span<const uint8_t> medium) {
    std::vector<TPackSegment> samples = XmSamples(medium);
    if (samples.empty()) samples = WaveSamples(medium);
    if (samples.empty() && medium.size() >= 1084) samples = ModSamples(medium);
    if (samples.empty()) samples = BmpPixels(medium);
    auto all = Cover(medium.size(), samples);
    if (all.empty() && !medium.empty()) all.push_back({TPackKind::Raw, 0, medium.size()});
    return all;
}

std::vector<uint8_t> PackMedium(std::span<const uint8_t> medium, const std::vector<TPackSegment>& segments,
                                const TRawCost& rawCost) {
    std::vector<uint8_t> out;
    Put32(out, medium.size());
    // One model for each width, carried from one coded segment of the medium to the next: a
    // module's samples are much alike, and short ones would not teach a fresh model much.
    TResidualModel narrow, wide;
    for (const auto& seg : segments) {
        const auto bytes = medium.subspan(seg.Offset, seg.Length);
        const auto raw = [&] {
            out.push_back(static_cast<uint8_t>(TPackKind::Raw));
            Put32(out, seg.Length);
            out.insert(out.end(), bytes.begin(), bytes.end());
        };
        if (seg.Kind == TPackKind::Raw) {
            raw();
            continue;
        }
        if (seg.Kind == TPackKind::Pixels8) {
            const auto code = CodePixels(bytes, seg.Stride);
            if (rawCost && rawCost(bytes) <= code.size() + 10) {
                raw();
                continue;
            }
            out.push_back(static_cast<uint8_t>(seg.Kind));
            Put32(out, seg.Length);
            Put32(out, seg.Stride);
            Put32(out, code.size());
            out.insert(out.end(), code.begin(), code.end());
            continue;
        }
        const int width = seg.Kind == TPackKind::Pcm16 || seg.Kind == TPackKind::Delta16 ? 16 : 8;
        auto& model = width == 16 ? wide : narrow;
        const auto samples = ReadSamples(seg.Kind, bytes);
        std::vector<uint8_t> best;
        TResidualModel bestModel;
        int bestOrder = -1;
        for (int order = 0; order <= MaxOrder; ++order) {
            TResidualModel trial = model;
            auto code = CodeSamples(samples, order, width, trial);
            if (bestOrder < 0 || code.size() < best.size()) {
                best = std::move(code);
                bestModel = trial;
                bestOrder = order;
            }
        }
        // Kept as it is where the transfer's own compression does better (sound that repeats).
        if (rawCost && rawCost(bytes) <= best.size() + 10) {
            raw();
            continue;
        }
        model = bestModel;
        out.push_back(static_cast<uint8_t>(seg.Kind));
        Put32(out, seg.Length);
        out.push_back(static_cast<uint8_t>(bestOrder));
        Put32(out, best.size());
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

std::optional<std::vector<uint8_t>> UnpackMedium(std::span<const uint8_t> packed) {
    if (packed.size() < 4) return std::nullopt;
    const size_t size = Le32(packed, 0);
    std::vector<uint8_t> out;
    out.reserve(size);
    TResidualModel narrow, wide;
    size_t at = 4;
    while (at < packed.size()) {
        if (packed.size() - at < 5) return std::nullopt;
        const uint8_t kind = packed[at];
        const size_t length = Le32(packed, at + 1);
        at += 5;
        if (length > size - out.size()) return std::nullopt;
        if (kind == static_cast<uint8_t>(TPackKind::Raw)) {
            if (packed.size() - at < length) return std::nullopt;
            out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
                       packed.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
            continue;
        }
        if (kind == static_cast<uint8_t>(TPackKind::Pixels8)) {
            if (packed.size() - at < 8) return std::nullopt;
            const size_t stride = Le32(packed, at), codeSize = Le32(packed, at + 4);
            at += 8;
            if (stride == 0 || length % stride != 0 || packed.size() - at < codeSize) return std::nullopt;
            std::vector<uint8_t> px(length);
            if (!DecodePixels(packed.subspan(at, codeSize), stride, px)) return std::nullopt;
            out.insert(out.end(), px.begin(), px.end());
            at += codeSize;
            continue;
        }
        if (kind > static_cast<uint8_t>(TPackKind::Delta16) || packed.size() - at < 5) return std::nullopt;
        const auto segKind = static_cast<TPackKind>(kind);
        const int width = segKind == TPackKind::Pcm16 || segKind == TPackKind::Delta16 ? 16 : 8;
        const int order = packed[at];
        const size_t codeSize = Le32(packed, at + 1);
        at += 5;
        if (order > MaxOrder || length % (width / 8) != 0 || packed.size() - at < codeSize)
            return std::nullopt;
        std::vector<uint32_t> samples(length / (width / 8));
        if (!DecodeSamples(packed.subspan(at, codeSize), order, width, width == 16 ? wide : narrow, samples))
            return std::nullopt;
        WriteSamples(segKind, samples, out);
        at += codeSize;
    }
    if (out.size() != size) return std::nullopt;
    return out;
}

} // namespace qv
