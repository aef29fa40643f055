// Captures of the real program, in process: frame and sample counts, repeatability by seed, the
// decrunch sound from its first sample, the picture held through the spoken effect with the sound
// going on, keys at their sample, a quit key, an interrupt, the PNG files, sharp scaling, and a
// working directory left clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>

#include "app/MainForm.h"
#include "platform/toolkit/DXSounds.h"
#include "tests/capture/CaptureTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tools/capture/Capture.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t SamplesPerFrame = 735;
// The display's initialisation presents three black frames; the decrunch sound, started at the
// boundary of frame 2, is heard from frame 3 together with the first bars.
constexpr uint64_t DecrunchSoundFrame = 3;

struct TRun {
    TCaptureResult Result;
    TRecordingSink Frames;
    TWave Audio;
    std::vector<std::string> FilesAfter; // the working directory after the run
};

TRun Capture(const TCaptureSettings& settings, std::set<uint64_t> keep = {},
             std::function<void(const TRgbFrame&)> onFrame = {}) {
    TRun run;
    run.Frames.Keep = std::move(keep);
    TScratchDir dir;
    TWavWriter wav;
    EXPECT_TRUE(wav.Open("audio.wav"));
    TFrameCapture capture(settings, run.Frames, wav);
    capture.OnFrame = std::move(onFrame);
    run.Result = capture.Run();
    EXPECT_TRUE(wav.Close());
    std::string why;
    auto wave = ReadWave("audio.wav", &why);
    EXPECT_TRUE(wave) << why;
    if (wave) run.Audio = std::move(*wave);
    run.FilesAfter = dir.Files();
    return run;
}

TCaptureSettings Seconds(double seconds, uint32_t seed = 1) {
    TCaptureSettings s;
    s.Frames = static_cast<uint64_t>(std::llround(seconds * 60));
    s.Seed = seed;
    return s;
}

double Rms(const std::vector<int16_t>& stereo, uint64_t fromFrame, uint64_t toFrame) {
    double sum = 0;
    for (uint64_t i = 2 * fromFrame; i < 2 * toFrame; ++i)
        sum += static_cast<double>(stereo[i]) * stereo[i];
    return std::sqrt(sum / static_cast<double>(2 * (toFrame - fromFrame)));
}

// First stereo frame at or after `from` with a non-zero sample, or the end.
uint64_t FirstSound(const std::vector<int16_t>& stereo, uint64_t from = 0) {
    for (uint64_t i = 2 * from; i < stereo.size(); ++i)
        if (stereo[i] != 0) return i / 2;
    return stereo.size() / 2;
}

// Five seconds from start-up, with seeds 1, 1 and 2.
class CaptureFirstSeconds : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        A = new TRun(Capture(Seconds(5, 1)));
        B = new TRun(Capture(Seconds(5, 1)));
        C = new TRun(Capture(Seconds(5, 2)));
    }
    static void TearDownTestSuite() {
        delete A;
        delete B;
        delete C;
    }
    static TRun *A, *B, *C;
};
TRun* CaptureFirstSeconds::A = nullptr;
TRun* CaptureFirstSeconds::B = nullptr;
TRun* CaptureFirstSeconds::C = nullptr;

TEST_F(CaptureFirstSeconds, WritesEveryFrameWithExactly735SamplesEach) {
    for (const TRun* run : {A, B, C}) {
        EXPECT_EQ(run->Result.End, TCaptureEnd::Complete);
        EXPECT_EQ(run->Result.Frames, 300u);
        EXPECT_EQ(run->Frames.Hashes.size(), 300u);
        EXPECT_TRUE(run->Frames.InOrder);
        EXPECT_EQ(run->Frames.Width, 640);
        EXPECT_EQ(run->Frames.Height, 480);
        EXPECT_EQ(run->Result.AudioFrames, 300 * SamplesPerFrame);
        EXPECT_EQ(run->Audio.Frames(), 300 * SamplesPerFrame);
    }
}

TEST_F(CaptureFirstSeconds, SameSeedSameFramesOtherSeedOtherBars) {
    EXPECT_EQ(A->Frames.Hashes, B->Frames.Hashes);
    EXPECT_EQ(A->Audio.Samples, B->Audio.Samples);
    // The two black start-up frames match across seeds, every frame of decrunch bars differs, and
    // the picture reveal that follows does not depend on the seed.
    for (uint64_t f = 0; f < 3; ++f)
        EXPECT_EQ(A->Frames.Hashes[f], C->Frames.Hashes[f]) << "frame " << f;
    for (uint64_t f = 3; f < 215; ++f)
        EXPECT_NE(A->Frames.Hashes[f], C->Frames.Hashes[f]) << "frame " << f;
    for (uint64_t f = 220; f < 300; ++f)
        EXPECT_EQ(A->Frames.Hashes[f], C->Frames.Hashes[f]) << "frame " << f;
    // Within one run the bars change every frame.
    for (uint64_t f = 4; f < 215; ++f)
        EXPECT_NE(A->Frames.Hashes[f], A->Frames.Hashes[f - 1]) << "frame " << f;
}

TEST_F(CaptureFirstSeconds, CalmChangesTheBarsAtMostThreeTimesASecondAndNothingElse) {
    TCaptureSettings settings = Seconds(5, 1);
    settings.Calm = true;
    const TRun calm = Capture(settings);
    ASSERT_EQ(calm.Frames.Hashes.size(), A->Frames.Hashes.size());
    std::vector<uint64_t> changes;
    for (uint64_t f = 4; f < 215; ++f)
        if (calm.Frames.Hashes[f] != calm.Frames.Hashes[f - 1]) changes.push_back(f);
    EXPECT_GE(changes.size(), 9u);
    for (size_t i = 0; i + 3 < changes.size(); ++i)
        EXPECT_GE(changes[i + 3] - changes[i], 60u);
    for (uint64_t f = 220; f < 300; ++f)
        EXPECT_EQ(calm.Frames.Hashes[f], A->Frames.Hashes[f]) << "frame " << f;
    EXPECT_EQ(calm.Audio.Samples, A->Audio.Samples);
}

TEST_F(CaptureFirstSeconds, DecrunchSoundStartsOnItsFrameBoundary) {
    const auto& audio = A->Audio.Samples;
    // Its fade-in rounds to silence in 8 bits for a few samples: the first one heard is early in the frame.
    EXPECT_GE(FirstSound(audio), DecrunchSoundFrame * SamplesPerFrame);
    EXPECT_LT(FirstSound(audio), DecrunchSoundFrame * SamplesPerFrame + SamplesPerFrame / 10);
    EXPECT_NE(A->Frames.Hashes[DecrunchSoundFrame], A->Frames.Hashes[DecrunchSoundFrame - 1])
        << "the sound starts in the frame of the first bars";
    // Its bursts go on through the three and a half seconds of bars: no half second without them.
    for (uint64_t f = DecrunchSoundFrame; f + 30 <= 210; f += 6)
        EXPECT_GT(Rms(audio, f * SamplesPerFrame, (f + 30) * SamplesPerFrame), 1000.0) << "from frame " << f;
}

TEST_F(CaptureFirstSeconds, WorkingDirectoryKeepsOnlyTheAudio) {
    for (const TRun* run : {A, B, C})
        EXPECT_EQ(run->FilesAfter, (std::vector<std::string>{"audio.wav"}));
}

// Twenty seconds: through the wait for the spoken effect into the background slide.
TEST(CaptureWait, PictureIsHeldWhileTheSpokenEffectPlaysAndTheFramesGoOn) {
    uint32_t effectMs = 0;
    TRun run = Capture(Seconds(20), {}, [&](const TRgbFrame&) {
        if (!effectMs && MainForm && MainForm->DXWaveList)
            effectMs = MainForm->DXWaveList->Items[0].DurationMs();
    });
    ASSERT_EQ(run.Result.Frames, 1200u);
    ASSERT_EQ(run.Audio.Frames(), 1200 * SamplesPerFrame);
    ASSERT_GT(effectMs, 1000u);

    // Until the wait, frame n shows the n-th picture presented (frame 0: none yet).
    const auto& pictures = run.Frames.Pictures;
    uint64_t waitStart = 0;
    while (waitStart + 1 < pictures.size() && pictures[waitStart + 1] == waitStart + 1)
        ++waitStart;
    for (uint64_t f = 0; f <= waitStart; ++f)
        ASSERT_EQ(pictures[f], f);
    // Then one picture fills the frames of the effect's length (polled in 10 ms steps) ...
    uint64_t waitEnd = waitStart;
    while (waitEnd < pictures.size() && pictures[waitEnd] == pictures[waitStart])
        ++waitEnd;
    const double heldMs = static_cast<double>(waitEnd - waitStart) * 1000.0 / 60.0;
    EXPECT_GE(heldMs, effectMs);
    EXPECT_LE(heldMs, effectMs + 10 + 2 * 1000.0 / 60.0);
    for (uint64_t f = waitStart; f < waitEnd; ++f)
        EXPECT_EQ(run.Frames.Hashes[f], run.Frames.Hashes[waitStart]);
    // ... with the effect audible through it ...
    for (uint64_t f = waitStart; f + 30 <= waitEnd - 30; f += 30)
        EXPECT_GT(Rms(run.Audio.Samples, f * SamplesPerFrame, (f + 30) * SamplesPerFrame), 500.0)
            << "frame " << f;
    // ... and afterwards one new picture per frame again.
    for (uint64_t f = waitEnd; f < pictures.size(); ++f)
        ASSERT_EQ(pictures[f], pictures[f - 1] + 1) << f;
    EXPECT_NE(run.Frames.Hashes[waitEnd], run.Frames.Hashes[waitEnd - 1]);
    EXPECT_EQ(run.FilesAfter, (std::vector<std::string>{"audio.wav"}));
}

// However the last frame falls (on the first boundaries, whose microseconds are rounded down, or
// inside the wait, while the clock runs ahead in 10 ms steps), the sound is exactly that of the
// frames taken.
TEST(CaptureLength, AudioIsExactlyThatOfTheFramesTaken) {
    for (const uint64_t frames : {1, 2, 3, 700, 1000}) {
        TCaptureSettings s;
        s.Frames = frames;
        TRun run = Capture(s);
        EXPECT_EQ(run.Result.Frames, frames);
        EXPECT_EQ(run.Frames.Hashes.size(), frames);
        EXPECT_EQ(run.Audio.Frames(), frames * SamplesPerFrame) << frames << " frames";
    }
}

TEST(CaptureKeys, TuneKeyChangesTheSoundFromItsOwnSample) {
    // Tune 10 starts when the decrunch ends (about 3.65 s); at 4 s the key picks tune 3.
    TCaptureSettings keyed = Seconds(5);
    keyed.Keys = {{4000000, '3'}};
    int32_t lastMod = 0, modAtKey = 0;
    TRun plain = Capture(Seconds(5));
    TRun withKey = Capture(keyed, {}, [&](const TRgbFrame& f) {
        lastMod = CurrentMod;
        if (f.Index == 239) modAtKey = CurrentMod;
    });
    EXPECT_EQ(modAtKey, 10);
    EXPECT_EQ(lastMod, 3);
    EXPECT_EQ(plain.Frames.Hashes, withKey.Frames.Hashes) << "the opening does not show the tune";
    ASSERT_EQ(withKey.Audio.Frames(), 300 * SamplesPerFrame);
    // The key is handled at the boundary of frame 240; its sound comes with the next picture.
    const uint64_t keySample = 241 * SamplesPerFrame;
    EXPECT_TRUE(std::equal(plain.Audio.Samples.begin(), plain.Audio.Samples.begin() + 2 * keySample,
                           withKey.Audio.Samples.begin()));
    uint64_t firstDifference = keySample;
    while (firstDifference < plain.Audio.Frames() &&
           plain.Audio.Samples[2 * firstDifference] == withKey.Audio.Samples[2 * firstDifference])
        ++firstDifference;
    EXPECT_LT(firstDifference, keySample + SamplesPerFrame)
        << "the new tune is heard within the frame after the key's";
}

TEST(CaptureKeys, QuitKeyEndsTheCaptureAtItsFrame) {
    TCaptureSettings s = Seconds(5);
    s.Keys = {{2000000, ' '}};
    TRun run = Capture(s);
    EXPECT_EQ(run.Result.End, TCaptureEnd::ProgramEnded);
    EXPECT_EQ(run.Result.Frames, 120u);
    EXPECT_EQ(run.Audio.Frames(), 120 * SamplesPerFrame);
    EXPECT_EQ(run.FilesAfter, (std::vector<std::string>{"audio.wav"}));
}

TEST(CaptureDefault, RunsThroughTheOpeningAndSixtySecondsOfTheMainScene) {
    TCaptureSettings s; // no length
    TRun run = Capture(s);
    ASSERT_EQ(run.Result.End, TCaptureEnd::Complete);
    ASSERT_GT(run.Result.MainSceneStart, 0u);
    EXPECT_EQ(run.Result.Frames, run.Result.MainSceneStart + 60 * 60);
    EXPECT_EQ(run.Audio.Frames(), run.Result.Frames * SamplesPerFrame);
    // The opening lasts about 38 s: decrunch, reveal, wait, slide, zoom and ball stage.
    EXPECT_NEAR(static_cast<double>(run.Result.MainSceneStart) / 60.0, 38.3, 0.5);
    EXPECT_NEAR(static_cast<double>(run.Result.Frames), static_cast<double>(DefaultFramesEstimate), 3.0);
}

// A quit signal in the middle: the program shuts down normally, the frames and the audio so far are
// kept and agree, and the intro's files are gone.
TEST(CaptureInterrupt, SignalKeepsFramesAndAValidWave) {
    TScratchDir dir;
    fs::create_directory("frames");
    TWavWriter wav;
    ASSERT_TRUE(wav.Open("frames/audio.wav"));
    TPngSequence sink("frames", 2);
    TFrameCapture capture(Seconds(60), sink, wav);
    capture.OnFrame = [](const TRgbFrame& f) {
        if (f.Index == 100) std::raise(SIGINT);
    };
    const TCaptureResult result = capture.Run();
    ASSERT_TRUE(sink.Close());
    ASSERT_TRUE(wav.Close());
    EXPECT_EQ(result.End, TCaptureEnd::Interrupted);
    EXPECT_GT(result.Frames, 100u);
    EXPECT_LT(result.Frames, 110u);
    std::string why;
    const auto wave = ReadWave("frames/audio.wav", &why);
    ASSERT_TRUE(wave) << why;
    EXPECT_EQ(wave->Frames(), result.Frames * SamplesPerFrame);
    EXPECT_EQ(sink.FilesWritten(), result.Frames);
    EXPECT_TRUE(fs::exists("frames/" + FrameFileName(result.Frames - 1)));
    EXPECT_FALSE(fs::exists("frames/" + FrameFileName(result.Frames)));
    EXPECT_EQ(dir.Files(), std::vector<std::string>{}) << "only the frame folder is left";
}

// The PNG files decode, with a reader of their own, to exactly the pixels captured, also scaled;
// and every scaled pixel is a sharp block of the picture's pixel.
TEST(CapturePng, FilesHoldTheCapturedPixelsAtEveryScale) {
    std::map<int32_t, std::vector<uint8_t>> frame250; // by scale
    for (int32_t scale : {1, 2, 3}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        TScratchDir dir;
        fs::create_directory("frames");
        TWavWriter wav;
        ASSERT_TRUE(wav.Open("frames/audio.wav"));
        TPngSequence png("frames");
        TRecordingSink record;
        record.Keep = {2, 150, 250};
        struct TBoth final : IFrameSink {
            IFrameSink &A, &B;
            TBoth(IFrameSink& a, IFrameSink& b) : A(a), B(b) {}
            bool Write(const TRgbFrame& f) override { return A.Write(f) && B.Write(f); }
            bool Close() override { return A.Close() && B.Close(); }
            std::string Error() const override { return A.Error() + B.Error(); }
        } both(png, record);
        TCaptureSettings s = Seconds(4.2);
        s.Scale = scale;
        TFrameCapture capture(s, both, wav);
        ASSERT_EQ(capture.Run().Frames, 252u);
        ASSERT_TRUE(both.Close());
        for (const uint64_t f : record.Keep) {
            const auto decoded = ReadPng("frames/" + FrameFileName(f));
            ASSERT_TRUE(decoded) << "frame " << f;
            EXPECT_EQ(decoded->Width, 640 * scale);
            EXPECT_EQ(decoded->Height, 480 * scale);
            EXPECT_TRUE(decoded->Rgb == record.Kept[f]) << "frame " << f;
        }
        frame250[scale] = record.Kept[250];
    }
    // Frame 250 shows the picture partly revealed: every block matches the unscaled pixel.
    const auto& one = frame250[1];
    for (int32_t scale : {2, 3}) {
        const auto& big = frame250[scale];
        ASSERT_EQ(big.size(), one.size() * scale * scale);
        size_t mismatches = 0;
        for (int32_t y = 0; y < 480 * scale; ++y)
            for (int32_t x = 0; x < 640 * scale; ++x)
                for (int c = 0; c < 3; ++c)
                    mismatches += big[(static_cast<size_t>(y) * 640 * scale + x) * 3 + c] !=
                                  one[(static_cast<size_t>(y / scale) * 640 + x / scale) * 3 + c];
        EXPECT_EQ(mismatches, 0u) << "scale " << scale;
    }
}

TEST(CaptureScale, PixelsBecomeSharpBlocksWithTheDisplaysColours) {
    TSurface16 picture(2, 2);
    picture.At(0, 0) = 0xF800; // red
    picture.At(1, 0) = 0x07E0; // green
    picture.At(0, 1) = 0x001F; // blue
    picture.At(1, 1) = 0x8410; // mid grey: 5 and 6 bit halves expand to 0x84 and 0x82
    const uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0x84, 0x82, 0x84}};
    for (int32_t scale : {1, 2, 3}) {
        std::vector<uint8_t> rgb;
        ScalePicture(picture, scale, rgb);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(2 * scale * 2 * scale * 3));
        for (int32_t y = 0; y < 2 * scale; ++y)
            for (int32_t x = 0; x < 2 * scale; ++x) {
                const uint8_t* want = colours[(y / scale) * 2 + x / scale];
                const uint8_t* got = &rgb[(static_cast<size_t>(y) * 2 * scale + x) * 3];
                EXPECT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
                    << "scale " << scale << " at " << x << "," << y;
            }
    }
}

// The encoder's Y'CbCr: BT.709 studio range; a field of one colour comes out as its textbook
// values; each chroma sample is the mean of its source pixels, also over a black bar's edge.
TEST(CaptureScale, Yuv420IsBt709StudioRangeWithEachChromaSampleTheMeanOfItsPixels) {
    const struct {
        uint16_t Colour;
        uint8_t Y, Cb, Cr;
    } primaries[] = {{0xF800, 63, 102, 240},
                     {0x07E0, 173, 42, 26},
                     {0x001F, 32, 240, 118},
                     {0xFFFF, 235, 128, 128},
                     {0x0000, 16, 128, 128}};
    std::vector<uint8_t> yuv;
    for (const auto& c : primaries) {
        SCOPED_TRACE(c.Colour);
        TSurface16 field(2, 2);
        for (int32_t i = 0; i < 4; ++i)
            field.At(i % 2, i / 2) = c.Colour;
        FramePictureYuv420(field, 2, 4, 4, yuv);
        ASSERT_EQ(yuv.size(), 16u + 2 * 4);
        EXPECT_TRUE(std::all_of(yuv.begin(), yuv.begin() + 16, [&](uint8_t y) { return y == c.Y; }));
        EXPECT_TRUE(std::all_of(yuv.begin() + 16, yuv.begin() + 20, [&](uint8_t b) { return b == c.Cb; }));
        EXPECT_TRUE(std::all_of(yuv.begin() + 20, yuv.end(), [&](uint8_t r) { return r == c.Cr; }));
    }

    TSurface16 picture(2, 2);
    picture.At(0, 0) = 0xF800; // red
    picture.At(1, 0) = 0x07E0; // green
    picture.At(0, 1) = 0x001F; // blue
    picture.At(1, 1) = 0xFFFF; // white
    // At an even scale each chroma sample is one source pixel.
    FramePictureYuv420(picture, 2, 4, 4, yuv);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(yuv[16 + static_cast<size_t>(i)], primaries[i].Cb) << "colour " << i;
        EXPECT_EQ(yuv[20 + static_cast<size_t>(i)], primaries[i].Cr) << "colour " << i;
    }

    // Scale 1 in a 4 by 4 frame: the picture at (1, 1), black around it.
    FramePictureYuv420(picture, 1, 4, 4, yuv);
    ASSERT_EQ(yuv.size(), 16u + 2 * 4);
    EXPECT_EQ(yuv[16], 122) << "black, black, black and red: (3 * 128 + 102.3) / 4";
    EXPECT_EQ(yuv[20], 156) << "black, black, black and red";
    EXPECT_EQ(yuv[16 + 3], 128) << "white and black";

    // A frame that is the picture itself: each chroma sample its own two by two block, here red,
    // then one of red, green, blue and white (the mean of the four rounds to 128 and 128).
    TSurface16 blocks(4, 2);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) {
            blocks.At(x, y) = 0xF800;
            blocks.At(2 + x, y) = picture.At(x, y);
        }
    FramePictureYuv420(blocks, 1, 4, 2, yuv);
    ASSERT_EQ(yuv.size(), 8u + 2 * 2);
    EXPECT_EQ(yuv[8], 102);
    EXPECT_EQ(yuv[10], 240);
    EXPECT_EQ(yuv[9], 128) << "(102.3 + 42.4 + 240 + 128) / 4, rounded";
    EXPECT_EQ(yuv[11], 128) << "(240 + 26.0 + 117.7 + 128) / 4, rounded";
}

// Relative luminance (WCAG) of 8-bit sRGB.
double Luminance(double r, double g, double b) {
    auto linear = [](double v) {
        v = std::clamp(v, 0.0, 255.0) / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// What a player shows of a 4:2:0 frame: each pixel's chroma interpolated between the samples
// around it (centred between the pixels, the nearest sample at the edges), BT.709 studio range,
// each channel rounded and clipped; the luminance of every pixel.
std::vector<double> ShownLuminances(const std::vector<uint8_t>& yuv, int32_t w, int32_t h) {
    const int32_t cw = w / 2, ch = h / 2;
    auto chroma = [&](size_t plane, int32_t x, int32_t y) {
        const int32_t i = x / 2, j = y / 2;
        const int32_t ni = std::clamp(x % 2 ? i + 1 : i - 1, 0, cw - 1),
                      nj = std::clamp(y % 2 ? j + 1 : j - 1, 0, ch - 1);
        auto at = [&](int32_t a, int32_t b) { return double(yuv[plane + size_t(b * cw + a)]); };
        return (9 * at(i, j) + 3 * at(ni, j) + 3 * at(i, nj) + at(ni, nj)) / 16;
    };
    const size_t cbAt = size_t(w * h), crAt = cbAt + size_t(cw * ch);
    std::vector<double> shown;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const double luma = (yuv[size_t(y * w + x)] - 16) * 255.0 / 219;
            const double pb = (chroma(cbAt, x, y) - 128) * 255.0 / 224,
                         pr = (chroma(crAt, x, y) - 128) * 255.0 / 224;
            const double r = std::round(luma + 1.5748 * pr), b = std::round(luma + 1.8556 * pb);
            const double g =
                std::round((luma - 0.2126 * (luma + 1.5748 * pr) - 0.0722 * (luma + 1.8556 * pb)) / 0.7152);
            shown.push_back(Luminance(r, g, b));
        }
    return shown;
}

// One-pixel strokes of pure blue over the dark ground of the status lines: 4:2:0 shares their
// chroma with the ground, and with the luma of the textbook they come out at half their
// brightness, the contrast far below that of the picture. Fitted, each stroke pixel decodes
// within a tenth of pure blue's luminance, the contrast stays that of the picture, the ground away
// from the strokes keeps its luma, and no pixel comes out further from its source than before.
TEST(CaptureScale, Yuv420LumaKeepsThinStrokesOfSaturatedColourAsBrightAsTheyAre) {
    const int32_t w = 16, h = 8;
    const uint16_t ground = Rgb565(8, 20, 28), blue = 0x001F;
    TSurface16 picture(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            picture.At(x, y) = (x == 3 && y >= 1 && y <= 6) || (y == 4 && x >= 8 && x <= 12) ? blue : ground;
    std::vector<uint8_t> yuv;
    FramePictureYuv420(picture, 1, w, h, yuv);
    ASSERT_EQ(yuv.size(), size_t(w * h * 3 / 2));
    const std::vector<double> shown = ShownLuminances(yuv, w, h);
    std::vector<uint8_t> textbook = yuv;
    for (int32_t i = 0; i < w * h; ++i)
        textbook[size_t(i)] =
            picture.At(i % w, i / w) == blue
                ? 32
                : 16 + uint8_t(std::lround((0.2126 * 8 + 0.7152 * 20 + 0.0722 * 28) * 219 / 255));
    const std::vector<double> before = ShownLuminances(textbook, w, h);

    uint8_t r, g, b;
    Rgb888From565(ground, r, g, b);
    const double wantBlue = Luminance(0, 0, 255), wantGround = Luminance(r, g, b);
    double strokes = 0, strokesBefore = 0, rest = 0;
    int strokePixels = 0;
    for (int32_t i = 0; i < w * h; ++i) {
        const int32_t x = i % w, y = i / w;
        const bool stroke = picture.At(x, y) == blue;
        const double want = stroke ? wantBlue : wantGround;
        EXPECT_LE(std::abs(shown[size_t(i)] - want), std::abs(before[size_t(i)] - want) + 1e-4)
            << x << "," << y;
        if (stroke) {
            EXPECT_NEAR(shown[size_t(i)], wantBlue, 0.1 * (wantBlue + 0.05)) << x << "," << y;
            strokes += shown[size_t(i)], strokesBefore += before[size_t(i)], ++strokePixels;
        } else {
            rest += shown[size_t(i)];
            if (x >= 14) {
                EXPECT_EQ(yuv[size_t(i)], textbook[size_t(i)]) << x << "," << y << " is far from the strokes";
            }
        }
    }
    const double groundMean = rest / (w * h - strokePixels);
    EXPECT_LT((strokesBefore / strokePixels + 0.05) / (wantGround + 0.05), 1.9) << "the fault this prevents";
    EXPECT_GE((strokes / strokePixels + 0.05) / (groundMean + 0.05),
              0.97 * (wantBlue + 0.05) / (wantGround + 0.05));
}

// MPEG-TS segments in a row: each packet stream's continuity counter runs on across them; a packet
// without a payload repeats the count before it, null packets keep theirs; bytes that are not
// whole packets are refused.
TEST(CaptureSegments, ContinuityCountersRunOnFromSegmentToSegment) {
    auto packet = [](unsigned pid, uint8_t control, uint8_t counter) {
        std::vector<uint8_t> p(188, 0xFF);
        p[0] = 0x47;
        p[1] = static_cast<uint8_t>(pid >> 8);
        p[2] = static_cast<uint8_t>(pid);
        p[3] = static_cast<uint8_t>(control << 4 | counter);
        return p;
    };
    auto segment = [&] {
        std::vector<uint8_t> s;
        for (const auto& p : {packet(0, 1, 0), packet(0x100, 1, 0), packet(0x100, 3, 1), packet(0x100, 2, 1),
                              packet(0x1FFF, 1, 7), packet(0x100, 1, 2)})
            s.insert(s.end(), p.begin(), p.end());
        return s;
    };
    TTsContinuity continuity;
    std::vector<uint8_t> first = segment(), second = segment();
    ASSERT_TRUE(continuity.Rewrite(first.data(), first.size()));
    ASSERT_TRUE(continuity.Rewrite(second.data(), second.size()));
    auto counters = [](const std::vector<uint8_t>& s) {
        std::vector<int> c;
        for (size_t at = 0; at < s.size(); at += 188)
            c.push_back(s[at + 3] & 0x0F);
        return c;
    };
    EXPECT_EQ(counters(first), (std::vector<int>{0, 0, 1, 1, 7, 2}));
    EXPECT_EQ(counters(second), (std::vector<int>{1, 3, 4, 4, 7, 5}));
    EXPECT_EQ(second[3] >> 4, 1) << "only the counter changes";

    std::vector<uint8_t> torn(first.begin(), first.begin() + 200);
    EXPECT_FALSE(continuity.Rewrite(torn.data(), torn.size()));
    std::vector<uint8_t> unsynced = segment();
    unsynced[188] = 0;
    EXPECT_FALSE(continuity.Rewrite(unsynced.data(), unsynced.size()));
}

} // namespace
} // namespace qv::test
