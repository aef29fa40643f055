// The main window's module: its shared state, start-up (FormCreate) and shut-down (FormDestroy).
#include "app/MainForm.h"

#include <cstdio>

#include "audio/TuneTable.h"
#include "platform/audio/Bassmod.h"
#include "platform/font/RasterFont.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/Files.h"
#include "platform/toolkit/Windows.h"

namespace qv {

TMainForm* MainForm = nullptr;

std::array<TMod, 11> ModList;
int32_t CurrentMod = 0;
TLongBool SfxEnabled;

int32_t SceneState = 0;
TLongBool DecrunchDone;
int32_t SceneCounter = 0;
double ZoomStep = 0.0;
double ZoomScaleX = 0.0, ZoomScaleY = 0.0;
int32_t LogoWidth = 0, LogoHeight = 0, LogoX = 0;
int32_t BallFrameCounter = 0;
int32_t BallsSpawned = 0;
TLongBool ScrollersActive;
int16_t SavedCursor = 0;

TImage* GreetingsStrip = nullptr;
int32_t GreetingsWidth = 0, GreetingsHeight = 0, GreetingsTop = 0, GreetingsOffset = 0;
TImage* URLStrip = nullptr;
int32_t URLWidth = 0, URLHeight = 0, URLTop = 0, URLOffset = 0;

std::string BigFontText;
int32_t BigFontTextLength = 0;
int32_t BigFontTextPos = 0;
int32_t BigFontSpacing = 0;
int32_t LastLetterWidth = 0;

void ResetModuleState() {
    MainForm = nullptr;
    ModList = {};
    CurrentMod = 0;
    SfxEnabled = false;
    SceneState = 0;
    DecrunchDone = false;
    SceneCounter = 0;
    ZoomStep = 0.0;
    ZoomScaleX = ZoomScaleY = 0.0;
    LogoWidth = LogoHeight = LogoX = 0;
    BallFrameCounter = BallsSpawned = 0;
    ScrollersActive = false;
    SavedCursor = 0;
    delete GreetingsStrip;
    delete URLStrip;
    GreetingsStrip = URLStrip = nullptr;
    GreetingsWidth = GreetingsHeight = GreetingsTop = GreetingsOffset = 0;
    URLWidth = URLHeight = URLTop = URLOffset = 0;
    BigFontText.clear();
    BigFontTextLength = BigFontTextPos = BigFontSpacing = LastLetterWidth = 0;
}

TMainForm::TMainForm(TComponent* owner) : TForm(owner) { MainForm = this; }

TMainForm::~TMainForm() {
    if (MainForm == this) MainForm = nullptr;
}

namespace {

// "MOD%0.2u" and "MOD%0.2u.%s": the resource and file names of tune i.
std::string ModResourceName(int32_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "MOD%02u", static_cast<unsigned>(i));
    return name;
}

std::string ModFileName(int32_t i) {
    char name[24];
    std::snprintf(name, sizeof name, "MOD%02u.%s", static_cast<unsigned>(i), i == 1 ? "xm" : "mod");
    return name;
}

} // namespace


void TMainForm::FormCreate(TObject*) {
    MainForm->WindowState = TWindowState::Maximized;

    for (int32_t i = 1; i <= 10; ++i) {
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
    for (int32_t i = 1; i <= 10; ++i) {
        const std::string resourceName = ModResourceName(i);
        const std::string extension = i == 1 ? "xm" : "mod";
        ExtractResourceToFile(resourceName, resourceName + "." + extension, assetCounter);
    }

    AddFontResourceA("topaz.fon");
    SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);

    if (assetCounter >= 20) {
        DXDraw->Initialize();
    } else {
        Application().MessageBox("Internal error.\rPlease try again!");
        Application().Terminate();
        return;
    }
}

void TMainForm::FormDestroy(TObject*) {
    Timer->SetEnabled(false);
    Timer2->SetEnabled(false);
    RemoveFontResourceA("topaz.fon");
    SendMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
    DeleteFileA("topaz.fon");
    for (int32_t i = 1; i <= 10; ++i) DeleteFileA(ModFileName(i).c_str());
    BASSMOD_MusicStop();
    BASSMOD_MusicFree();
    BASSMOD_Free();
}

} // namespace qv
