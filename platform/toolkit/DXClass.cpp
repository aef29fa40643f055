// Frame timer.
#include "platform/toolkit/DXClass.h"

#include "platform/toolkit/Forms.h"

namespace qv {

// Registers the timer with the application for its lifetime and turns idle passes into OnTimer
// calls that carry the elapsed milliseconds.
TDXTimer::TDXTimer(TComponent* owner) : TComponent(owner) {
    Application().SetFrameTimer(this);
}

TDXTimer::~TDXTimer() {
    Application().SetFrameTimer(nullptr);
}

void TDXTimer::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    // Restarts the measurement, so the time spent disabled is not counted in the next lag.
    if (value) FLastMs = Application().Clock().NowMs();
}

bool TDXTimer::Idle(bool applicationActive) {
    if (!FEnabled || !OnTimer) return false;
    if (ActiveOnly && !applicationActive) return false;
    const uint64_t now = Application().Clock().NowMs();
    // Not due yet: FLastMs stays put, so with Interval 1000 a pass at 999 ms stops here and one at
    // 1000 fires.
    if (Interval > 0 && now - FLastMs < Interval) return true;
    const uint64_t lag = now - FLastMs;
    // Stamped before the handler runs, so the handler's own time counts towards the next interval.
    FLastMs = now;
    OnTimer(this, lag < 1 ? 1 : static_cast<int32_t>(lag > 0x7FFFFFFF ? 0x7FFFFFFF : lag));
    return true;
}

} // namespace qv
