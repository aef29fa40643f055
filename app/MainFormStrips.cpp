// The text strips of the main window: built from their memos in display initialisation, scrolled
// each main-scene frame, freed in finalisation (the drawing itself is in show/Strips).
#include "app/MainForm.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/DXDraws.h"
#include "show/Strips.h"

namespace qv {

void PrepareStrips() {
    TMainForm& form = *MainForm;
    std::string greetingsText = GreetingsStripText(form.GreetingsScrollerMemo->Lines);
    form.GreetingsScrollerMemo->Free();
    form.GreetingsScrollerMemo = nullptr;
    GreetingsStrip = BuildStrip(greetingsText, GreetingsWidth, GreetingsHeight);
    greetingsText.clear();
    GreetingsOffset = 1;
    GreetingsTop = GreetingsBottom - GreetingsHeight;

    std::string urlText = URLStripText(form.URLScrollerMemo->Lines);
    form.URLScrollerMemo->Free();
    form.URLScrollerMemo = nullptr;
    URLStrip = BuildStrip(urlText, URLWidth, URLHeight);
    urlText.clear();
    URLOffset = 1;
    URLTop = GreetingsTop - 1 - URLHeight;
}

void FreeStrips() {
    delete URLStrip;
    URLStrip = nullptr;
    delete GreetingsStrip;
    GreetingsStrip = nullptr;
}

void TMainForm::ScrollURLStrip() {
    ScrollStrip(*DXDraw, *URLStrip, URLWidth, URLHeight, URLTop, URLOffset, 1);
}

void TMainForm::ScrollGreetingsStrip() {
    ScrollStrip(*DXDraw, *GreetingsStrip, GreetingsWidth, GreetingsHeight, GreetingsTop, GreetingsOffset, 2);
}

} // namespace qv
