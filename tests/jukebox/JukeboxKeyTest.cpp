// The jukebox's key map on its own, over every byte a key can be.
#include <gtest/gtest.h>

#include "jukebox/Jukebox.h"

namespace qv::test {
namespace {

TEST(JukeboxKeyTest, OnlyTheDigitsLowerCaseSSpaceAndEscapeDoAnything) {
    for (int b = 0; b < 256; ++b) {
        const TJukeboxKey k = JukeboxKey(static_cast<char>(b));
        if (b >= '1' && b <= '9') {
            EXPECT_EQ(k.Action, TJukeboxAction::PlayTune) << b;
            EXPECT_EQ(k.Tune, b - '0') << b;
        } else if (b == '0') {
            EXPECT_EQ(k.Action, TJukeboxAction::PlayTune);
            EXPECT_EQ(k.Tune, 10);
        } else if (b == 's') {
            EXPECT_EQ(k.Action, TJukeboxAction::ToggleEffects);
        } else if (b == ' ' || b == 27) {
            EXPECT_EQ(k.Action, TJukeboxAction::Quit) << b;
        } else {
            EXPECT_EQ(k.Action, TJukeboxAction::None) << b; // 'S' and bytes above 127 too
        }
    }
}

} // namespace
} // namespace qv::test
