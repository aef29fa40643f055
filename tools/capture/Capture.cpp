// The capture run: the program on a virtual clock, frames taken at frame boundaries, audio pulled.
#include "tools/capture/Capture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "app/MainForm.h"
#include "app/Program.h"
#include "platform/audio/AudioClockPump.h"
#include "platform/audio/AudioOutput.h"
#include "platform/headless/HeadlessVideo.h"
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
    const auto& table = RgbTable();
    const size_t w = static_cast<size_t>(picture.Width()) * scale;
    const size_t stride = w * 3;
    rgb.resize(stride * picture.Height() * scale);
    for (int32_t y = 0; y < picture.Height(); ++y) {
        uint8_t* first = rgb.data() + stride * (static_cast<size_t>(y) * scale);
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
            std::memcpy(first + stride * s, first, stride);
    }
}

TFrameCapture::TFrameCapture(TCaptureSettings settings, IFrameSink& frames, TWavWriter& audio)
    : FSettings(std::move(settings)), FFrames(frames), FAudio(audio), FPicture(PictureWidth, PictureHeight) {
    FSettings.Scale = std::clamp(FSettings.Scale, 1, 3);
}

TFrameCapture::~TFrameCapture() = default;

uint64_t TFrameCapture::Limit() const {
    if (FSettings.Frames) return *FSettings.Frames;
    return FMainStart ? FMainStart + MainSceneFrames : UINT64_MAX;
}

void TFrameCapture::Presented(const TSurface16& picture) {
    FPicture = picture;
    ++FPictureNumber;
    // Presents happen on frame boundaries: this picture is shown from the frame beginning now.
    if (!FMainStart && SceneState == StateMain) FMainStart = (FClock.NowUs() * CaptureFps + 999999) / 1000000;
}

void TFrameCapture::ClockAdvanced(uint64_t toUs) {
    // Frame n is complete once the clock reaches the start of frame n + 1; it shows what was
    // presented last, so a picture held while the program waits fills every frame of the wait.
    while (!FStopped && !FFailed && FTaken < Limit() && CaptureFrameTimeUs(FTaken + 1) <= toUs) {
        if (FConvertedPicture != FPictureNumber) {
            ScalePicture(FPicture, FSettings.Scale, FRgb);
            FConvertedPicture = FPictureNumber;
        }
        const TRgbFrame frame{FTaken, FPictureNumber, Width(), Height(), FSettings.Scale, FRgb.data()};
        if (OnFrame) OnFrame(frame);
        if (!FFrames.Write(frame)) {
            FFailed = true;
            FError = FFrames.Error();
            return;
        }
        ++FTaken;
        if (FTaken % PatchEveryFrames == 0 && !FAudio.Patch()) {
            FFailed = true;
            FError = FAudio.Error();
            return;
        }
        if (OnProgress) OnProgress(FTaken, FSettings.Frames || FMainStart ? Limit() : DefaultFramesEstimate);
    }
}

void TFrameCapture::AudioRendered(const float* stereo, size_t frames) {
    if (FStopped || FFailed) return;
    if (!FAudio.AppendFloat(stereo, frames)) {
        FFailed = true;
        FError = FAudio.Error();
    }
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
    config.ManualAudio = true;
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
    const std::vector<int16_t> leadIn(2 * CaptureSamplesPerFrame, 0);
    if (!FAudio.Append(leadIn.data(), CaptureSamplesPerFrame)) {
        FFailed = true;
        FError = FAudio.Error();
    }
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
    while (!FFailed && !program.Terminated() && FTaken < Limit()) {
        program.Step();
        PostDueKeys();
    }

    // Exactly 735 samples per frame taken. The pump has rendered up to the clock's time, which is at
    // least the end of the last frame taken, but may lie beyond it when the last frame fell inside
    // a long advance (the wait) or the program was interrupted there.
    const uint64_t wanted = FTaken * CaptureSamplesPerFrame;
    if (!FFailed && !FAudio.Truncate(wanted)) {
        FFailed = true;
        FError = FAudio.Error();
    }
    FStopped = true;
    FPump = nullptr;

    // The program's own shut-down removes the files it wrote into the working directory.
    if (!program.Terminated()) Application().Terminate();
    while (!program.Terminated())
        program.Step();
    result.ProgramExitCode = program.Finish();

    result.Frames = FTaken;
    result.AudioFrames = FAudio.Frames();
    result.MainSceneStart = FMainStart;
    result.Error = FError;
    if (!showing)
        result.End = TCaptureEnd::StartFailed;
    else if (FFailed)
        result.End = TCaptureEnd::WriteFailed;
    else if (FTaken >= Limit())
        result.End = TCaptureEnd::Complete;
    else if (FQuitKeyPosted)
        result.End = TCaptureEnd::ProgramEnded;
    else
        result.End = TCaptureEnd::Interrupted;
    return result;
}

} // namespace qv
