// The capture run: the program on a virtual clock, frames taken at frame boundaries, audio pulled.
#include "tools/capture/Capture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "app/MainForm.h"
#include "app/Program.h"
#include "platform/audio/AudioClockPump.h"
#include "platform/audio/AudioOutput.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/headless/NullAudioDevice.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/Forms.h"

namespace qv {

namespace {

constexpr int32_t PictureWidth = 640, PictureHeight = 480;

// The header is rewritten once a second of frames, so a capture that is killed outright still
// leaves a wave file that plays up to there.
constexpr uint64_t PatchEveryFrames = CaptureFps;

// 8-bit red, green and blue of every RGB565 value.
const std::array<std::array<uint8_t, 3>, 65536>& RgbTable() {
    static const auto table = [] {
        std::array<std::array<uint8_t, 3>, 65536> t{};
        for (uint32_t p = 0; p < 65536; ++p)
            Rgb888From565(static_cast<uint16_t>(p), t[p][0], t[p][1], t[p][2]);
        return t;
    }();
    return table;
}

bool IsQuitKey(uint8_t c) {
    return c == ' ' || c == 27;
}

// The first whole microsecond at or after sample n: the pump renders floor(us * rate / 10^6) samples.
uint64_t UsOfSample(uint64_t n) {
    return (n * 1000000 + CaptureAudioRate - 1) / CaptureAudioRate;
}

// The instant the pump is driven to for a clock time: that of the sample nearest to it. Frame
// boundaries are whole microseconds rounded down (16666 for 1/60 s), which would leave the audio a
// sample short of 735 per frame at two boundaries in three; to the nearest sample they are exact.
uint64_t AudioInstantUs(uint64_t us) {
    return UsOfSample((us * CaptureAudioRate + 500000) / 1000000);
}

} // namespace

void ScalePicture(const TSurface16& picture, int32_t scale, std::vector<uint8_t>& rgb) {
    FramePicture(picture, scale, picture.Width() * scale, picture.Height() * scale, rgb);
}

void FramePicture(const TSurface16& picture, int32_t scale, int32_t width, int32_t height,
                  std::vector<uint8_t>& rgb) {
    const auto& table = RgbTable();
    const size_t w = static_cast<size_t>(picture.Width()) * scale;
    const size_t h = static_cast<size_t>(picture.Height()) * scale;
    width = std::max<int32_t>(width, static_cast<int32_t>(w));
    height = std::max<int32_t>(height, static_cast<int32_t>(h));
    const size_t stride = static_cast<size_t>(width) * 3;
    const size_t left = (width - w) / 2, top = (height - h) / 2;
    // The bars stay black from the first frame on: only the picture's area is drawn each time.
    if (rgb.size() != stride * height) rgb.assign(stride * height, 0);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        uint8_t* first = rgb.data() + stride * (top + static_cast<size_t>(y) * scale) + left * 3;
        uint8_t* out = first;
        const uint16_t* src = picture.Row(y);
        for (int32_t x = 0; x < picture.Width(); ++x) {
            const auto& c = table[src[x]];
            for (int32_t s = 0; s < scale; ++s) {
                out[0] = c[0];
                out[1] = c[1];
                out[2] = c[2];
                out += 3;
            }
        }
        for (int32_t s = 1; s < scale; ++s)
            std::memcpy(first + stride * s, first, w * 3);
    }
}

namespace {

// Luma, and chroma times 256 (four of them are summed and rounded), of every RGB565 value.
struct TYuvTable {
    std::array<uint8_t, 65536> Y;
    std::array<int32_t, 65536> Cb, Cr;
    // The same chroma side by side (each fits 16 bits): one cache line for both of a pixel.
    struct TChroma {
        uint16_t Cb, Cr;
    };
    std::array<TChroma, 65536> CbCr;
    // What a player shows: each RGB565 value's luminance (linear light, 0 to 1), the linear light
    // of every 8-bit channel value, and each luma value's part of every channel (8-bit units).
    std::array<float, 65536> Luminance;
    std::array<float, 256> Linear;
    std::array<float, 256> LumaPart;
    // Linear light of a channel value v + ShownOffset before rounding: 0 below 0, 1 above 255.
    static constexpr int32_t ShownOffset = 640;
    std::array<float, 2 * ShownOffset + 256> Shown;
};

constexpr double Kr = 0.2126, Kb = 0.0722, Kg = 1 - Kr - Kb;

const TYuvTable& YuvTable() {
    static const auto table = [] {
        auto t = std::make_unique<TYuvTable>();
        for (uint32_t v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            t->Linear[v] = static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
            t->LumaPart[v] =
                static_cast<float>((static_cast<double>(v) - 16) * 255 / 219 + TYuvTable::ShownOffset + 0.5);
        }
        for (size_t i = 0; i < t->Shown.size(); ++i) {
            const auto v = static_cast<int32_t>(i) - TYuvTable::ShownOffset;
            t->Shown[i] = v < 0 ? 0.0f : v > 255 ? 1.0f : t->Linear[static_cast<size_t>(v)];
        }
        for (uint32_t p = 0; p < 65536; ++p) {
            uint8_t r, g, b;
            Rgb888From565(static_cast<uint16_t>(p), r, g, b);
            const double y = Kr * r + Kg * g + Kb * b; // 0 to 255
            t->Y[p] = static_cast<uint8_t>(std::lround(16 + y * 219 / 255));
            t->Cb[p] = static_cast<int32_t>(std::lround(256 * (128 + (b - y) / (2 * (1 - Kb)) * 224 / 255)));
            t->Cr[p] = static_cast<int32_t>(std::lround(256 * (128 + (r - y) / (2 * (1 - Kr)) * 224 / 255)));
            t->CbCr[p] = {static_cast<uint16_t>(t->Cb[p]), static_cast<uint16_t>(t->Cr[p])};
            t->Luminance[p] = static_cast<float>(Kr * t->Linear[r] + Kg * t->Linear[g] + Kb * t->Linear[b]);
        }
        return t;
    }();
    return *table;
}

// A pixel's luminance as a player shows it: luma y with the chroma's parts of red, green and blue
// (8-bit units), each channel rounded and clipped to 0..255 as a decoder does.
float ShownLuminance(const TYuvTable& t, int32_t y, float red, float green, float blue) {
    const float luma = t.LumaPart[static_cast<size_t>(y)];
    auto linear = [&](float v) { return t.Shown[static_cast<size_t>(static_cast<int32_t>(v + luma))]; };
    return static_cast<float>(Kr) * linear(red) + static_cast<float>(Kg) * linear(green) +
           static_cast<float>(Kb) * linear(blue);
}

// The lowest and highest luma a fitted pixel may take: the footroom below studio black is legal
// H.264 and lets a dark pixel beside a saturated one, whose chroma it shares, stay dark.
constexpr int32_t FittedLumaLow = 1, FittedLumaHigh = 254;
// A pixel whose chroma, as a player interpolates it, is within 4 of its own (8-bit units, here
// times 256) keeps its luma: that moves its luminance by less than a third of a luma step.
constexpr int32_t ChromaTolerance256 = 4 * 256;
// So does one whose luminance comes out within 10 % of the source's, counted with the flare of a
// screen as contrast is (0.05): fitting those too only trades colour for a difference no one
// sees, and costs time.
constexpr float Flare = 0.05f, CloseEnough = 1.10f;

// The luma with which pixel p (RGB565), given the chroma a player interpolates for it (blue16
// and red16: Cb and Cr, 16 times over), decodes closest to its own luminance; `start` is the luma
// as converted, kept where it is close enough.
uint8_t FittedLuma(const TYuvTable& t, uint16_t p, int32_t blue16, int32_t red16, int32_t start) {
    // Each channel's part of one chroma unit (8-bit units).
    constexpr float Unit = 255.0f / 224.0f;
    constexpr auto RedOfCr = static_cast<float>(2 * (1 - Kr) * Unit),
                   BlueOfCb = static_cast<float>(2 * (1 - Kb) * Unit);
    constexpr auto GreenOfCr = static_cast<float>(-Kr / Kg * 2 * (1 - Kr) * Unit),
                   GreenOfCb = static_cast<float>(-Kb / Kg * 2 * (1 - Kb) * Unit);
    const float blue = blue16 / 16.0f - 128.0f, red = red16 / 16.0f - 128.0f;
    const float partR = RedOfCr * red, partG = GreenOfCb * blue + GreenOfCr * red, partB = BlueOfCb * blue;
    auto shown = [&](int32_t v) { return ShownLuminance(t, v, partR, partG, partB); };
    // The shown luminance never falls as luma rises. From the converted luma, steps that double
    // find a luma below the source's luminance and one at or above it; halving between them, the
    // two neighbours that straddle it; the closer of them is taken.
    const float want = t.Luminance[p];
    int32_t below, above;
    float belowShown, aboveShown;
    const float here = shown(start);
    if (here + Flare <= (want + Flare) * CloseEnough && want + Flare <= (here + Flare) * CloseEnough)
        return static_cast<uint8_t>(start);
    if (here < want) {
        below = start, belowShown = here, above = start;
        for (int32_t step = 1;; step *= 2) {
            above = std::min(start + step, FittedLumaHigh);
            aboveShown = shown(above);
            if (aboveShown >= want || above == FittedLumaHigh) break;
            below = above, belowShown = aboveShown;
        }
        if (aboveShown < want) return static_cast<uint8_t>(above);
    } else {
        above = start, aboveShown = here, below = start;
        for (int32_t step = 1;; step *= 2) {
            below = std::max(start - step, FittedLumaLow);
            belowShown = shown(below);
            if (belowShown < want || below == FittedLumaLow) break;
            above = below, aboveShown = belowShown;
        }
        if (belowShown >= want) return static_cast<uint8_t>(below);
    }
    while (above - below > 1) {
        const int32_t mid = (below + above) / 2;
        const float midShown = shown(mid);
        if (midShown < want)
            below = mid, belowShown = midShown;
        else
            above = mid, aboveShown = midShown;
    }
    return static_cast<uint8_t>(want - belowShown < aboveShown - want ? below : above);
}

// Fits each pixel's luma to the chroma a player will give it. 4:2:0 shares each chroma sample
// among two by two pixels and a player interpolates between samples (centred between the pixels,
// as the video is tagged), so a thin stroke of a saturated colour decodes with a share of its
// neighbours' colour: pure blue keeps most of its brightness in its colour and would come out
// half as bright over a dark ground. Where the interpolated chroma differs from the pixel's own
// and the decoded luminance from the source's (both by more than the limits above), the pixel's
// luma becomes the one with which its decoded luminance comes closest to the source's; elsewhere
// the luma stays as converted. `source(x, y)` is the frame pixel's RGB565 value.
template <class TSource>
void FitLuma(const TYuvTable& t, size_t width, size_t height, uint8_t* luma, const uint8_t* cb,
             const uint8_t* cr, TSource source) {
    const size_t cw = width / 2, ch = height / 2;
    for (size_t y = 0; y < height; ++y) {
        const size_t j = y / 2, nj = y % 2 ? std::min(j + 1, ch - 1) : (j > 0 ? j - 1 : 0);
        const uint8_t *b0 = cb + j * cw, *b1 = cb + nj * cw, *r0 = cr + j * cw, *r1 = cr + nj * cw;
        uint8_t* out = luma + y * width;
        // A run of one colour over one chroma (a bar, a flat field beside an edge) gets one answer:
        // the last fitted pixel's serves the next one alike.
        int32_t lastKey[4] = {-1, -1, -1, -1};
        uint8_t lastFitted = 0;
        for (size_t x = 0; x < width; ++x) {
            const size_t i = x / 2, ni = x % 2 ? std::min(i + 1, cw - 1) : (i > 0 ? i - 1 : 0);
            const uint16_t p = source(x, y);
            // The chroma a player gives the pixel, 16 times over, against the pixel's own.
            const int32_t blue16 = 9 * b0[i] + 3 * (b0[ni] + b1[i]) + b1[ni];
            const int32_t red16 = 9 * r0[i] + 3 * (r0[ni] + r1[i]) + r1[ni];
            if (std::abs(16 * blue16 - t.Cb[p]) <= ChromaTolerance256 &&
                std::abs(16 * red16 - t.Cr[p]) <= ChromaTolerance256)
                continue;
            const int32_t key[4] = {p, blue16, red16, out[x]};
            if (!std::equal(key, key + 4, lastKey)) {
                lastFitted = FittedLuma(t, p, blue16, red16, out[x]);
                std::copy(key, key + 4, lastKey);
            }
            out[x] = lastFitted;
        }
    }
}

} // namespace

namespace {

// The frame that is the picture itself (scale 1, no bars, even sides), the video's usual one: the
// same sums as below, taken straight from each two by two block of pixels.
void PictureYuv420(const TSurface16& picture, const TYuvTable& t, std::vector<uint8_t>& yuv) {
    const size_t w = static_cast<size_t>(picture.Width()), h = static_cast<size_t>(picture.Height());
    yuv.resize(w * h + 2 * (w / 2) * (h / 2));
    uint8_t* luma = yuv.data();
    uint8_t* cb = luma + w * h;
    uint8_t* cr = cb + (w / 2) * (h / 2);
    for (size_t cy = 0; cy < h / 2; ++cy) {
        const uint16_t* top = picture.Row(static_cast<int32_t>(2 * cy));
        const uint16_t* bottom = picture.Row(static_cast<int32_t>(2 * cy + 1));
        uint8_t* y0 = luma + 2 * cy * w;
        uint8_t* y1 = y0 + w;
        for (size_t x = 0; x < w; ++x) {
            y0[x] = t.Y[top[x]];
            y1[x] = t.Y[bottom[x]];
        }
        uint8_t* outB = cb + cy * (w / 2);
        uint8_t* outR = cr + cy * (w / 2);
        for (size_t cx = 0; cx < w / 2; ++cx) {
            const auto& a = t.CbCr[top[2 * cx]];
            const auto& b = t.CbCr[top[2 * cx + 1]];
            const auto& c = t.CbCr[bottom[2 * cx]];
            const auto& d = t.CbCr[bottom[2 * cx + 1]];
            outB[cx] = static_cast<uint8_t>((int32_t{a.Cb} + c.Cb + b.Cb + d.Cb + 512) >> 10);
            outR[cx] = static_cast<uint8_t>((int32_t{a.Cr} + c.Cr + b.Cr + d.Cr + 512) >> 10);
        }
    }
    FitLuma(t, w, h, luma, cb, cr,
            [&](size_t x, size_t y) { return picture.Row(static_cast<int32_t>(y))[x]; });
}

} // namespace

void FramePictureYuv420(const TSurface16& picture, int32_t scale, int32_t width, int32_t height,
                        std::vector<uint8_t>& yuv) {
    const TYuvTable& t = YuvTable();
    const int32_t pw = picture.Width(), ph = picture.Height();
    const int32_t w = pw * scale, h = ph * scale;
    width = std::max(width, w);
    height = std::max(height, h);
    if (scale == 1 && width == pw && height == ph && pw % 2 == 0 && ph % 2 == 0)
        return PictureYuv420(picture, t, yuv);
    const int32_t left = (width - w) / 2, top = (height - h) / 2;
    const size_t lumaBytes = static_cast<size_t>(width) * height;
    const size_t chromaWidth = static_cast<size_t>(width) / 2, chromaHeight = static_cast<size_t>(height) / 2;
    yuv.resize(lumaBytes + 2 * chromaWidth * chromaHeight);
    // The source column of every frame column, and the source row of every frame row; pw (one past
    // the picture's last column) and -1 stand for the black bars.
    std::vector<int32_t> column(static_cast<size_t>(width), pw), row(static_cast<size_t>(height), -1);
    for (int32_t i = 0; i < w; ++i)
        column[static_cast<size_t>(left + i)] = i / scale;
    for (int32_t i = 0; i < h; ++i)
        row[static_cast<size_t>(top + i)] = i / scale;

    // One source row's luma and chroma, black past its end: worked out once for each row.
    std::vector<uint8_t> lumaRow(static_cast<size_t>(pw) + 1);
    std::vector<int32_t> cbRows[2], crRows[2];
    int32_t rowIn[2] = {-2, -2};
    auto chromaOf = [&](int32_t r) -> int {
        for (int k = 0; k < 2; ++k)
            if (rowIn[k] == r) return k;
        const int k = rowIn[0] == -2 || (rowIn[1] != -2 && rowIn[0] < rowIn[1]) ? 0 : 1;
        cbRows[k].resize(static_cast<size_t>(pw) + 1);
        crRows[k].resize(static_cast<size_t>(pw) + 1);
        const uint16_t* src = r >= 0 ? picture.Row(r) : nullptr;
        for (int32_t x = 0; x < pw; ++x) {
            const uint16_t p = src ? src[x] : 0;
            cbRows[k][static_cast<size_t>(x)] = t.Cb[p];
            crRows[k][static_cast<size_t>(x)] = t.Cr[p];
        }
        cbRows[k][static_cast<size_t>(pw)] = t.Cb[0];
        crRows[k][static_cast<size_t>(pw)] = t.Cr[0];
        rowIn[k] = r;
        return k;
    };

    uint8_t* luma = yuv.data();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* out = luma + static_cast<size_t>(y) * width;
        if (y > 0 && row[static_cast<size_t>(y)] == row[static_cast<size_t>(y) - 1]) {
            std::memcpy(out, out - width, static_cast<size_t>(width));
            continue;
        }
        const int32_t r = row[static_cast<size_t>(y)];
        const uint16_t* src = r >= 0 ? picture.Row(r) : nullptr;
        for (int32_t x = 0; x < pw; ++x)
            lumaRow[static_cast<size_t>(x)] = t.Y[src ? src[x] : 0];
        lumaRow[static_cast<size_t>(pw)] = t.Y[0];
        for (int32_t x = 0; x < width; ++x)
            out[x] = lumaRow[static_cast<size_t>(column[static_cast<size_t>(x)])];
    }

    uint8_t* cb = luma + lumaBytes;
    uint8_t* cr = cb + chromaWidth * chromaHeight;
    std::vector<int32_t> sumB(static_cast<size_t>(pw) + 1), sumR(static_cast<size_t>(pw) + 1);
    for (size_t cy = 0; cy < chromaHeight; ++cy) {
        const int32_t r0 = row[2 * cy], r1 = row[2 * cy + 1];
        uint8_t* outB = cb + cy * chromaWidth;
        uint8_t* outR = cr + cy * chromaWidth;
        if (cy > 0 && r0 == row[2 * cy - 2] && r1 == row[2 * cy - 1]) {
            std::memcpy(outB, outB - chromaWidth, chromaWidth);
            std::memcpy(outR, outR - chromaWidth, chromaWidth);
            continue;
        }
        // Each source column's two rows summed, then each chroma sample its two columns' sums.
        const int k0 = chromaOf(r0), k1 = chromaOf(r1);
        for (size_t x = 0; x <= static_cast<size_t>(pw); ++x) {
            sumB[x] = cbRows[k0][x] + cbRows[k1][x];
            sumR[x] = crRows[k0][x] + crRows[k1][x];
        }
        for (size_t cx = 0; cx < chromaWidth; ++cx) {
            const auto c0 = static_cast<size_t>(column[2 * cx]), c1 = static_cast<size_t>(column[2 * cx + 1]);
            outB[cx] = static_cast<uint8_t>((sumB[c0] + sumB[c1] + 512) >> 10);
            outR[cx] = static_cast<uint8_t>((sumR[c0] + sumR[c1] + 512) >> 10);
        }
    }
    FitLuma(t, static_cast<size_t>(width), static_cast<size_t>(height), luma, cb, cr,
            [&](size_t x, size_t y) {
                const int32_t r = row[y], c = column[x];
                return r >= 0 && c < pw ? picture.Row(r)[c] : uint16_t{0};
            });
}

void FadeRgb(uint8_t* rgb, size_t bytes, double level) {
    const auto scale = static_cast<int32_t>(std::lround(std::clamp(level, 0.0, 1.0) * 65536));
    for (size_t i = 0; i < bytes; ++i)
        rgb[i] = static_cast<uint8_t>((rgb[i] * scale + 32768) >> 16);
}

void FadeYuv420(uint8_t* yuv, size_t lumaBytes, size_t bytes, double level) {
    const auto scale = static_cast<int32_t>(std::lround(std::clamp(level, 0.0, 1.0) * 65536));
    auto toward = [&](uint8_t& v, int32_t base) {
        v = static_cast<uint8_t>(base + (((v - base) * scale + 32768) >> 16));
    };
    for (size_t i = 0; i < bytes; ++i)
        toward(yuv[i], i < lumaBytes ? 16 : 128);
}

TFrameCapture::TFrameCapture(TCaptureSettings settings, IFrameSink& frames, IAudioSink* audio)
    : FSettings(std::move(settings)), FFrames(frames), FAudio(audio), FPicture(PictureWidth, PictureHeight) {
    FSettings.Scale = std::clamp(FSettings.Scale, 1, MaxCaptureScale);
    FSettings.Width = std::max(FSettings.Width, PictureWidth * FSettings.Scale);
    FSettings.Height = std::max(FSettings.Height, PictureHeight * FSettings.Scale);
}

TFrameCapture::~TFrameCapture() = default;

uint64_t TFrameCapture::Limit() const {
    if (FSettings.Frames) return *FSettings.Frames;
    return FMainStart ? FMainStart + MainSceneFrames : UINT64_MAX;
}

bool TFrameCapture::Done() const {
    return FTaken >= Limit() || FUseStop;
}

double TFrameCapture::PictureLevel(uint64_t frame) const {
    // The end is known from the start with a length, else once the main scene has begun.
    if (FSettings.FadeFrames == 0 || (!FSettings.Frames && !FMainStart)) return 1.0;
    const uint64_t end = Limit();
    const uint64_t span = std::min(FSettings.FadeFrames, end);
    if (frame + span < end || frame >= end) return 1.0;
    return static_cast<double>(end - 1 - frame) / static_cast<double>(span);
}

double TFrameCapture::SoundLevel(uint64_t audioFrame) const {
    if (FSettings.FadeFrames == 0 || (!FSettings.Frames && !FMainStart)) return 1.0;
    const uint64_t end = Limit() * CaptureSamplesPerFrame;
    const uint64_t span = std::min(FSettings.FadeFrames, Limit()) * CaptureSamplesPerFrame;
    if (audioFrame + span < end || audioFrame >= end) return 1.0;
    return static_cast<double>(end - 1 - audioFrame) / static_cast<double>(span);
}

void TFrameCapture::SinkFailed(bool interrupted, const std::string& error) {
    if (interrupted)
        FInterrupted = true;
    else
        FFailed = true;
    if (FError.empty() && !interrupted) FError = error;
}

// Sends the sound of the frames taken so far to the sink; what was rendered beyond the last frame
// taken waits for its frame, and is dropped when the capture ends before it.
bool TFrameCapture::ReleaseAudio() {
    const uint64_t wanted = FTaken * CaptureSamplesPerFrame;
    if (!FAudio) {
        const uint64_t ready = std::min(wanted - FAudioFrames, FUnkeptAudio);
        FAudioFrames += ready;
        FUnkeptAudio -= ready;
        return true;
    }
    const uint64_t ready = std::min<uint64_t>(wanted - FAudioFrames, (FPendingAudio.size() - FPendingAt) / 2);
    if (ready == 0) return true;
    if (FSettings.FadeFrames)
        for (uint64_t i = 0; i < ready; ++i)
            if (const double level = SoundLevel(FAudioFrames + i); level < 1.0)
                for (size_t c = 0; c < 2; ++c) {
                    int16_t& sample = FPendingAudio[FPendingAt + 2 * i + c];
                    sample = static_cast<int16_t>(std::lround(sample * level));
                }
    if (FAudio && !FAudio->Append(FPendingAudio.data() + FPendingAt, ready)) {
        SinkFailed(FAudio->Interrupted(), FAudio->Error());
        return false;
    }
    FAudioFrames += ready;
    FPendingAt += 2 * ready;
    if (FPendingAt == FPendingAudio.size() || FPendingAt > (1u << 20)) {
        FPendingAudio.erase(FPendingAudio.begin(),
                            FPendingAudio.begin() + static_cast<ptrdiff_t>(FPendingAt));
        FPendingAt = 0;
    }
    return true;
}

void TFrameCapture::Presented(const TSurface16& picture) {
    if (!FSettings.SoundOnly) FPicture = picture;
    ++FPictureNumber;
    // Presents happen on frame boundaries: this picture is shown from the frame beginning now.
    if (!FMainStart && SceneState == StateMain) FMainStart = (FClock.NowUs() * CaptureFps + 999999) / 1000000;
}

void TFrameCapture::ClockAdvanced(uint64_t toUs) {
    // Frame n is complete once the clock reaches the start of frame n + 1; it shows what was
    // presented last, so a picture held while the program waits fills every frame of the wait.
    while (!FStopped && !FFailed && !FInterrupted && !Done() && CaptureFrameTimeUs(FTaken + 1) <= toUs) {
        const TFrameUse use = FSettings.SoundOnly ? TFrameUse::Skip
                              : FSettings.Use     ? FSettings.Use(FTaken)
                                                  : TFrameUse::Encode;
        if (use == TFrameUse::Stop) {
            FUseStop = true;
            return;
        }
        if (use == TFrameUse::Encode) {
            const bool yuv = FFrames.WantsYuv420();
            if (FConvertedPicture != FPictureNumber) {
                if (yuv)
                    FramePictureYuv420(FPicture, FSettings.Scale, Width(), Height(), FRgb);
                else
                    FramePicture(FPicture, FSettings.Scale, Width(), Height(), FRgb);
                FConvertedPicture = FPictureNumber;
            }
            uint8_t* pixels = FRgb.data();
            if (const double level = PictureLevel(FTaken); level < 1.0) {
                FFaded = FRgb;
                const size_t luma = static_cast<size_t>(Width()) * Height();
                if (yuv)
                    FadeYuv420(FFaded.data(), luma, FFaded.size(), level);
                else
                    FadeRgb(FFaded.data(), FFaded.size(), level);
                pixels = FFaded.data();
            }
            TRgbFrame frame{FTaken, FPictureNumber, Width(), Height(), FSettings.Scale, pixels};
            if (yuv) std::swap(frame.Rgb, frame.Yuv420);
            if (OnFrame) OnFrame(frame);
            if (!FFrames.Write(frame)) {
                SinkFailed(FFrames.Interrupted(), FFrames.Error());
                return;
            }
        }
        ++FTaken;
        if (!ReleaseAudio()) return;
        if (FAudio && FTaken % PatchEveryFrames == 0 && !FAudio->Checkpoint()) {
            SinkFailed(FAudio->Interrupted(), FAudio->Error());
            return;
        }
        if (OnProgress) OnProgress(FTaken, FSettings.Frames || FMainStart ? Limit() : DefaultFramesEstimate);
    }
}

void TFrameCapture::AudioRendered(const float* stereo, size_t frames) {
    if (FStopped || FFailed || FInterrupted) return;
    // Nobody takes the sound (a worker's run for its pictures): it is counted, not converted.
    if (!FAudio) {
        FUnkeptAudio += frames;
        return;
    }
    const size_t at = FPendingAudio.size();
    FPendingAudio.resize(at + 2 * frames);
    for (size_t i = 0; i < 2 * frames; ++i)
        FPendingAudio[at + i] = PcmFromFloat(stereo[i]);
}

void TFrameCapture::PostDueKeys() {
    const uint64_t now = FClock.NowUs();
    while (FNextKey < FSettings.Keys.size() && FSettings.Keys[FNextKey].AtUs <= now) {
        const uint8_t c = FSettings.Keys[FNextKey++].Char;
        if (IsQuitKey(c)) FQuitKeyPosted = true;
        Application().PostKeyChar(c);
    }
}

TCaptureResult TFrameCapture::Run() {
    auto video = std::make_unique<THeadlessVideo>();
    video->OnPresent = [this](const TSurface16& picture) { Presented(picture); };
    TPlatformConfig config;
    config.Clock = &FClock;
    config.Video = std::move(video);
    config.RandomSeed = FSettings.Seed;
    config.SoundCard = CreateNullAudioDevice();
    config.PullsAudio = true;
    TProgram program(std::move(config), TShowOptions{FSettings.Calm});

    // The only audio pump: every advance of the clock renders its samples into the wave file, also
    // while the program sleeps inside a waiting effect.
    TAudioClockPump pump(TAudioOutput::Instance(),
                         [this](const float* stereo, size_t frames) { AudioRendered(stereo, frames); });
    FPump = &pump;
    // The program draws and presents a frame before it moves its scene on, and the move is where it
    // starts sounds: a sound started at the boundary of frame n belongs to the picture presented at
    // the next boundary. The audio therefore runs one frame behind the clock, as from an output whose
    // latency is one frame, so a sound starts in the frame that first shows its event.
    FPendingAt = 0;
    if (FAudio)
        FPendingAudio.assign(2 * CaptureSamplesPerFrame, 0);
    else
        FUnkeptAudio = CaptureSamplesPerFrame;
    FClock.AddListener([this](uint64_t fromUs, uint64_t toUs) {
        if (FPump && !FStopped) FPump->Advance(AudioInstantUs(fromUs), AudioInstantUs(toUs));
        ClockAdvanced(toUs);
    });

    TCaptureResult result;
    program.Start();
    const bool showing =
        MainForm && MainForm->DXDraw && MainForm->DXDraw->Initialized() && !program.Terminated();
    if (!showing) {
        FFailed = true;
        FError = "the intro did not start its display";
    }
    PostDueKeys();
    while (!FFailed && !FInterrupted && !program.Terminated() && !Done()) {
        program.Step();
        PostDueKeys();
    }

    // Exactly 735 samples per frame taken: the pump has rendered up to the clock's time, at least
    // the end of the last frame taken; what lies beyond it (the last frame fell inside a long
    // advance, such as the wait, or the program was interrupted there) is not sent.
    if (!FFailed && !FInterrupted) ReleaseAudio();
    FStopped = true;
    FPump = nullptr;
    if (BeforeShutDown) BeforeShutDown(End(showing));

    // The program's own shut-down removes the files it wrote into the working directory.
    if (!program.Terminated()) Application().Terminate();
    while (!program.Terminated())
        program.Step();
    result.ProgramExitCode = program.Finish();

    result.Frames = FTaken;
    result.AudioFrames = FAudioFrames;
    result.MainSceneStart = FMainStart;
    result.Error = FError;
    result.End = End(showing);
    return result;
}

TCaptureEnd TFrameCapture::End(bool showing) const {
    if (!showing) return TCaptureEnd::StartFailed;
    if (FFailed) return TCaptureEnd::WriteFailed;
    if (FInterrupted) return TCaptureEnd::Interrupted;
    if (Done()) return TCaptureEnd::Complete;
    if (FQuitKeyPosted) return TCaptureEnd::ProgramEnded;
    return TCaptureEnd::Interrupted;
}

} // namespace qv
