// The big-font scroller's text, built once from its memo, and the spawning of its letters one width
// apart (the letters themselves are in sprites/BigFont).
#include "app/MainForm.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSprite.h"
#include "sprites/BigFont.h"

namespace qv {

void BuildBigFontText() {
    ScrollersActive = false;
    BigFontSpacing = 0;
    BigFontTextPos = 0;
    BigFontText.clear();
    BigFontText = FilterBigFontLines(MainForm->MainScrollerMemo->Lines);
    MainForm->MainScrollerMemo->Free();
    MainForm->MainScrollerMemo = nullptr;
    BigFontTextLength = static_cast<int32_t>(BigFontText.size());
}

void TMainForm::SpawnBigFontLetter() {
    // The letters move 4 pixels per frame, so a new one starts when the last has moved its width.
    BigFontSpacing = BigFontSpacing + 4;
    if (BigFontSpacing < LastLetterWidth) return;
    BigFontSpacing = 0;
    BigFontTextPos = BigFontTextPos + 1;
    if (BigFontTextPos > BigFontTextLength) BigFontTextPos = 1;
    const std::string letter =
        BigFontText.empty() ? std::string() : BigFontText.substr(static_cast<size_t>(BigFontTextPos - 1), 1);
    const TBigFont* sprite = new TBigFont(DXSpriteEngine->Engine, *DXImageList, 880.0, 0.0, 3, letter);
    LastLetterWidth = sprite->Width;
}

} // namespace qv
