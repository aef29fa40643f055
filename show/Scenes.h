// The scene sequencer's fixed numbers and the logo zoom's rectangle.
#pragma once

#include <cstdint>

#include "platform/base/Surface.h"

namespace qv {

inline constexpr int32_t ScreenWidth = 640, ScreenHeight = 480;       // pixels
inline constexpr int32_t DecrunchBands = 48, DecrunchBandHeight = 10; // bands of rows, full width
inline constexpr int32_t RevealRows = 480;  // rows of the start picture, uncovered bottom first
inline constexpr int32_t SlideStart = -480; // top row of the background before the slide
inline constexpr int32_t ZoomSteps = 270;   // zoom frames; also the divisor of the logo size
inline constexpr int32_t LogoTop = 270;     // row of the resting logo
inline constexpr int32_t BallPeriod = 80;   // a ball event when the frame counter exceeds this
inline constexpr int32_t OpeningBalls = 5;  // growing balls made by the ball stage
inline constexpr int32_t FirstTune = 10;    // started when the decrunch ends

// The decrunch for photosensitive viewers: each band keeps its colour for this many frames (at
// most three changes a second at 60 frames per second), and its colour is softened.
inline constexpr int32_t CalmHoldFrames = 20;
// A band colour (0x00BBGGRR) with each channel drawn into the middle of its range, 80 to 176.
TColor SoftenBandColour(TColor colour);

// Image slots drawn by the scenes.
inline constexpr int32_t SlotLogo = 1, SlotBackground = 2, SlotStartPicture = 5;

// The stretched logo of zoom step s (1 to 270): w and h are s times the stored scale, rounded
// exactly with ties to even; the top is s, and the left edge centres w in 640 (halved downwards).
TRect LogoZoomRect(int32_t step, double scaleX, double scaleY);

} // namespace qv
