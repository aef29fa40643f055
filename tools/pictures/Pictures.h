// The generators of the show's pictures: each paints one picture and reduces it to its palette.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/pictures/Palette.h"

namespace qv::art {

constexpr int BallCell = 114;   // cell width and height of both ball strips, pixels
constexpr int BallCells = 7;    // spin phases and sizes
constexpr int BallWidth = 113;  // the full ball: columns 0..112 of a cell
constexpr int BallHeight = 114; // rows 0..113
constexpr int BallCentreX = 56; // every ball size is centred about this column
constexpr int BallShrinkSizes[BallCells][2] = {{113, 114}, {98, 98}, {82, 82}, {66, 66},
                                               {50, 50},   {34, 34}, {19, 18}};

struct TBallStrips {
    TIndexed Spin;   // seven phases of one seventh of the checker period each
    TIndexed Shrink; // seven sizes, resting on the bottom row
};
TBallStrips MakeBallStrips();
// 32 x 32 at 16 colours; Transparent marks the pixels off the ball.
struct TIcon {
    TIndexed Picture;
    std::vector<bool> Transparent;
};
TIcon MakeIcon();
// The ball alone on a transparent square of `size` pixels, painted at that size (premultiplied
// colour, coverage in alpha); lit evenly like the window icon up to 32 pixels, like the sprites
// above.
TCanvas PaintBallIcon(int size);

TIndexed MakeBigFont();   // 42 cells of 60 x 81
TIndexed MakeBigLogo();   // 624 x 185
TIndexed MakeSmallLogo(); // 240 x 81
TIndexed MakeBackground();
TIndexed MakeVault();  // 640 x 480 greyscale
TIndexed MakeRocket(); // 180 x 81
TIndexed MakeOldMan(); // 120 x 81

} // namespace qv::art
