// The intro's desktop options: how its window starts, the calm decrunch, and the libraries' chatter.
//   --window      start in a window rather than full screen (Alt+Enter switches)
//   --display N   show on monitor N, 0 for the first
//   --calm        the decrunch's colours change at most three times a second, softened
//   --verbose     let the window system's and sound library's messages through to standard error
#pragma once

#include <string>

#include "app/Program.h"
#include "platform/toolkit/Video.h"

namespace qv {

struct TDesktopOptions {
    TWindowOptions Window;
    TShowOptions Show;
    bool Verbose = false;
};

enum class TOptionMatch {
    Consumed, // the option was one of these; `index` is on its last argument (a separate value)
    NotMine,  // not one of these options: for the rest of the command line's parser
    Error,    // one of these, badly given: `error` holds one line
};

// Looks at args[index] (args[0] the program's name); on Consumed, index has moved past a separate
// value ("--display 1"), so that the caller's ++index goes on with the next argument.
TOptionMatch ParseDesktopOption(int argc, const char* const* args, int& index, TDesktopOptions& options,
                                std::string& error);

// The options' lines for --help.
std::string DesktopOptionsHelp();

} // namespace qv
