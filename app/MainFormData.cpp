// The main window's form data: the window's settings and its components with theirs, the four
// sound effects, the three scroll texts and the icon, as the window is created from them.
#include <string_view>

#include "app/MainForm.h"
#include "assets/Resources.h"
#include "platform/toolkit/DXClass.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSounds.h"
#include "platform/toolkit/DXSprite.h"

namespace qv {

namespace {

// Builds the window from settings in code and embedded data. LoadFormData sets the window's
// properties, creates the components, connects them to the display or sound object they work with
// and routes their events to the form's handlers. Texts, icon and sounds come from the resource
// catalogue by name. The timers are created switched off, so no frame or tune runs until
// FormCreate has loaded the images and the display has been initialised.
std::span<const uint8_t> FormDataPart(std::string_view name) {
    auto bytes = TResourceCatalogue::Current().Find(TResourceType::FormData, name);
    // A missing part yields an empty span rather than an exception, unlike the image and file
    // loaders: the text, icon or sound is then empty.
    return bytes ? *bytes : std::span<const uint8_t>{};
}

std::string_view FormDataText(std::string_view name) {
    const auto bytes = FormDataPart(name);
    // Views the bytes in place; nothing here relies on a closing zero, as the length comes from
    // the span.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The component's name is also the name of its text in the form data. The memo stays hidden and
// only holds the text until the scrollers are built from it.
TMemo* MakeScrollerMemo(TMainForm* form, const char* name, int32_t tabOrder) {
    auto* memo = new TMemo(form);
    memo->Name = name;
    memo->Visible = false;
    memo->Enabled = false;
    memo->WordWrap = false;
    memo->WantReturns = false;
    memo->TabOrder = tabOrder;
    memo->SetText(FormDataText(name));
    return memo;
}

} // namespace

void TMainForm::LoadFormData() {
    Name = "MainForm";
    BorderStyle = TBorderStyle::None;
    Caption = "QVVororEve1";
    ClientWidth = 640;
    ClientHeight = 480;
    Color = 0xF0F0F0; // button face
    Visible = true;
    KeyPreview = false;
    const auto icon = FormDataPart("Icon");
    Icon.assign(icon.begin(), icon.end());

    DXDraw = new TDXDraw(this);
    DXDraw->Name = "DXDraw";
    DXDraw->Left = 0;
    DXDraw->Top = 0;
    DXDraw->Width = 640;
    DXDraw->Height = 480;
    // FormCreate initialises the display itself, once the images are loaded.
    DXDraw->AutoInitialize = false;
    DXDraw->AutoSize = false;
    DXDraw->Color = 0xF0F0F0;
    DXDraw->Display.BitCount = 16;
    DXDraw->Display.FixedBitCount = true;
    DXDraw->Display.FixedRatio = true;
    DXDraw->Display.FixedSize = true;
    DXDraw->Options = doFullScreen | doAllowReboot | doWaitVBlank | doAllowPalette256 | doFlip | doHardware |
                      doSelectDriver;
    DXDraw->TabOrder = 0;
    DXDraw->OnInitialize = [this](TObject* s) { DXDrawInitialize(s); };
    DXDraw->OnFinalize = [this](TObject* s) { DXDrawFinalize(s); };

    MainScrollerMemo = MakeScrollerMemo(this, "MainScrollerMemo", 1);
    URLScrollerMemo = MakeScrollerMemo(this, "URLScrollerMemo", 2);
    GreetingsScrollerMemo = MakeScrollerMemo(this, "GreetingsScrollerMemo", 3);

    DXSpriteEngine = new TDXSpriteEngine(this);
    DXSpriteEngine->Name = "DXSpriteEngine";
    DXSpriteEngine->SetDXDraw(DXDraw);

    DXImageList = new TDXImageList(this);
    DXImageList->Name = "DXImageList";
    DXImageList->SetDXDraw(DXDraw);

    DXTimer = new TDXTimer(this);
    DXTimer->Name = "DXTimer";
    DXTimer->ActiveOnly = true;
    DXTimer->SetEnabled(false);
    DXTimer->Interval = 0;
    DXTimer->OnTimer = [this](TObject* s, int32_t lag) { DXTimerTimer(s, lag); };

    DXSound = new TDXSound(this);
    DXSound->Name = "DXSound";
    DXSound->AutoInitialize = true;
    // Effects are heard only while the window has the focus.
    Application().OnActiveChange = [this](bool active) { DXSound->SetFocused(active); };

    DXWaveList = new TDXWaveList(this);
    DXWaveList->Name = "DXWaveList";
    DXWaveList->SetDXSound(DXSound);
    DXWaveList->SetClock(&Application().Clock());
    for (const char* name : {"Commodore", "Woosh", "Plop", "Decrunch"}) {
        auto& item = DXWaveList->Items.Add();
        item.Name = name;
        item.Looped = false;
        item.MaxPlayingCount = 0;
        // "Plop", for example, is looked up as "Wave.Plop".
        const auto wave = FormDataPart(std::string("Wave.") + name);
        item.Wave.assign(wave.begin(), wave.end());
    }

    Timer = new TTimer(this);
    Timer->Name = "Timer";
    Timer->SetEnabled(false);
    // PlayMod sets the tune's length in milliseconds before it switches the timer on, so this 0 is
    // never waited on.
    Timer->SetInterval(0);
    Timer->OnTimer = [this](TObject* s) { TimerTimer(s); };

    Timer2 = new TTimer(this);
    Timer2->Name = "Timer2";
    Timer2->SetEnabled(false);
    // Milliseconds the decrunch lasts, about 3.6 s: DXDrawInitialize starts the timer and its tick
    // ends that scene.
    Timer2->SetInterval(3587);
    Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnDestroy = [this](TObject* s) { FormDestroy(s); };
    OnKeyPress = [this](TObject* s, char& key) { FormKeyPress(s, key); };
}

} // namespace qv
