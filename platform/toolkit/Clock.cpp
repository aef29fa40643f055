// The machine's clock.
#include "platform/toolkit/Clock.h"

#include <chrono>
#include <thread>

namespace qv {

// Counts microseconds from the first call, which fixes the shared start; steady_clock keeps the
// count from running backwards when the system time is changed.
uint64_t TRealClock::NowUs() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now() - start).count());
}

void TRealClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void TRealClock::SleepUs(uint64_t us) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

} // namespace qv
