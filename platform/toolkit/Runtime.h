// The language runtime's random numbers: one generator for the whole program.
#pragma once

#include <cstdint>

#include "platform/toolkit/Clock.h"

namespace qv {

TRandom& RandomGenerator();
// Seeds the generator from the configured seed, or from the clock when none is configured.
void Randomize();
// r(n): a whole number drawn uniformly from 0 to n - 1.
inline int32_t Random(int32_t n) {
    return RandomGenerator().Next(n);
}

} // namespace qv
