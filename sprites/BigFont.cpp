// Building the big-font text, spawning its letters one width apart, and the letters' sine glide.
#include "sprites/BigFont.h"

#include <cmath>

#include "app/MainForm.h"
#include "platform/toolkit/Controls.h"
#include "sprites/ImageSlots.h"

namespace qv {

namespace {

bool IsPictureSign(char c) {
    return c == LogoSign || c == ObjectSign || c == FaceSign;
}

} // namespace

std::string FilterBigFontLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) // nothing goes between two lines
        for (char c : line) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (IsPictureSign(c) || BigFontCharacterSet.find(c) != std::string_view::npos) text += c;
        }
    return text;
}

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
    new TBigFont(DXSpriteEngine->Engine, 880.0, 0.0, 3, letter);
}

TBigFont::TBigFont(TSprite* engine, double x, double y, int32_t z, const std::string& letter)
    : TImageSprite(engine) {
    int32_t slot = SlotBigFont, cell = -1;
    const char c = letter.empty() ? '\0' : letter[0];
    if (!letter.empty() && IsPictureSign(c)) {
        slot = c == LogoSign ? SlotLogoSign : c == ObjectSign ? SlotObjectSign : SlotFaceSign;
        cell = 0;
    } else if (!letter.empty()) {
        // Position p (1-based) in the set shows cell p - 1; a character not in the set shows
        // cell -1, which draws nothing.
        const size_t at = BigFontCharacterSet.find(c);
        cell = at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
    }
    Image = &ImageSlot(slot);
    Width = Image->Width();
    Height = Image->Height();
    LastLetterWidth = Width;
    AnimLooped = false;
    AnimSpeed = 0;
    AnimCount = 0; // the inherited move puts AnimPos to 0 each time: the start cell is drawn
    AnimStart = cell;
    AnimPos = cell;
    X = x;
    Y = y;
    SetZ(z);
    Phase = 0;
}

void TBigFont::DoMove(int32_t moveCount) {
    TImageSprite::DoMove(moveCount);
    Phase = Phase + PhaseStep;
    Y = std::sin(Phase) * (std::cos(Phase) * WaveFactor) + WaveMiddle;
    X = X - StepX;
    if (X < -Width) Dead();
}

} // namespace qv
