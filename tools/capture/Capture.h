// A frame-exact capture of the whole program: its own start-up, show, jukebox, mixer and shut-down
// run headless on a virtual clock, one frame taken at every 1/60 s boundary of virtual time from the
// picture presented last, and exactly 735 samples of audio per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/Clock.h"
#include "platform/toolkit/Surface.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/FrameSinks.h"
#include "tools/capture/WavWriter.h"

namespace qv {

class TAudioClockPump;

struct TCaptureSettings {
    std::optional<uint64_t> Frames; // empty: the opening scenes and MainSceneFrames of the main scene
    uint32_t Seed = 1;
    int32_t Scale = 1;           // 1 to 3
    std::vector<TKeyPress> Keys; // in time order
    bool Calm = false;           // the calm decrunch
};

// Frames of the main scene in a capture of the default length: 60 s.
inline constexpr uint64_t MainSceneFrames = 60 * CaptureFps;
// The default length as the scene lengths give it, for the progress display until the main scene
// has begun: start-up and decrunch 3.65 s, reveal 8 s, the spoken effect 6.05 s, slide 8 s, zoom
// 4.5 s, ball stage 8.1 s, then 60 s.
inline constexpr uint64_t DefaultFramesEstimate = 219 + 480 + 363 + 480 + 270 + 485 + MainSceneFrames;

enum class TCaptureEnd {
    Complete,     // every frame asked for
    ProgramEnded, // the program quit by itself (a scripted Escape or Space)
    Interrupted,  // a quit signal (Ctrl+C)
    StartFailed,  // the program did not get its display up
    WriteFailed,  // the frames or the audio could not be written
};

struct TCaptureResult {
    TCaptureEnd End = TCaptureEnd::Complete;
    uint64_t Frames = 0;         // frames written
    uint64_t AudioFrames = 0;    // stereo samples written: Frames * 735
    uint64_t MainSceneStart = 0; // the first frame of the main scene, 0 when not reached
    int ProgramExitCode = 0;
    std::string Error; // for WriteFailed and StartFailed
};

// Converts a 640 by 480 RGB565 picture to 8-bit RGB, each pixel a scale by scale block.
void ScalePicture(const TSurface16& picture, int32_t scale, std::vector<uint8_t>& rgb);

class TFrameCapture {
  public:
    // The audio goes to `audio`, which must be open; frames to `frames`.
    TFrameCapture(TCaptureSettings settings, IFrameSink& frames, TWavWriter& audio);
    ~TFrameCapture();
    TFrameCapture(const TFrameCapture&) = delete;
    TFrameCapture& operator=(const TFrameCapture&) = delete;

    // Runs the program from start-up to shut-down. The program works in the current directory.
    TCaptureResult Run();

    // Called after every frame with the frames done and the frames expected in all.
    std::function<void(uint64_t done, uint64_t total)> OnProgress;
    // Called with every frame before it goes to the sink (tests look at the frames through it).
    std::function<void(const TRgbFrame&)> OnFrame;

    int32_t Width() const { return 640 * FSettings.Scale; }
    int32_t Height() const { return 480 * FSettings.Scale; }

  private:
    void Presented(const TSurface16& picture);
    void ClockAdvanced(uint64_t toUs);
    void AudioRendered(const float* stereo, size_t frames);
    uint64_t Limit() const;
    void PostDueKeys();

    TCaptureSettings FSettings;
    IFrameSink& FFrames;
    TWavWriter& FAudio;
    TVirtualClock FClock;
    TAudioClockPump* FPump = nullptr; // while Run runs
    TSurface16 FPicture;              // presented last
    uint64_t FPictureNumber = 0;      // presents so far
    uint64_t FConvertedPicture = UINT64_MAX;
    std::vector<uint8_t> FRgb; // FPicture converted and scaled
    uint64_t FTaken = 0;       // frames taken
    uint64_t FMainStart = 0;   // frame of the first main-scene picture, 0 before
    size_t FNextKey = 0;
    bool FQuitKeyPosted = false;
    bool FStopped = false; // no more frames or audio after the last frame
    bool FFailed = false;
    std::string FError;
};

} // namespace qv
