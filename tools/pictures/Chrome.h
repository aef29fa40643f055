// Chrome lettering: light blue sky above the horizon, gold ground below, bright rims on the bevels.
#pragma once

#include <functional>

#include "tools/pictures/Raster.h"

namespace qv::art {

struct TChromeStyle {
    float Bevel = 4.5f;        // bevel width, in the shape's units
    float Horizon = 0.5f;      // where the sky meets the ground, 0 = top of the lettering, 1 = bottom
    float Top = 0, Bottom = 1; // the lettering's extent in the shape's y units
    float Unit = 1;            // pixels per shape unit, so the shading looks the same at any size
    bool Ice = false;          // an all-blue environment instead of sky and gold ground
};

// A shape as a signed distance in its own units, negative inside.
using TDistance = std::function<float(float x, float y)>;

// Shades one sample at shape point (x, y); transparent outside the shape.
TSample ShadeChrome(const TDistance& shape, float x, float y, const TChromeStyle& style);

} // namespace qv::art
