// The show's run-time state: the module-level variables beside the main window that its handlers
// share from frame to frame, and the types they are made of. Tests, the harness and the capture read
// them to follow the show.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "show/Scenes.h"

namespace qv {

class TImage;

// A 32-bit boolean: false is 0, true is stored as -1, and any non-zero value reads as true.
struct TLongBool {
    int32_t Value = 0;
    TLongBool() = default;
    TLongBool(bool b) : Value(b ? -1 : 0) {}
    explicit operator bool() const { return Value != 0; }
};

// One tune of the jukebox.
struct TMod {
    std::string Title;
    int32_t Seconds = 0;
};

// --- Jukebox ---
extern std::array<TMod, 11> ModList; // entries 1 to 10; entry 0 unused
extern int32_t CurrentMod;           // 1 to 10
extern TLongBool SfxEnabled;

// --- Scene sequencer ---
enum TSceneState : int32_t {
    StateSlideStart = 0,
    StateLogoZoom = 1,
    StateBallsAppear = 2,
    StateBackgroundSlide = 3,
    StatePictureReveal = 4,
    StateMain = 5,
    StateDecrunch = 6,
};
extern int32_t SceneState;
extern TLongBool DecrunchDone;
extern int32_t SceneCounter; // rows still covered / slide top row / zoom step
extern double ZoomStep;      // +1.0 per zoom frame
extern double ZoomScaleX, ZoomScaleY;
extern int32_t LogoWidth, LogoHeight, LogoX;
extern int32_t BallFrameCounter; // frames since the last ball event, 1 to 81
extern int32_t BallsSpawned;     // 0 to 5
extern TLongBool ScrollersActive;
extern int16_t SavedCursor;

// --- The calm decrunch (an option of the run, kept by ResetModuleState's caller) ---
extern bool CalmDecrunch;
extern int32_t CalmFrame;                             // decrunch frames drawn so far
extern std::array<TColor, DecrunchBands> CalmColours; // the bands' held colours

// --- Text strips ---
extern TImage* GreetingsStrip;
extern int32_t GreetingsWidth, GreetingsHeight, GreetingsTop, GreetingsOffset;
extern TImage* URLStrip;
extern int32_t URLWidth, URLHeight, URLTop, URLOffset;

// --- Big-font scroller ---
extern std::string BigFontText;
extern int32_t BigFontTextLength;
extern int32_t BigFontTextPos;  // 1-based position of the character spawned last; 0 before the first
extern int32_t BigFontSpacing;  // pixels scrolled since the last letter was spawned
extern int32_t LastLetterWidth; // width of the letter created last

// Puts every module-level variable (MainForm among them) back to its program-start value (a second
// run in one process, as the tests make).
void ResetModuleState();

} // namespace qv
