// The main window: its components and handlers, with the show's state (app/ShowState.h) beside it.
// Its methods are defined by concern: MainForm.cpp (start-up and shut-down), MainFormData.cpp (the
// form data), MainFormAssets.cpp (the two loaders), MainFormJukebox.cpp (tunes, keys, status lines),
// MainFormScenes.cpp (display and frame loop), MainFormBalls.cpp (the balls' stage),
// MainFormStrips.cpp (the text strips) and MainFormBigFont.cpp (the big-font scroller).
#pragma once

#include <cstdint>
#include <string>

#include "app/ShowState.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/Graphics.h"
#include "sprites/Balls.h"

namespace qv {

class TDXDraw;
class TDXImageList;
class TDXTimer;
class TDXSpriteEngine;
class TDXSound;
class TDXWaveList;
class TMemo;
class TTimer;

class TMainForm : public TForm, public IBallStage {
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

    // The stage of the balls: they draw from the image list, and a ball that rolls off to the
    // right plays the plop (when effects are on) and starts the scrollers.
    TDXImageList& BallImages() override;
    void BallLeft() override;

  protected:
    void LoadFormData() override;
};

// Writes a resource byte for byte to a file in the working directory.
void ExtractResourceToFile(const std::string& resourceName, const std::string& fileName,
                           int32_t& assetCounter);

extern TMainForm* MainForm;

// Builds BigFontText and BigFontTextLength from MainScrollerMemo, resets the spawning state and
// frees the memo. Runs once, in display initialisation.
void BuildBigFontText();

// Builds the greetings strip, then the URL strip, from their memos, sets the strip variables and
// frees both memos. Runs once, in display initialisation.
void PrepareStrips();
// The background with the logo at rest over it, as the ball and main scenes draw them each frame
// (kept between frames while neither slot changes).
void DrawBackdrop();

// Frees both strip bitmaps, the URL strip first.
void FreeStrips();

} // namespace qv
