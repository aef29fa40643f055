// The shared drum kit and bar-by-bar drum lines.
#include "tools/music/Kits.h"

namespace qv::music {

// Builds a letter-to-hit table from the drum settings and spells bars of drum steps with it.
// MakeKit leaves out unset letters, and WriteDrumBars hands WriteDrums one 16-row bar at a time
// through that table.
TKit MakeKit(const TDrumKit& drums, TKit extra) {
    const auto add = [&](char letter, uint8_t instrument, int volume) {
        if (instrument != 0 && volume != 0) extra.emplace(letter, TDrumHit{instrument, 60, volume});
    };
    add('K', drums.Kick, drums.KickVolume);
    add('k', drums.Kick, drums.GhostKickVolume);
    add('S', drums.Snare, drums.SnareVolume);
    add('s', drums.Snare, drums.GhostSnareVolume);
    add('h', drums.Hat, drums.HatVolume);
    add('H', drums.Hat, drums.AccentHatVolume);
    add('o', drums.OpenHat, drums.OpenHatVolume);
    if (drums.Snare != 0 && drums.RollRetrigger != 0)
        extra.emplace('R', TDrumHit{drums.Snare, 60, drums.RollVolume, FxExtended, drums.RollRetrigger});
    return extra;
}

void WriteDrumBars(TPattern& p, int channel, const TKit& kit, const TDrumBars& line, int bars) {
    for (int bar = 0; bar < bars; ++bar) {
        std::string_view steps = line.First;
        // The final bar is tested first, so of four bars the last, index 3, takes Last rather than
        // Second. A single bar also counts as the final one.
        if (bar == bars - 1 && !line.Last.empty())
            steps = line.Last;
        else if (bar % 2 == 1 && !line.Second.empty())
            steps = line.Second;
        WriteDrums(p, channel, bar * 16, steps, kit);
    }
}

} // namespace qv::music
