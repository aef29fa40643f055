// The main window: start-up (FormCreate) and shut-down (FormDestroy).
#include "app/MainForm.h"

#include "jukebox/Jukebox.h"
#include "jukebox/TuneTable.h"
#include "platform/audio/Bassmod.h"
#include "platform/font/RasterFont.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/Files.h"
#include "platform/toolkit/Windows.h"

namespace qv {

// Brings up what the show needs and takes it down again. FormCreate fills the tune list, starts
// the sound library, loads the image slots, writes the font and tune files and then initialises
// the display, which sets the scenes going. FormDestroy stops the timers, then removes the font
// and files and shuts the music down.
TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TComponent* owner) : TForm(owner) {
    MainForm = this;
}

TMainForm::~TMainForm() {
    // Clears the pointer only if no later form has taken it over.
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::FormCreate(TObject*) {
    MainForm->WindowState = TWindowState::Maximized;

    // ModList counts from 1, as the tune numbers do, while TuneTable starts at 0.
    for (int32_t i = 1; i <= TuneCount; ++i) {
        ModList[i].Title = std::string(TuneTable[i - 1].Title);
        ModList[i].Seconds = TuneTable[i - 1].Seconds;
    }
    BASSMOD_Init(-1, 44100, 0);
    CurrentMod = 10;
    SfxEnabled = true;

    int32_t assetCounter = 0;
    LoadImageSlot("BALLANIM", 0, 114, 114, 0, true, assetCounter);
    LoadImageSlot("BIGLOGO", 1, 0, 0, 0, true, assetCounter);
    LoadImageSlot("BACKGROUND", 2, 0, 0, 0, false, assetCounter);
    LoadImageSlot("BALLSHRINK", 3, 114, 114, 0, true, assetCounter);
    LoadImageSlot("BIGFONT", 4, 60, 81, 0, true, assetCounter);
    LoadImageSlot("C64RULES", 5, 0, 0, 0, false, assetCounter);
    LoadImageSlot("SC_LOGO", 6, 0, 0, 0, true, assetCounter);
    LoadImageSlot("SC_DILDO", 7, 0, 0, 0, true, assetCounter);
    LoadImageSlot("SC_GRUFFO", 8, 0, 0, 0, true, assetCounter);

    ExtractResourceToFile("TOPAZ", "topaz.fon", assetCounter);
    for (int32_t i = 1; i <= TuneCount; ++i)
        ExtractResourceToFile(TuneResourceName(i), TuneFileName(i), assetCounter);

    AddFontResourceA("topaz.fon");
    SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);

    // Nine images, the font and ten tunes make 20. The display waits for them because
    // DXDrawInitialize reads the logo's size from its slot.
    if (assetCounter >= 20) {
        DXDraw->Initialize();
    } else {
        Application().MessageBox("Internal error.\rPlease try again!");
        Application().Terminate();
        return;
    }
}

void TMainForm::FormDestroy(TObject*) {
    // Stopped first so that no tick can start a tune once its file is gone.
    Timer->SetEnabled(false);
    Timer2->SetEnabled(false);
    RemoveFontResourceA("topaz.fon");
    SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    DeleteFileA("topaz.fon");
    for (int32_t i = 1; i <= TuneCount; ++i)
        DeleteFileA(TuneFileName(i).c_str());
    BASSMOD_MusicStop();
    BASSMOD_MusicFree();
    BASSMOD_Free();
}

} // namespace qv
