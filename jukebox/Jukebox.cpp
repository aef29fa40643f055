// The jukebox's names, tune order, key map and status texts.
#include "jukebox/Jukebox.h"

#include "jukebox/TuneTable.h"

namespace qv {

std::string TuneResourceName(int32_t n) {
    // Tune 1 sits at index 0. For n = 0 the cast wraps to a huge index, so at() throws
    // std::out_of_range, as it does for 11.
    const std::string_view file = TuneFiles.at(static_cast<size_t>(n - 1));
    return std::string(file.substr(0, file.find('.')));
}

std::string TuneFileName(int32_t n) {
    return std::string(TuneFiles.at(static_cast<size_t>(n - 1)));
}

int32_t NextTune(int32_t n) {
    return n + 1 > TuneCount ? 1 : n + 1;
}

TJukeboxKey JukeboxKey(char key) {
    const auto k = static_cast<unsigned char>(key);
    if (k >= '1' && k <= '9') return {TJukeboxAction::PlayTune, k - '0'};
    // Subtracting '0' would give 0 here, below the first tune, so 10 is written out.
    if (k == '0') return {TJukeboxAction::PlayTune, 10};
    if (k == 's') return {TJukeboxAction::ToggleEffects};
    if (k == ' ' || k == 27) return {TJukeboxAction::Quit};
    return {};
}

std::array<std::string, 3> StatusLines(bool effectsOn, std::string_view title) {
    // Starting from a std::string makes each + join text, and title is copied, so the lines
    // outlive its view.
    return {"Exit with Escape or Spacebar.", "Change Music with Keys from 0 to 9. Toggle SFX on/off with S.",
            std::string("SFX: ") + (effectsOn ? "on" : "off") + ", MUSIC: " + std::string(title)};
}

} // namespace qv
