// The frame timer: driven by the application's idle processing rather than by window messages.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/toolkit/Controls.h"

namespace qv {

using TDXTimerEvent = std::function<void(TObject* sender, int32_t lagCount)>;

// With Interval 0 it calls OnTimer on every idle pass; with ActiveOnly it makes no calls while the
// application lacks the focus. LagCount is the whole milliseconds since the previous call, at least 1.
class TDXTimer : public TComponent {
  public:
    explicit TDXTimer(TComponent* owner);
    ~TDXTimer() override;

    bool ActiveOnly = true;
    uint32_t Interval = 1000; // ms; 0 = every idle pass
    TDXTimerEvent OnTimer;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    // Called by the application's idle pass; returns true when the loop should keep spinning.
    bool Idle(bool applicationActive);

  private:
    bool FEnabled = true;
    uint64_t FLastMs = 0;
};

} // namespace qv
