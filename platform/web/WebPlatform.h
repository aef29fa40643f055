// The browser as the program's window system and clock: the page's canvas shows the frames and
// delivers the keys, the page's timing paces the loop. The waits give control back to the browser
// (the build runs with asyncify), so the page stays responsive and Web Audio keeps playing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/toolkit/Clock.h"
#include "platform/toolkit/Video.h"

namespace qv {

// The page's time (performance.now()). SleepMs waits on a browser timer; SleepUs, the frame
// pacing, waits for the animation frame nearest the wanted time, so the show presents one frame
// per display frame at 60 Hz and keeps its 60 frames per second at any other refresh.
class TWebClock final : public IClock {
  public:
    uint64_t NowMs() override { return NowUs() / 1000; }
    uint64_t NowUs() override;
    void SleepMs(uint32_t ms) override;
    void SleepUs(uint64_t us) override;
    bool IsVirtual() const override { return false; }
};

// Hands control to the browser when the program has run for a while without waiting (a loop that
// only polls would otherwise freeze the page).
void YieldToBrowserWhenBusy();

// The canvas of the page, 640 by 480, as the program's one window.
std::unique_ptr<IVideo> CreateWebVideo();

// Called by the canvas after each frame it shows (the entry counts them for the test mode).
void WebFramePresented();

} // namespace qv
