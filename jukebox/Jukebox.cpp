// The jukebox's names, tune order, key map and status texts.
#include "jukebox/Jukebox.h"

#include <cstdio>

namespace qv {

// Turns tune numbers, typed keys and the effects switch into names, actions and status texts. It
// keeps no state: the caller holds the current tune and the switch and passes them in.
std::string TuneResourceName(int32_t n) {
    char name[16];
    std::snprintf(name, sizeof name, "MOD%02u", static_cast<unsigned>(n));
    return name;
}

std::string TuneFileName(int32_t n) {
    char name[24];
    // The number is padded to two digits, so 7 gives MOD07.mod.
    std::snprintf(name, sizeof name, "MOD%02u.%s", static_cast<unsigned>(n), n == 1 ? "xm" : "mod");
    return name;
}

int32_t NextTune(int32_t n) {
    return n + 1 > TuneCount ? 1 : n + 1;
}

TJukeboxKey JukeboxKey(char key) {
    const auto k = static_cast<unsigned char>(key);
    // The tune is the digit's distance from '0': '7' gives 55 - 48 = 7.
    if (k >= '1' && k <= '9') return {TJukeboxAction::PlayTune, k - '0'};
    if (k == '0') return {TJukeboxAction::PlayTune, 10};
    if (k == 's') return {TJukeboxAction::ToggleEffects};
    if (k == ' ' || k == 27) return {TJukeboxAction::Quit};
    return {};
}

std::array<std::string, 3> StatusLines(bool effectsOn, std::string_view title) {
    return {"Exit with Escape or Spacebar.", "Change Music with Keys from 0 to 9. Toggle SFX on/off with S.",
            std::string("SFX: ") + (effectsOn ? "on" : "off") + ", MUSIC: " + std::string(title)};
}

} // namespace qv
