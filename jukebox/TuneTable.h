// The ten tunes of the jukebox: display title and play length. Shared with the module generator,
// which stores each tune's bracketed name as the module's song name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

struct TTuneInfo {
    std::string_view Title; // "[Name] by Composer", at most 61 characters
    int32_t Seconds;        // play length before the jukebox moves on
};

// Index 0 here is tune 1 (key 1); index 9 is tune 10 (key 0).
inline constexpr std::array<TTuneInfo, 10> TuneTable{{
    {"[Neon Harbour] by Zy", 115},
    {"[Polar Drift] by Moxie and Dr. Kaltex", 139},
    {"[Ironwood] by Teki", 296},
    {"[Saturday Circuit] by Fenwicke", 132},
    {"[Glass Cathedral] by Orrin (samples by Lumina)", 259},
    {"[Rust Funk] by Wobbler", 128},
    {"[Last Lighthouse] by Skarn of Nullpoint (vocal chops by Pipa)", 129},
    {"[Tundra Lullaby] by Halvard Moe-Aas", 207},
    {"[Under Chrome Moon] by Vixennes", 156},
    {"[Dustlight] by Joo", 188},
}};

// The name between the brackets: what the module itself stores as its song name (at most 20 bytes).
constexpr std::string_view TuneName(const TTuneInfo& tune) {
    return tune.Title.substr(1, tune.Title.find(']') - 1);
}

} // namespace qv
