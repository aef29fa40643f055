// Window messages: the font-change broadcast.
#include "platform/toolkit/Windows.h"

#include "platform/font/RasterFont.h"
#include "platform/toolkit/Trace.h"

namespace qv {

// Turns a font-change broadcast into a direct call, announced to the platform observer first.
intptr_t SendMessageA(uint32_t window, uint32_t message, uintptr_t, intptr_t) {
    if (window == HWND_BROADCAST && message == WM_FONTCHANGE) {
        TracePlatformCall("SendMessage WM_FONTCHANGE");
        BroadcastFontChange();
    }
    // Ignored messages return 0 too, so the result does not tell them apart.
    return 0;
}

} // namespace qv
