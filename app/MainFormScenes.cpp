// Display initialisation, the per-frame scene state machine, the end of the decrunch and the
// display's finalisation.
#include "app/MainForm.h"
#include "platform/toolkit/DXClass.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSprite.h"
#include "platform/toolkit/Rounding.h"
#include "platform/toolkit/Runtime.h"
#include "show/Effects.h"
#include "show/Scenes.h"
#include "show/Strips.h"
#include "sprites/Balls.h"

namespace qv {

// Runs the show as a sequence of scenes, one step per DXTimer tick. DXDrawInitialize resets the
// scene state, builds the scroll texts and starts the decrunch with both timers. DXTimerTimer then
// goes from the decrunch through the picture's reveal, the sliding background, the zooming logo
// and the opening balls to the main scene, which lasts until the display is finalised. SceneState
// and SceneCounter carry the position from frame to frame, and the counter's meaning changes with
// the scene. DXDrawFinalize stops the frames and restores window and cursor.
void TMainForm::DXDrawInitialize(TObject*) {
    SceneState = StateDecrunch;
    BallsSpawned = 0;
    SavedCursor = Screen().Cursor();
    Screen().SetCursor(crNone);
    Randomize();
    LogoWidth = DXImageList->Items[SlotLogo].Width();
    LogoHeight = DXImageList->Items[SlotLogo].Height();
    LogoX = (DXDraw->Width - LogoWidth) / 2; // the fraction dropped
    SceneCounter = RevealRows;
    ScrollersActive = false;
    BuildBigFontText();
    PrepareStrips();
    // Two rounds clear both the buffer shown and the one drawn next, so no old picture flashes up
    // at a flip.
    for (int i = 0; i < 2; ++i) {
        DXDraw->Fill(0);
        DXDraw->Flip();
    }
    DecrunchDone = false;
    PlayEffect(*DXWaveList, EffectDecrunch, false);
    Timer2->SetEnabled(true);
    DXTimer->SetEnabled(true);
}

void TMainForm::DXTimerTimer(TObject*, int32_t lagCount) {
    if (!DXDraw->CanDraw()) return; // a skipped frame changes nothing

    TSurface16& surface = DXDraw->Surface();
    TCanvas& canvas = DXDraw->SurfaceCanvas();
    TDXImageList::TItems& slots = DXImageList->Items;

    // The blocks in the fixed scene order; SceneState is read afresh before each, so a block that
    // moves on lets the next scene's block run in the same frame.
    if (SceneState == StateDecrunch) {
        if (DecrunchDone) {
            SceneState = StatePictureReveal;
            // The reveal below fills the covered rows with this brush in later frames too, so it
            // is set once here.
            canvas.Brush.Color = 0x000000;
            canvas.Brush.Style = TBrushStyle::Solid;
            canvas.Release();
            PlayMod(FirstTune);
        } else {
            // The calm decrunch draws the same random colours, so the rest of the show is the same,
            // but shows a softened one only every CalmHoldFrames frames.
            const bool newCalmColours = CalmFrame++ % CalmHoldFrames == 0;
            for (int32_t i = 0; i < DecrunchBands; ++i) {
                canvas.Brush.Color = static_cast<TColor>(Random(0x7FFFFFFF));
                if (CalmDecrunch) {
                    if (newCalmColours) CalmColours[i] = SoftenBandColour(canvas.Brush.Color);
                    canvas.Brush.Color = CalmColours[i];
                }
                canvas.FillRect(
                    {0, DecrunchBandHeight * i, ScreenWidth, DecrunchBandHeight * i + DecrunchBandHeight});
            }
            canvas.Release();
            DXDraw->Flip();
        }
    }

    if (SceneState == StatePictureReveal) {
        // Counts the black rows left: the first frame covers RevealRows - 1, 0 shows the whole
        // picture and -1 moves on.
        SceneCounter = SceneCounter - 1;
        if (SceneCounter < 0) {
            SceneState = StateSlideStart;
        } else {
            slots[SlotStartPicture].Draw(surface, 0, 0, 0);
            canvas.FillRect({0, 0, ScreenWidth, SceneCounter}); // rows still covered, in black
            canvas.Release();
            DXDraw->Flip();
        }
    }

    if (SceneState == StateSlideStart) {
        slots[SlotStartPicture].Draw(surface, 0, 0, 0);
        DXDraw->Flip();
        PlayEffect(*DXWaveList, EffectCommodore, true);
        SceneState = StateBackgroundSlide;
        SceneCounter = SlideStart;
    }

    if (SceneState == StateBackgroundSlide) {
        // The counter is the background's top edge, lowered one row a frame. 0 is its resting
        // place and the last one drawn.
        SceneCounter = SceneCounter + 1;
        if (SceneCounter > 0) {
            SceneState = StateLogoZoom;
            ZoomScaleX = LogoWidth / static_cast<double>(ZoomSteps);
            ZoomScaleY = LogoHeight / static_cast<double>(ZoomSteps);
            PlayEffect(*DXWaveList, EffectWoosh, false);
        } else {
            slots[SlotStartPicture].Draw(surface, 0, 0, 0);
            slots[SlotBackground].Draw(surface, 0, SceneCounter, 0);
            DXDraw->Flip();
        }
    }

    if (SceneState == StateLogoZoom) {
        ZoomStep = ZoomStep + 1.0;
        SceneCounter = RoundHalfEven(ZoomStep);
        if (SceneCounter > ZoomSteps) {
            SceneState = StateBallsAppear;
            BallFrameCounter = 0;
        } else {
            slots[SlotBackground].Draw(surface, 0, 0, 0);
            slots[SlotLogo].StretchDraw(surface, LogoZoomRect(SceneCounter, ZoomScaleX, ZoomScaleY), 0);
            DXDraw->Flip();
        }
    }

    if (SceneState == StateBallsAppear) {
        BallFrameCounter = BallFrameCounter + 1;
        // The counter passes BallPeriod once in every BallPeriod + 1 frames. After the last ball
        // one more such wait goes by before the main scene.
        if (BallFrameCounter > BallPeriod) {
            BallFrameCounter = 0;
            if (BallsSpawned >= OpeningBalls) {
                SceneState = StateMain;
            } else {
                BallsSpawned = BallsSpawned + 1;
                const int32_t n = BallsSpawned;
                // Ball 1 gets 121 and 35, ball 2 gets 170 and 61. The form passes itself as the
                // stage, through which a ball finds its images and reports leaving.
                new TGrowBall(DXSpriteEngine->Engine, *this, 49 * n + 72, 26 * n + 9, 1);
                PlayEffect(*DXWaveList, EffectPlop, false);
            }
        }
        DrawBackdrop();
        DXSpriteEngine->Move(lagCount);
        DXSpriteEngine->Dead();
        DXSpriteEngine->Draw();
        DXDraw->Flip();
    }

    if (SceneState == StateMain) {
        DXSpriteEngine->Move(lagCount);
        DrawBackdrop();
        DXSpriteEngine->Dead();
        DXSpriteEngine->Draw();
        // Off until BallLeft reports the first ball gone; scrollers and status lines then start
        // together.
        if (ScrollersActive) {
            SpawnBigFontLetter();
            ScrollURLStrip();
            ScrollGreetingsStrip();
            DrawStatusText();
        }
        DXDraw->Flip();
    }
}

void DrawBackdrop() {
    static TKeptDraw kept;
    auto& slots = MainForm->DXImageList->Items;
    const TKeptDraw::TCell cells[] = {{&slots[SlotBackground], 0, 0, 0},
                                      {&slots[SlotLogo], LogoX, LogoTop, 0}};
    kept.Draw(MainForm->DXDraw->Surface(), cells);
}

void TMainForm::Timer2Timer(TObject*) {
    Timer2->SetEnabled(false); // it fires once
    // Only a flag: the next frame that can draw changes the scene, so brush and music are set up
    // there.
    DecrunchDone = true;
}

void TMainForm::DXDrawFinalize(TObject*) {
    // The frames stop before the strips are freed, because the main scene draws from them.
    DXTimer->SetEnabled(false);
    FreeStrips();
    WindowState = TWindowState::Normal;
    Screen().SetCursor(SavedCursor);
}

} // namespace qv
