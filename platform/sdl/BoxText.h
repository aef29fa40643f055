// The text of a message box, broken into lines that fit a 640-pixel-wide screen: the window
// system's box grows as wide as its longest line and never breaks a line itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Characters of a box line. The box's font is at most 9 pixels wide on average, so a box of such
// lines, with its margins, stays inside 640 pixels.
constexpr size_t BoxLineColumns = 60;

// Every line of the text longer than the columns broken into lines within them: at the last blank
// that keeps the line within them (the blanks at the break dropped), or, in a word longer than a
// line such as a path, after its last '/' or '\' within them, or else at the column itself.
// Characters are counted as UTF-8 code points and never cut in two.
std::string WrapBoxText(std::string_view text, size_t columns = BoxLineColumns);

} // namespace qv
