// The whole program run headless on a virtual clock with a fixed seed, frame by frame and faster
// than real time, with a record of the show's state at every presented frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "platform/base/Surface.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/toolkit/Clock.h"

namespace qv {

class TMainForm;

struct TSpriteRecord {
    std::string Class; // TGrowBall, TBall, TBigFont, or the engine class for others
    double X = 0, Y = 0;
    int32_t Z = 0;
    int32_t Cell = 0; // start cell plus the truncated animation position; drawn only when in range
};

// The show's state at the moment a frame was presented.
struct TFrameRecord {
    uint64_t Frame = 0;  // presents so far, this one included (the start-up's two black ones too)
    uint64_t Tick = 0;   // frame-handler calls so far; two presents of one tick share it
    uint64_t TimeUs = 0; // virtual time
    int32_t SceneState = 0, SceneCounter = 0, BallFrameCounter = 0, BallsSpawned = 0;
    double ZoomStep = 0;
    bool DecrunchDone = false, ScrollersActive = false, SfxEnabled = false;
    int32_t URLOffset = 0, GreetingsOffset = 0;
    int32_t BigFontTextPos = 0, BigFontSpacing = 0;
    int32_t CurrentMod = 0;
    std::vector<TSpriteRecord> Sprites; // creation order
};

// Name of a scene state value, e.g. "Decrunch".
const char* SceneStateName(int32_t state);

// One line of text per frame. Without time the line depends only on the show's own logic, which
// makes it fit for golden files; with sprites it lists every sprite.
std::string FormatFrameRecord(const TFrameRecord& r, bool withTime = true, bool withSprites = true);

class TShowHarness {
  public:
    explicit TShowHarness(uint32_t seed = 1, TShowOptions show = {});
    ~TShowHarness();
    TShowHarness(const TShowHarness&) = delete;
    TShowHarness& operator=(const TShowHarness&) = delete;

    // Start-up up to the message loop (the display initialisation presents two frames).
    void Start();
    // True while the program has not ended and its display is initialised.
    bool Showing() const;

    // Loop passes until `frames` more frames have been presented. False when the program ended,
    // or no frame came for a long stretch of passes (a start-up failure leaves the loop idle).
    bool RunFrames(uint64_t frames);
    // Loop passes until `ticks` more frame-handler calls have been made (also calls that present
    // nothing, such as skipped frames).
    bool RunTicks(uint64_t ticks);
    // Runs until a presented frame satisfies `stop`, at most maxFrames more frames; the loop pass
    // that presented it is completed. Matched() and MatchedImage() are that frame.
    bool RunUntil(const std::function<bool(const TFrameRecord&)>& stop, uint64_t maxFrames);
    const TFrameRecord& Matched() const { return FMatch; }
    const TSurface16& MatchedImage() const { return FMatchImage; }

    uint64_t Frames() const { return FRecord.Frame; }
    uint64_t Ticks() const { return FTicks; }
    const TFrameRecord& Last() const { return FRecord; }
    // The frame presented last, as it was presented.
    const TSurface16& LastImage() const { return FImage; }
    // Called at every present with the record and the presented image.
    std::function<void(const TFrameRecord&, const TSurface16&)> OnFrame;

    // Makes the display's ready test fail (or succeed again), as lost surfaces do.
    void SetSurfacesLost(bool lost);
    void Key(char c);
    // Ends the program through its normal shut-down; returns the exit code.
    int Finish();

    TMainForm& Form() const;
    TProgram& Program() { return *FProgram; }
    TVirtualClock& Clock() { return FClock; }
    THeadlessVideo& Video() { return *FVideo; }

    TFrameRecord Snapshot() const;

  private:
    void Presented(const TSurface16& frame);
    bool Pass();

    TVirtualClock FClock;
    THeadlessVideo* FVideo = nullptr;
    std::unique_ptr<TProgram> FProgram;
    TFrameRecord FRecord, FMatch;
    TSurface16 FImage, FMatchImage;
    std::function<void(const TFrameRecord&, const TSurface16&)> FStop;
    uint64_t FTicks = 0;
    bool FStarted = false, FFinished = false;
};

} // namespace qv
