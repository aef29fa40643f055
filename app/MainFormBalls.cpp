// The main window as the stage of the balls (sprites/Balls).
#include "app/MainForm.h"
#include "platform/toolkit/DXSounds.h"
#include "show/Effects.h"

namespace qv {

TDXImageList& TMainForm::BallImages() {
    return *DXImageList;
}

void TMainForm::BallLeft() {
    if (SfxEnabled) PlayEffect(*DXWaveList, EffectPlop, false);
    ScrollersActive = true; // the first ball to leave starts the scrollers
}

} // namespace qv
