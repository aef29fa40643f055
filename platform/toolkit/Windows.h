// The few window-system messages the program sends.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr uint32_t HWND_BROADCAST = 0xFFFF;
inline constexpr uint32_t WM_FONTCHANGE = 0x001D;

// Delivers a message; a broadcast of WM_FONTCHANGE tells every text user that the set of installed
// fonts changed. Returns when it has been handled.
intptr_t SendMessageA(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace qv
