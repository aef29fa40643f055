// The program's random generator and its seeding.
#include "platform/toolkit/Runtime.h"

#include <chrono>

#include "platform/toolkit/Forms.h"

namespace qv {

// Randomize reseeds one shared generator, made on first use; a configured seed, even 0, wins over
// the clock.
TRandom& RandomGenerator() {
    static TRandom generator;
    return generator;
}

void Randomize() {
    if (auto seed = Application().ConfiguredSeed()) {
        RandomGenerator().Seed(*seed);
        return;
    }
    const auto t = std::chrono::system_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits of the millisecond count.
    RandomGenerator().Seed(
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(t).count()));
}

} // namespace qv
