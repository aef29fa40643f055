// The pure parts of the show: rounding ties to even, the zoom rectangle formed from the exact
// product, and the texts the two strips are built from.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/toolkit/Rounding.h"
#include "show/Scenes.h"
#include "show/Strips.h"

namespace qv {
namespace {

TEST(RoundingTest, TiesGoToTheEvenNeighbour) {
    const struct {
        double In;
        int32_t Out;
    } cases[] = {{0.5, 0},     {1.5, 2},     {2.5, 2},          {5.5, 6},
                 {-0.5, 0},    {-1.5, -2},   {2.4999999, 2},    {2.5000001, 3},
                 {270.0, 270}, {271.0, 271}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.In), c.Out) << c.In;
}

TEST(RoundingTest, ProductIsRoundedAsIfFormedExactly) {
    // The stored 185 / 270 lies slightly above the true ratio, so the five exact halves of
    // s * 185 / 270 all round up, where rounding the double product would send some to even.
    const double scaleY = 185 / 270.0;
    const struct { int32_t Step, Height; } halves[] = {{27, 19}, {81, 56}, {135, 93}, {189, 130}, {243, 167}};
    for (const auto& c : halves)
        EXPECT_EQ(RoundProductHalfEven(c.Step, scaleY), c.Height) << c.Step;

    // Against a product formed with a 64-bit mantissa, which holds these products exactly.
    if constexpr (std::numeric_limits<long double>::digits >= 64) {
        for (double scale : {185 / 270.0, 624 / 270.0, 1 / 3.0, 0.1, 2.5, 0.5, 640 / 270.0, 1e-3})
            for (int32_t s = 0; s <= 270; ++s) {
                const long double exact = static_cast<long double>(s) * static_cast<long double>(scale);
                EXPECT_EQ(RoundProductHalfEven(s, scale), static_cast<int32_t>(std::nearbyintl(exact)))
                    << s << " x " << scale;
            }
    }
    // True ties go to even.
    EXPECT_EQ(RoundProductHalfEven(5, 0.5), 2);
    EXPECT_EQ(RoundProductHalfEven(7, 0.5), 4);
}

TEST(LogoZoomRectTest, GrowsFromADotNearTheTopToTheRestingLogo) {
    const double scaleX = 624 / 270.0, scaleY = 185 / 270.0;
    const struct {
        int32_t Step;
        TRect Rect;
    } cases[] = {
        {1, {319, 1, 321, 2}},       {27, {289, 27, 351, 46}},  {81, {226, 81, 413, 137}},
        {135, {164, 135, 476, 228}}, {270, {8, 270, 632, 455}},
    };
    for (const auto& c : cases) {
        const TRect r = LogoZoomRect(c.Step, scaleX, scaleY);
        EXPECT_EQ(r.Left, c.Rect.Left) << c.Step;
        EXPECT_EQ(r.Top, c.Rect.Top) << c.Step;
        EXPECT_EQ(r.Right, c.Rect.Right) << c.Step;
        EXPECT_EQ(r.Bottom, c.Rect.Bottom) << c.Step;
    }
    // The left edge only moves left and the top only down; the width stays centred.
    int32_t lastLeft = 640;
    for (int32_t s = 1; s <= 270; ++s) {
        const TRect r = LogoZoomRect(s, scaleX, scaleY);
        EXPECT_LE(r.Left, lastLeft);
        EXPECT_EQ(r.Left, (640 - r.Width()) / 2);
        lastLeft = r.Left;
    }
    // A rectangle wider than the screen still halves downwards.
    EXPECT_EQ(LogoZoomRect(3, 215, 1).Left, -3);
}

TEST(StripTextTest, StartWithCodeZeroAndJoinTheLinesWithTheirSeparators) {
    using V = std::vector<std::string>;
    EXPECT_EQ(GreetingsStripText(V{"Hi all!", "", ".......... ", "end"}),
              std::string("\0 Hi all! ..........  end", 25));
    EXPECT_EQ(GreetingsStripText(V{}), std::string(1, '\0'));
    EXPECT_EQ(URLStripText(V{"links:", "a.example", "", "more:", "b.example"}),
              std::string("\0 \xB7 links: \xB7 a.example \xB7  \xB7 more: \xB7 b.example", 45));
    EXPECT_EQ(URLStripText(V{}), std::string(1, '\0'));
}

} // namespace
} // namespace qv
