// The page's clock and its waits.
#include <emscripten.h>

#include "platform/web/WebPlatform.h"

namespace qv {
namespace {

// Both waits unwind the program's stack and resume it from a browser callback.
EM_JS(void, qv_web_sleep_until, (double wakeMs, int onFrame),
      { Asyncify.handleSleep(function(wakeUp) { Module.qvWait(wakeMs, !!onFrame, wakeUp); }); });

double LastYieldMs = 0;

} // namespace

uint64_t TWebClock::NowUs() {
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

void TWebClock::SleepMs(uint32_t ms) {
    qv_web_sleep_until(emscripten_get_now() + ms, 0);
    LastYieldMs = emscripten_get_now();
}

void TWebClock::SleepUs(uint64_t us) {
    qv_web_sleep_until(emscripten_get_now() + static_cast<double>(us) / 1000.0, 1);
    LastYieldMs = emscripten_get_now();
}

void YieldToBrowserWhenBusy() {
    const double now = emscripten_get_now();
    if (now - LastYieldMs < 50) return;
    qv_web_sleep_until(now, 0);
    LastYieldMs = emscripten_get_now();
}

} // namespace qv
