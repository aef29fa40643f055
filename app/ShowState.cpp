// The show's module-level variables and their reset.
#include "app/ShowState.h"

#include "app/MainForm.h"
#include "platform/toolkit/Graphics.h"

namespace qv {

// Defines the plain globals that the scenes, the jukebox, the strips and the big-font scroller
// share, so their values last from one frame to the next. TProgram's constructor resets them
// before it applies its own options, which lets a second run in one process start from the same
// values as the first.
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

bool CalmDecrunch = false;
int32_t CalmFrame = 0;
std::array<TColor, DecrunchBands> CalmColours{};

std::string BigFontText;
int32_t BigFontTextLength = 0;
int32_t BigFontTextPos = 0;
int32_t BigFontSpacing = 0;
int32_t LastLetterWidth = 0;

// Clears CalmDecrunch too, so a caller has to set that option after this call, as TProgram does.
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
    CalmDecrunch = false;
    CalmFrame = 0;
    CalmColours = {};
    // The strips are owned through these pointers, so they are deleted before the pointers are
    // nulled. After FreeStrips both are already null and the deletes do nothing.
    delete GreetingsStrip;
    delete URLStrip;
    GreetingsStrip = URLStrip = nullptr;
    GreetingsWidth = GreetingsHeight = GreetingsTop = GreetingsOffset = 0;
    URLWidth = URLHeight = URLTop = URLOffset = 0;
    BigFontText.clear();
    BigFontTextLength = BigFontTextPos = BigFontSpacing = LastLetterWidth = 0;
}

} // namespace qv
