// The ten tunes of the jukebox: display title, play length and file. Shared with the module
// generator, which stores each tune's bracketed name as the module's song name and writes the
// files, and with the build, which embeds them.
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

// The file each tune is written to and played from, in the same order; it is embedded as the
// resource named by the file's stem ("MOD01"). assets/CMakeLists.txt reads its list from here.
inline constexpr std::array<std::string_view, 10> TuneFiles{
    "MOD01.xm",  "MOD02.mod", "MOD03.mod", "MOD04.mod", "MOD05.mod",
    "MOD06.mod", "MOD07.mod", "MOD08.mod", "MOD09.mod", "MOD10.mod",
};

// The name between the brackets: what the module itself stores as its song name (at most 20 bytes).
constexpr std::string_view TuneName(const TTuneInfo& tune) {
    return tune.Title.substr(1, tune.Title.find(']') - 1);
}

} // namespace qv
