// The two text strips along the bottom edge: rendered once into wide bitmaps, then OR-copied a
// 640-pixel window per frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/toolkit/Graphics.h"

namespace qv {

class TDXDraw;

inline constexpr int32_t GreetingsBottom = 474; // first row below the greetings strip

// The strips' texts: a code-0 character, then every non-empty greetings line after a space, or
// every link line (empty ones too) after " \xB7 ".
std::string GreetingsStripText(const std::vector<std::string>& lines);
std::string URLStripText(const std::vector<std::string>& lines);

// The face the strips are drawn in: Topaz at 10 points, regular, white.
TFont StripFont();

// Renders text once: 640 black columns (a screen's width, so the text enters from the right edge),
// then the text in white on black, one line high. Returns the new bitmap (the caller owns it) and
// its width and height.
TImage* BuildStrip(const std::string& text, int32_t& width, int32_t& height);

// Advances a strip's offset by step (wrapping to 0 once it exceeds the bitmap's width) and ORs the
// 640-pixel window at that offset onto the back surface at row top.
void ScrollStrip(TDXDraw& draw, TImage& strip, int32_t width, int32_t height, int32_t top, int32_t& offset,
                 int32_t step);

} // namespace qv
