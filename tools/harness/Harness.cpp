// The deterministic harness: the program's own start-up, loop and shut-down on a virtual clock.
#include "tools/harness/Harness.h"

#include <cstdio>

#include "app/MainForm.h"
#include "platform/headless/NullAudioDevice.h"
#include "platform/toolkit/DXClass.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSprite.h"
#include "platform/toolkit/Forms.h"
#include "sprites/Balls.h"
#include "sprites/BigFont.h"

namespace qv {

namespace {

// Loop passes in a row without a frame after which a run is taken to have stalled.
constexpr uint64_t StallPasses = 100000;

// The first cast that succeeds names the sprite, so a derived class has to be tested before its
// base. A class not listed here is reported under the nearest listed base, or as TSprite.
std::string SpriteClass(TSprite* s) {
    if (dynamic_cast<TGrowBall*>(s)) return "TGrowBall";
    if (dynamic_cast<TBall*>(s)) return "TBall";
    if (dynamic_cast<TBigFont*>(s)) return "TBigFont";
    if (dynamic_cast<TImageSprite*>(s)) return "TImageSprite";
    return "TSprite";
}

} // namespace

// A state without a name gives "?" instead of failing, so a record can be printed whatever the
// state variable holds.
const char* SceneStateName(int32_t state) {
    switch (state) {
    case StateSlideStart:
        return "SlideStart";
    case StateLogoZoom:
        return "LogoZoom";
    case StateBallsAppear:
        return "BallsAppear";
    case StateBackgroundSlide:
        return "BackgroundSlide";
    case StatePictureReveal:
        return "PictureReveal";
    case StateMain:
        return "Main";
    case StateDecrunch:
        return "Decrunch";
    default:
        return "?";
    }
}

std::string FormatFrameRecord(const TFrameRecord& r, bool withTime, bool withSprites) {
    char head[320];
    // n is the running length of the text in head: each later snprintf starts at that offset, over
    // the terminating zero, and gets only the room that is left.
    int n = std::snprintf(head, sizeof head, "frame %llu tick %llu", static_cast<unsigned long long>(r.Frame),
                          static_cast<unsigned long long>(r.Tick));
    // Microseconds printed as milliseconds: 16667 becomes "t 16.667".
    if (withTime) n += std::snprintf(head + n, sizeof head - n, " t %.3f", r.TimeUs / 1000.0);
    std::snprintf(head + n, sizeof head - n,
                  " | %s counter %d zoom %g balls %d/%d decrunch %d scrollers %d | url %d greet %d | text %d "
                  "spacing %d | mod %d sfx %d | sprites %zu",
                  SceneStateName(r.SceneState), r.SceneCounter, r.ZoomStep, r.BallFrameCounter,
                  r.BallsSpawned, r.DecrunchDone ? 1 : 0, r.ScrollersActive ? 1 : 0, r.URLOffset,
                  r.GreetingsOffset, r.BigFontTextPos, r.BigFontSpacing, r.CurrentMod, r.SfxEnabled ? 1 : 0,
                  r.Sprites.size());
    std::string line = head;
    if (withSprites)
        for (const TSpriteRecord& s : r.Sprites) {
            char item[96];
            std::snprintf(item, sizeof item, " [%s %.4f %.4f z%d c%d]", s.Class.c_str(), s.X, s.Y, s.Z,
                          s.Cell);
            line += item;
        }
    return line;
}

// The video device moves into the config and on to the program, so FVideo is a plain pointer that
// owns nothing. The present callback and the clock pointer refer to this object, which must
// therefore stay at its address while the program lives.
TShowHarness::TShowHarness(uint32_t seed, TShowOptions show) {
    auto video = std::make_unique<THeadlessVideo>();
    FVideo = video.get();
    FVideo->OnPresent = [this](const TSurface16& frame) { Presented(frame); };
    TPlatformConfig config;
    config.Clock = &FClock;
    config.Video = std::move(video);
    config.RandomSeed = seed;
    config.SoundCard = CreateNullAudioDevice();
    FProgram = std::make_unique<TProgram>(std::move(config), show);
}

// Ends a run that was started and left open; the result of Finish is dropped here.
TShowHarness::~TShowHarness() {
    if (FStarted && !FFinished) Finish();
}

void TShowHarness::Start() {
    FStarted = true;
    FProgram->Start();
    // Count the frame handler's calls: the program's own handler still does all the work.
    if (MainForm && MainForm->DXTimer) {
        // The old handler is copied before the timer's is replaced, and the wrapper passes each
        // call on to it. Calls made during Start of the program come before this point and are not
        // in FTicks.
        TDXTimerEvent handler = MainForm->DXTimer->OnTimer;
        MainForm->DXTimer->OnTimer = [this, handler](TObject* sender, int32_t lagCount) {
            ++FTicks;
            if (handler) handler(sender, lagCount);
        };
    }
}

bool TShowHarness::Showing() const {
    return FStarted && !FFinished && !FProgram->Terminated() && MainForm && MainForm->DXDraw &&
           MainForm->DXDraw->Initialized();
}

// Valid only while the main form exists, which Showing() being true guarantees.
TMainForm& TShowHarness::Form() const {
    return *MainForm;
}

TFrameRecord TShowHarness::Snapshot() const {
    TFrameRecord r;
    // The number of the last presented frame; Presented puts the new number in after the snapshot.
    r.Frame = FRecord.Frame;
    r.Tick = FTicks;
    r.TimeUs = const_cast<TVirtualClock&>(FClock).NowUs();
    r.SceneState = SceneState;
    r.SceneCounter = SceneCounter;
    r.ZoomStep = ZoomStep;
    r.BallFrameCounter = BallFrameCounter;
    r.BallsSpawned = BallsSpawned;
    r.DecrunchDone = static_cast<bool>(DecrunchDone);
    r.ScrollersActive = static_cast<bool>(ScrollersActive);
    r.SfxEnabled = static_cast<bool>(qv::SfxEnabled);
    r.URLOffset = URLOffset;
    r.GreetingsOffset = GreetingsOffset;
    r.BigFontTextPos = BigFontTextPos;
    r.BigFontSpacing = BigFontSpacing;
    r.CurrentMod = CurrentMod;
    if (MainForm && MainForm->DXSpriteEngine) {
        const TSpriteEngine& engine = *MainForm->DXSpriteEngine->Engine;
        for (int32_t i = 0; i < engine.Count(); ++i) {
            TSprite* s = engine.Items(i);
            // Cell stays 0 for a sprite that is not a TImageSprite.
            TSpriteRecord sr{SpriteClass(s), s->X, s->Y, s->Z(), 0};
            if (auto* image = dynamic_cast<TImageSprite*>(s)) sr.Cell = image->CurrentCell();
            r.Sprites.push_back(std::move(sr));
        }
    }
    return r;
}

// Record and image are stored before the callbacks run, so both see the new frame. FStop goes
// first: RunUntil has saved its match by the time OnFrame is called.
void TShowHarness::Presented(const TSurface16& frame) {
    const uint64_t number = FRecord.Frame + 1;
    FRecord = Snapshot();
    FRecord.Frame = number;
    FImage = frame;
    if (FStop) FStop(FRecord, FImage);
    if (OnFrame) OnFrame(FRecord, FImage);
}

// True says only that a step was made, not that it presented a frame or ticked.
bool TShowHarness::Pass() {
    if (FProgram->Terminated()) return false;
    FProgram->Step();
    return true;
}

// From frame 10, RunFrames(5) runs until frame 15 or later, since one step may present twice.
// False means the program terminated or 100001 passes in a row brought no frame; each new frame
// starts that count again.
bool TShowHarness::RunFrames(uint64_t frames) {
    const uint64_t target = Frames() + frames;
    uint64_t idle = 0, seen = Frames();
    while (Frames() < target) {
        if (!Pass()) return false;
        if (Frames() != seen) {
            seen = Frames();
            idle = 0;
        } else if (++idle > StallPasses) {
            return false;
        }
    }
    return true;
}

// Works as RunFrames does, but counts calls of the timer handler, so it needs the wrapper that
// Start installs.
bool TShowHarness::RunTicks(uint64_t ticks) {
    const uint64_t target = FTicks + ticks;
    uint64_t idle = 0, seen = FTicks;
    while (FTicks < target) {
        if (!Pass()) return false;
        if (FTicks != seen) {
            seen = FTicks;
            idle = 0;
        } else if (++idle > StallPasses) {
            return false;
        }
    }
    return true;
}

bool TShowHarness::RunUntil(const std::function<bool(const TFrameRecord&)>& stop, uint64_t maxFrames) {
    // Tested at every present, also the first of a tick that presents twice.
    bool matched = false;
    FStop = [&](const TFrameRecord& r, const TSurface16& image) {
        // Once matched, later presents in the same step are ignored, so FMatch and FMatchImage
        // keep the first frame that met the condition.
        if (matched || !stop(r)) return;
        matched = true;
        FMatch = r;
        FMatchImage = image;
    };
    const uint64_t limit = Frames() + maxFrames;
    // One frame at a time, so the run ends with the step that matched. With maxFrames 0 nothing
    // runs and the result is false.
    while (!matched && Frames() < limit)
        if (!RunFrames(1)) break;
    // The callback refers to locals of this call and must not outlive it.
    FStop = nullptr;
    return matched;
}

void TShowHarness::SetSurfacesLost(bool lost) {
    if (MainForm && MainForm->DXDraw) MainForm->DXDraw->SurfacesLost = lost;
}

// The cast keeps codes above 127 positive where char is signed: 0xE9 is posted as 233, not -23.
void TShowHarness::Key(char c) {
    Application().PostKeyChar(static_cast<uint8_t>(c));
}

// Only the first call after Start returns the program's own result; a later one, or one without a
// start, returns 0. The flag is set before the loop.
int TShowHarness::Finish() {
    if (FFinished || !FStarted) return 0;
    FFinished = true;
    // Keys still queued are handled before the quit request that ends the loop.
    if (!FProgram->Terminated()) Application().Terminate();
    // Terminate is only a request, so the program is stepped until it has taken effect. No stall
    // limit applies here, and frames presented meanwhile still reach OnFrame.
    while (!FProgram->Terminated())
        FProgram->Step();
    return FProgram->Finish();
}

} // namespace qv
