// The jukebox's rules, apart from the window that plays them: the tunes' file and resource names,
// the order tunes advance in, the key map and the status lines' texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Tunes are numbered 1 to 10 (key 0 picks tune 10).
inline constexpr int32_t TuneCount = 10;

// "MOD01" to "MOD10": the resource a tune's bytes are embedded as.
std::string TuneResourceName(int32_t n);
// "MOD01.xm", "MOD02.mod" to "MOD10.mod": the file a tune is written to and played from.
std::string TuneFileName(int32_t n);

// The tune that follows tune n when its time is up: n + 1, and 1 after 10.
int32_t NextTune(int32_t n);

// What a key does: 1 to 9 play tunes 1 to 9, 0 plays tune 10, lower-case s toggles the effects,
// Space and Escape end the program; every other key does nothing.
enum class TJukeboxAction { None, PlayTune, ToggleEffects, Quit };
struct TJukeboxKey {
    TJukeboxAction Action = TJukeboxAction::None;
    int32_t Tune = 0; // for PlayTune
};
TJukeboxKey JukeboxKey(char key);

// The three status lines at the top left, from the top: the exit keys, the other keys, and the
// effects switch with the title of the current tune.
std::array<std::string, 3> StatusLines(bool effectsOn, std::string_view title);
inline constexpr int32_t StatusLineHeight = 11; // pixels from one line's top to the next's

} // namespace qv
