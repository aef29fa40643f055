// The drum kit and the drum-line writer the tunes share.
#pragma once

#include <string_view>

#include "tools/music/Compose.h"

namespace qv::music {

// The drum letters every tune spells its beats with: "K" kick, "k" ghost kick, "S" snare, "s" ghost
// snare, "R" snare roll, "h" hat, "H" accented hat, "o" open hat; all at MIDI note 60. A letter is in
// the kit when its instrument is given and its volume is not 0.
struct TDrumKit {
    uint8_t Kick = 0;             // instrument number, 1-based; 0 for none
    int KickVolume = 0;           // "K", 0..64
    int GhostKickVolume = 0;      // "k", 0..64
    uint8_t Snare = 0;            // instrument number, also the roll's
    int SnareVolume = 0;          // "S", 0..64
    int GhostSnareVolume = 0;     // "s", 0..64
    uint8_t RollRetrigger = 0x93; // "R": the snare with E9x, retriggered every x ticks; 0 for no roll
    int RollVolume = -1;          // "R", 0..64, -1 for the sample's own volume
    uint8_t Hat = 0;              // instrument number
    int HatVolume = 0;            // "h", 0..64
    int AccentHatVolume = 0;      // "H", 0..64
    uint8_t OpenHat = 0;          // instrument number
    int OpenHatVolume = 0;        // "o", 0..64
};

// The kit's letters, plus the tune's own (toms, crashes, risers...) from extra.
TKit MakeKit(const TDrumKit& drums, TKit extra = {});

// Which one-bar line (16 steps) of drums each bar plays: First on the odd bars (1, 3...), Second on
// the even ones, Last on the final bar; an empty Second or Last plays First there.
struct TDrumBars {
    std::string_view First;
    std::string_view Second = {};
    std::string_view Last = {};
};

// `bars` bars of drums on the channel from row 0, one row per step.
void WriteDrumBars(TPattern& p, int channel, const TKit& kit, const TDrumBars& line, int bars = 4);

} // namespace qv::music
