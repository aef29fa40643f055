// The headless window system's message box: the text on the standard error stream.
#include "platform/headless/HeadlessVideo.h"

#include <cstdio>

namespace qv {

bool THeadlessVideo::MessageBox(const std::string& text, const std::string& caption, TMessageIcon) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return true;
}

} // namespace qv
