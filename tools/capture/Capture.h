// A frame-exact capture of the whole program: its own start-up, show, jukebox, mixer and shut-down
// run headless on a virtual clock, one frame taken at every 1/60 s boundary of virtual time from the
// picture presented last, and exactly 735 samples of audio per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Surface.h"
#include "platform/toolkit/Clock.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/FrameSinks.h"
#include "tools/capture/WavWriter.h"

namespace qv {

class TAudioClockPump;

enum class TFrameUse { Encode, Skip, Stop };

struct TCaptureSettings {
    std::optional<uint64_t> Frames; // empty: the opening scenes and MainSceneFrames of the main scene
    uint32_t Seed = 1;
    int32_t Scale = 1;           // 1 to MaxCaptureScale
    int32_t Width = 0;           // the frame, at least the picture's size; 0: the picture's size
    int32_t Height = 0;          // (a bigger frame has the picture in its middle, on black)
    std::vector<TKeyPress> Keys; // in time order
    // What becomes of each frame, asked once per frame in order: Encode sends it to the frame
    // sink; Skip counts it (and keeps its sound) without converting it, which is how a worker
    // replays the show up to its part; Stop ends the run before it. Empty: every frame is encoded.
    std::function<TFrameUse(uint64_t frame)> Use;
    // A run for the sound alone: every frame is skipped (Use is not asked), and the pictures the
    // program presents are not even kept.
    bool SoundOnly = false;
    bool Calm = false; // the calm decrunch
    // The last this many frames of the capture fade to black, and their sound to silence, together
    // (the whole capture when it is shorter); the last frame and its last sample are black and
    // silent. A capture that ends before its length (a quit key, a quit signal) is not faded.
    uint64_t FadeFrames = 0;
};

enum class TCaptureEnd {
    Complete,     // every frame asked for
    ProgramEnded, // the program quit by itself (a scripted Escape or Space)
    Interrupted,  // a quit signal (Ctrl+C)
    StartFailed,  // the program did not get its display up
    WriteFailed,  // the frames or the audio could not be written
};

// Called once the last frame is taken, before the program shuts down (which removes the files it
// wrote into the working directory), with how the capture ended.
using TBeforeShutDown = std::function<void(TCaptureEnd end)>;

struct TCaptureResult {
    TCaptureEnd End = TCaptureEnd::Complete;
    uint64_t Frames = 0;         // frames written
    uint64_t AudioFrames = 0;    // stereo samples sent to the audio sink: Frames * 735
    uint64_t MainSceneStart = 0; // the first frame of the main scene, 0 when not reached
    int ProgramExitCode = 0;
    std::string Error; // for WriteFailed and StartFailed
};

// Converts a 640 by 480 RGB565 picture to 8-bit RGB, each pixel a scale by scale block.
void ScalePicture(const TSurface16& picture, int32_t scale, std::vector<uint8_t>& rgb);
// The same, centred in a width by height frame of black (at least the scaled picture's size).
void FramePicture(const TSurface16& picture, int32_t scale, int32_t width, int32_t height,
                  std::vector<uint8_t>& rgb);

// The same frame as BT.709 studio-range Y'CbCr 4:2:0 (width and height even): each chroma sample
// the mean of its two by two pixels, luma from each pixel, fitted where a player's interpolated
// chroma would change the pixel's luminance by more than a tenth, so that it decodes as bright as
// the source (a thin stroke of pure blue stays as bright as it is).
void FramePictureYuv420(const TSurface16& picture, int32_t scale, int32_t width, int32_t height,
                        std::vector<uint8_t>& yuv);

// A frame's brightness scaled by `level` (0: black, 1: as it is): RGB bytes, or a Y'CbCr 4:2:0
// frame of lumaBytes of luma (toward studio black, its chroma toward grey).
void FadeRgb(uint8_t* rgb, size_t bytes, double level);
void FadeYuv420(uint8_t* yuv, size_t lumaBytes, size_t bytes, double level);

class TFrameCapture {
  public:
    // The audio goes to `audio` (nowhere when null), exactly 735 frames of it for every frame
    // taken; frames to `frames`.
    TFrameCapture(TCaptureSettings settings, IFrameSink& frames, IAudioSink* audio);
    TFrameCapture(TCaptureSettings settings, IFrameSink& frames, TWavWriter& audio)
        : TFrameCapture(std::move(settings), frames, static_cast<IAudioSink*>(&audio)) {}
    ~TFrameCapture();
    TFrameCapture(const TFrameCapture&) = delete;
    TFrameCapture& operator=(const TFrameCapture&) = delete;

    // Runs the program from start-up to shut-down. The program works in the current directory.
    TCaptureResult Run();
    // Audio frames of the capture's sound up to the clock's time: sent to the sink and rendered for
    // frames not taken yet, the one-frame lead-in included; a sound started now begins there.
    uint64_t AudioFramesSoFar() const {
        return FAudioFrames + (FPendingAudio.size() - FPendingAt) / 2 + FUnkeptAudio;
    }

    // Called after every frame with the frames done and the frames expected in all.
    std::function<void(uint64_t done, uint64_t total)> OnProgress;
    // Called with every frame before it goes to the sink (tests look at the frames through it).
    std::function<void(const TRgbFrame&)> OnFrame;
    TBeforeShutDown BeforeShutDown;

    int32_t Width() const { return FSettings.Width; }
    int32_t Height() const { return FSettings.Height; }

  private:
    void Presented(const TSurface16& picture);
    void ClockAdvanced(uint64_t toUs);
    void AudioRendered(const float* stereo, size_t frames);
    bool ReleaseAudio();
    uint64_t Limit() const;
    bool Done() const;
    void PostDueKeys();
    void SinkFailed(bool interrupted, const std::string& error);
    TCaptureEnd End(bool showing) const;
    // How bright frame n is, and how loud audio frame n is (1 before the fade, 0 at its end).
    double PictureLevel(uint64_t frame) const;
    double SoundLevel(uint64_t audioFrame) const;

    TCaptureSettings FSettings;
    IFrameSink& FFrames;
    IAudioSink* FAudio;
    std::vector<int16_t> FPendingAudio; // rendered, from FPendingAt on for frames not taken yet
    size_t FPendingAt = 0;
    uint64_t FAudioFrames = 0; // sent to the sink
    uint64_t FUnkeptAudio = 0; // without a sink: rendered for frames not taken yet, only counted
    TVirtualClock FClock;
    TAudioClockPump* FPump = nullptr; // while Run runs
    TSurface16 FPicture;              // presented last
    uint64_t FPictureNumber = 0;      // presents so far
    uint64_t FConvertedPicture = UINT64_MAX;
    std::vector<uint8_t> FRgb;   // FPicture converted and scaled (RGB, or Y'CbCr for a sink that wants it)
    std::vector<uint8_t> FFaded; // FRgb faded, for a frame of the fade
    uint64_t FTaken = 0;         // frames taken
    uint64_t FMainStart = 0;     // frame of the first main-scene picture, 0 before
    size_t FNextKey = 0;
    bool FQuitKeyPosted = false;
    bool FStopped = false; // no more frames or audio after the last frame
    bool FUseStop = false; // the settings' Use said Stop
    bool FFailed = false;
    bool FInterrupted = false; // a sink gave up its write for a quit signal
    std::string FError;
};

} // namespace qv
