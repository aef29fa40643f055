// The three scroll texts of the show, line by line, and the checks that keep their shapes exact.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One memo: its stored lines in Windows-1252 bytes, without line breaks.
using TMemoLines = std::span<const std::string_view>;

TMemoLines MainScrollerLines();      // source of the big-font scroller
TMemoLines URLScrollerLines();       // source of the links strip
TMemoLines GreetingsScrollerLines(); // source of the greetings strip

// The file image of a memo: every line, the last one too, ended by CR LF.
std::string JoinMemoLines(TMemoLines lines);

// The big scroller's filter: a to z upper-cased, then only the font's 41 characters and the three
// picture signs kept. Nothing is put between lines.
std::string FilterBigFontText(TMemoLines lines);

// The strip texts: a code-0 character, then for the greetings every non-empty line after a single
// space, for the links every line (empty ones too) after space, middle dot, space.
std::string BuildGreetingsStripText(TMemoLines lines);
std::string BuildURLStripText(TMemoLines lines);

// Each returns one readable message per figure that is off; an empty list means the memo is right.
std::vector<std::string> CheckMainScroller(TMemoLines lines);
std::vector<std::string> CheckURLScroller(TMemoLines lines);
std::vector<std::string> CheckGreetingsScroller(TMemoLines lines);

} // namespace qv
