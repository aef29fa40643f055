// The jukebox: playing a tune, moving on when its time is up, the key map and the status lines.
#include <cstdio>

#include "app/MainForm.h"
#include "platform/audio/Bassmod.h"
#include "platform/toolkit/DXDraws.h"

namespace qv {

// Plays the tunes and ties them to the timer, the keys and the status lines. Number keys and the
// timer both go through PlayMod, which records the tune, frees the old module before loading the
// next, and sets the timer to the new tune's length. The number must be 1 to 10, as it indexes
// ModList.
void TMainForm::PlayMod(int32_t n) {
    CurrentMod = n;
    const char* extension = n == 1 ? "xm" : "mod";
    char fileName[32];
    // Tune 1 gives MOD01.xm, tune 10 gives MOD10.mod.
    std::snprintf(fileName, sizeof fileName, "MOD%02u.%s", static_cast<unsigned>(n), extension);
    BASSMOD_MusicFree();
    BASSMOD_MusicLoad(0, fileName, 0, 0, 774);
    BASSMOD_MusicPlay();
    Timer->SetInterval(static_cast<uint32_t>(ModList[n].Seconds * 1000));
    Timer->SetEnabled(true);
}

void TMainForm::TimerTimer(TObject*) {
    // Stopped until PlayMod has set the next tune's interval and enables it again.
    Timer->SetEnabled(false);
    CurrentMod = CurrentMod + 1;
    // After tune 10 the count reaches 11 and wraps to 1, skipping the unused entry 0.
    if (CurrentMod > 10) CurrentMod = 1;
    PlayMod(CurrentMod);
}

void TMainForm::FormKeyPress(TObject*, char& key) {
    const auto k = static_cast<unsigned char>(key);
    if (k >= '1' && k <= '9') PlayMod(k - '0');
    if (k == '0') PlayMod(10);
    if (k == 's') SfxEnabled = !static_cast<bool>(SfxEnabled);
    if (k == ' ') Application().Terminate();
    if (k == 27) Application().Terminate();
}

void TMainForm::DrawStatusText() {
    const char* word = SfxEnabled ? "on" : "off";
    TCanvas& canvas = DXDraw->SurfaceCanvas();
    canvas.Font.Name = "Topaz";
    canvas.Font.Size = 10;
    canvas.Font.Color = 16711680; // blue: the colour word holds red in its lowest byte
    canvas.Brush.Style = TBrushStyle::Clear;
    canvas.TextOut(0, 0, "Exit with Escape or Spacebar.");
    canvas.TextOut(0, 11, "Change Music with Keys from 0 to 9. Toggle SFX on/off with S.");
    // The title is looked up on each call, so a tune change shows at the next drawing.
    canvas.TextOut(0, 22, std::string("SFX: ") + word + ", MUSIC: " + ModList[CurrentMod].Title);
    canvas.Release();
}

} // namespace qv
