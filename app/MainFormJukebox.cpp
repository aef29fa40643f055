// The jukebox's handlers: playing a tune, moving on when its time is up, the keys and the status
// lines (their rules are in jukebox/).
#include <array>

#include "app/MainForm.h"
#include "jukebox/Jukebox.h"
#include "platform/audio/Bassmod.h"
#include "platform/toolkit/DXDraws.h"

namespace qv {

void TMainForm::PlayMod(int32_t n) {
    CurrentMod = n;
    const std::string fileName = TuneFileName(n);
    BASSMOD_MusicFree();
    BASSMOD_MusicLoad(0, fileName.c_str(), 0, 0, 774);
    BASSMOD_MusicPlay();
    Timer->SetInterval(static_cast<uint32_t>(ModList[n].Seconds * 1000));
    Timer->SetEnabled(true);
}

void TMainForm::TimerTimer(TObject*) {
    Timer->SetEnabled(false);
    CurrentMod = NextTune(CurrentMod);
    PlayMod(CurrentMod);
}

void TMainForm::FormKeyPress(TObject*, char& key) {
    const TJukeboxKey k = JukeboxKey(key);
    switch (k.Action) {
    case TJukeboxAction::PlayTune:
        PlayMod(k.Tune);
        break;
    case TJukeboxAction::ToggleEffects:
        SfxEnabled = !static_cast<bool>(SfxEnabled);
        break;
    case TJukeboxAction::Quit:
        Application().Terminate();
        break;
    case TJukeboxAction::None:
        break;
    }
}

void TMainForm::DrawStatusText() {
    // The lines change only with a key or a tune; between changes their pixels come from the runs
    // kept of the last drawing.
    static TKeptText kept;
    const auto texts = StatusLines(static_cast<bool>(SfxEnabled), ModList[CurrentMod].Title);
    std::array<TKeptText::TLine, texts.size()> lines;
    for (size_t i = 0; i < texts.size(); ++i)
        lines[i] = {0, StatusLineHeight * static_cast<int32_t>(i), texts[i]};
    TCanvas& canvas = DXDraw->SurfaceCanvas();
    canvas.Font.Name = "Topaz";
    canvas.Font.Size = 10;
    canvas.Font.Color = 16711680; // blue: the colour word holds red in its lowest byte
    canvas.Brush.Style = TBrushStyle::Clear;
    canvas.TextOut(kept, lines);
    canvas.Release();
}

} // namespace qv
