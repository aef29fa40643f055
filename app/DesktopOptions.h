// The intro's desktop options: how its window starts, the calm decrunch, and the libraries' chatter.
// The command line (CommandLine.h) sets them:
//   --window      start in a window rather than full screen (Alt+Enter switches)
//   --display N   show on monitor N, 0 for the first
//   --scale RULE  fit (as large as the screen allows, sharp) or integer (whole multiples only)
//   --calm        the decrunch's colours change at most three times a second, softened
//   --verbose     let the window system's and sound library's messages through to standard error
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/Program.h"
#include "platform/toolkit/Video.h"

namespace qv {

struct TDesktopOptions {
    TWindowOptions Window;
    TShowOptions Show;
    bool Verbose = false;
};

// The highest monitor number --display takes.
constexpr int32_t MaxDisplay = 63;

// Reads a monitor number for --display (0 to MaxDisplay, plain decimal digits); false when the
// text is not one.
bool ParseDisplayNumber(std::string_view text, int32_t& display);

} // namespace qv
