// The band-limiting correction of oscillator edges shared by the tune and effect synthesisers.
#pragma once

namespace qv {

// Band-limiting correction for a unit step at phase 0 of a phase accumulator advancing dt per
// sample: t is the phase (0..1), dt the phase step. Non-zero only within dt of the step.
inline double PolyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

} // namespace qv
