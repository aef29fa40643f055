// The two text strips along the bottom edge: rendered once into wide bitmaps, then OR-copied a
// 640-pixel window per frame.
#pragma once

#include <string>
#include <vector>

#include "platform/toolkit/Graphics.h"

namespace qv {

// The strips' texts: a code-0 character, then every non-empty greetings line after a space, or
// every link line (empty ones too) after " \xB7 ".
std::string GreetingsStripText(const std::vector<std::string>& lines);
std::string URLStripText(const std::vector<std::string>& lines);

// The face the strips are drawn in: Topaz at 10 points, regular, white.
TFont StripFont();

// Builds the greetings strip, then the URL strip, from their memos, sets the strip variables and
// frees both memos. Runs once, in display initialisation.
void PrepareStrips();

// Frees both strip bitmaps, the URL strip first.
void FreeStrips();

} // namespace qv
