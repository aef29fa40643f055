// The runtime's rounding rule: to the nearest whole number, ties to the even one (a rolling ball's
// cell, the zoom step); and the same rule applied to an exact product, for the logo zoom's rectangle.
#pragma once

#include <cmath>
#include <cstdint>

namespace qv {

// Round to nearest, ties to even (2.5 gives 2, 3.5 gives 4, -0.5 gives 0). Values outside the
// 32-bit range saturate.
inline int32_t RoundHalfEven(double v) {
    const double r = std::nearbyint(v); // the default rounding mode: nearest, ties to even
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Rounds s times k (both not negative), ties to even, as if the product were formed without any
// rounding error. The double product p is split off its exact error e = s * k - p by one fused
// multiply-add; p's fraction is exact, and whenever it is not exactly one half it lies at least one
// unit of p's last place away from the half, farther than e can reach. Only on an exact half of p
// does the sign of e decide, and a true tie goes to the even neighbour.
inline int32_t RoundProductHalfEven(int32_t s, double k) {
    const double x = static_cast<double>(s);
    const double p = x * k;
    const double e = std::fma(x, k, -p);
    const double below = std::floor(p);
    const double t = (p - below) - 0.5;
    double r = below;
    if (t > 0 || (t == 0 && e > 0))
        r = below + 1;
    else if (t == 0 && e == 0 && std::fmod(below, 2.0) != 0)
        r = below + 1;
    return RoundHalfEven(r);
}

} // namespace qv
