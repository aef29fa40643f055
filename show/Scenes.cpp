// The logo zoom's rectangle.
#include "show/Scenes.h"

#include "platform/toolkit/Rounding.h"

namespace qv {

TColor SoftenBandColour(TColor colour) {
    TColor soft = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const TColor channel = (colour >> shift) & 0xFF;
        soft |= (80 + channel * 96 / 255) << shift;
    }
    return soft;
}

namespace {

// Floor division: halves rounded down also for a negative numerator.
int32_t FloorDiv(int32_t a, int32_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

TRect LogoZoomRect(int32_t step, double scaleX, double scaleY) {
    const int32_t w = RoundProductHalfEven(step, scaleX);
    const int32_t h = RoundProductHalfEven(step, scaleY);
    const int32_t left = FloorDiv(ScreenWidth - w, 2);
    return {left, step, left + w, step + h};
}

} // namespace qv
