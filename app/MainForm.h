// The main window, its components, and the run-time state of the show that lives beside it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/toolkit/Forms.h"
#include "platform/toolkit/Graphics.h"

namespace qv {

class TDXDraw;
class TDXImageList;
class TDXTimer;
class TDXSpriteEngine;
class TDXSound;
class TDXWaveList;
class TMemo;
class TTimer;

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

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* owner);
    ~TMainForm() override;

    // Components, in the order the form data creates them.
    TDXDraw* DXDraw = nullptr;
    TMemo* MainScrollerMemo = nullptr;
    TMemo* URLScrollerMemo = nullptr;
    TMemo* GreetingsScrollerMemo = nullptr;
    TDXSpriteEngine* DXSpriteEngine = nullptr;
    TDXImageList* DXImageList = nullptr;
    TDXTimer* DXTimer = nullptr;
    TDXSound* DXSound = nullptr;
    TDXWaveList* DXWaveList = nullptr;
    TTimer* Timer = nullptr;
    TTimer* Timer2 = nullptr;

    // Handlers, wired by the form data.
    void DXDrawInitialize(TObject* sender);
    void DXDrawFinalize(TObject* sender);
    void DXTimerTimer(TObject* sender, int32_t lagCount);
    void FormCreate(TObject* sender);
    void FormDestroy(TObject* sender);
    void FormKeyPress(TObject* sender, char& key);
    void TimerTimer(TObject* sender);
    void Timer2Timer(TObject* sender);

    void ScrollURLStrip();
    void ScrollGreetingsStrip();
    void SpawnBigFontLetter();
    void PlayMod(int32_t n);
    void DrawStatusText();
    void LoadImageSlot(const std::string& resourceName, int32_t slotIndex, int32_t patternWidth,
                       int32_t patternHeight, TColor transparentColor, TLongBool transparent,
                       int32_t& assetCounter);

protected:
    void LoadFormData() override;
};

// Writes a resource byte for byte to a file in the working directory.
void ExtractResourceToFile(const std::string& resourceName, const std::string& fileName, int32_t& assetCounter);

extern TMainForm* MainForm;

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
extern int32_t SceneCounter;     // rows still covered / slide top row / zoom step
extern double ZoomStep;          // +1.0 per zoom frame
extern double ZoomScaleX, ZoomScaleY;
extern int32_t LogoWidth, LogoHeight, LogoX;
extern int32_t BallFrameCounter; // frames since the last ball event, 1 to 81
extern int32_t BallsSpawned;     // 0 to 5
extern TLongBool ScrollersActive;
extern int16_t SavedCursor;

// --- Text strips ---
extern TImage* GreetingsStrip;
extern int32_t GreetingsWidth, GreetingsHeight, GreetingsTop, GreetingsOffset;
extern TImage* URLStrip;
extern int32_t URLWidth, URLHeight, URLTop, URLOffset;

// --- Big-font scroller ---
extern std::string BigFontText;
extern int32_t BigFontTextLength;
extern int32_t BigFontTextPos;   // 1-based position of the character spawned last; 0 before the first
extern int32_t BigFontSpacing;   // pixels scrolled since the last letter was spawned
extern int32_t LastLetterWidth;  // width of the letter created last

// Puts every module-level variable back to its program-start value (a second run in one process,
// as the tests make).
void ResetModuleState();

} // namespace qv
