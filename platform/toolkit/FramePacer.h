// How many refreshes of the display each frame of a 60 frames per second show stays on screen for,
// when presents wait for the display's vertical blank.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr int32_t ShowFramesPerSecond = 60;

// A refresh rate as the display reports it, with the rounding of NTSC-style rates undone: 59 Hz
// (59.94) counts as 60, 119 as 120, 239 as 240. Rates that are not close to a multiple of 60 stay.
int32_t NominalRefreshRate(int32_t reportedHz);

// A Bresenham-style accumulator over refreshes: each show frame adds the refresh rate, and every 60
// in the sum is one refresh the frame is shown for. Over any second the display shows exactly 60
// frames, each for a whole number of refreshes: at 120 Hz every frame for 2, at 75 Hz for 1, 1, 1, 2,
// at 144 Hz for 2, 2, 3, 2, 3. Below 60 Hz some frames are shown for none (they are dropped).
class TFramePacer {
  public:
    explicit TFramePacer(int32_t refreshHz) : FRefreshHz(refreshHz > 0 ? refreshHz : ShowFramesPerSecond) {}

    // The number of refreshes the next frame is shown for.
    int32_t NextFrameRefreshes() {
        FCarry += FRefreshHz;
        const int32_t refreshes = FCarry / ShowFramesPerSecond;
        FCarry %= ShowFramesPerSecond;
        return refreshes;
    }
    int32_t RefreshHz() const { return FRefreshHz; }

  private:
    int32_t FRefreshHz;
    int32_t FCarry = 0;
};

} // namespace qv
