// The headless window system's message box: the text on the standard error stream, after the
// program's name.
#include "platform/headless/HeadlessVideo.h"

#include <cstdio>

#include "platform/base/ProgramName.h"

namespace qv {

bool THeadlessVideo::MessageBox(const std::string& text, const std::string&, TMessageIcon) {
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), text.c_str());
    return true;
}

} // namespace qv
