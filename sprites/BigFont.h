// The big-font sine scroller: the filtered scroll text, and one sprite per character or inline
// picture gliding left along a fixed sine path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/DXSprite.h"

namespace qv {

class TDXImageList;

// The characters of the big font, in cell order: the character at index i shows cell i.
inline constexpr std::string_view BigFontCharacterSet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ().- ";
// Bytes of the text that stand for the inline pictures (Windows-1252; the last is the section sign).
inline constexpr char LogoSign = '!';
inline constexpr char ObjectSign = '"';
inline constexpr char FaceSign = '\xA7';

// The big-font text of the given lines, joined with nothing between them: every character is
// upper-cased (only a to z change) and kept when it is a picture sign or in the character set.
std::string FilterBigFontLines(const std::vector<std::string>& lines);

// One letter or inline picture. After k moves every letter is at X = 880 - 4k with its top on the
// curve 80 + 40 sin(0.06 k); it dies once X is below minus its width.
class TBigFont : public TImageSprite {
  public:
    // Chooses the slot of the image list and the cell from the letter (a one-character string, or
    // empty); the sprite is as wide as the slot's cell.
    TBigFont(TSprite* engine, TDXImageList& images, double x, double y, int32_t z, const std::string& letter);

    double Phase = 0.0; // radians; +0.03 per move

    static constexpr double PhaseStep = 0.03; // radians per move
    static constexpr double StepX = 4;        // pixels per move, to the left
    static constexpr double WaveMiddle = 80;  // pixels
    static constexpr double WaveFactor = 80;  // sin times (cos times this): 40 sin 2 Phase

  protected:
    void DoMove(int32_t moveCount) override;
};

} // namespace qv
