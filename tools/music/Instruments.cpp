// Lush pads and the fades, swells and bar joins of the arrangements.
#include "tools/music/Instruments.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/music/Songs.h"

namespace qv::music {

std::string Line(const std::vector<std::string_view>& bars) {
    std::string out;
    for (std::string_view bar : bars) {
        if (!out.empty()) out += " | ";
        out += bar;
    }
    return out;
}

TSample LushPad(double rate, double hz, const std::vector<int>& intervals, float cutoff, float spread,
                uint32_t seed) {
    const TToneRecipe recipe{.Rate = rate,
                             .Frequency = hz,
                             .Seconds = 0.8,
                             .Saw = 0.7f,
                             .Triangle = 0.6f,
                             .Voices = 5,
                             .DetuneCents = spread,
                             .Filter = TFilter::LowPass,
                             .CutoffStart = cutoff * 0.45f,
                             .CutoffEnd = cutoff,
                             .CutoffTime = 0.5f,
                             .Resonance = 0.15f,
                             .Attack = 0.25f,
                             .Decay = 0.6f,
                             .Sustain = 0.85f,
                             .Loop = TLoop::Crossfade,
                             .LoopSeconds = 1.6,
                             .Seed = seed};
    return SynthChord(recipe, intervals);
}

void FadeChannel(TPattern& p, int channel, int fromRow, int toRow, uint8_t param, int every) {
    for (int row = std::max(fromRow, 0); row < std::min(toRow, p.Rows); row += std::max(every, 1))
        PutEffect(p, row, channel, FxVolumeSlide, param);
}

void FadeOut(const TModule& module, TPattern& p, int channel, int fromRow, int toRow, int volume) {
    const int perSlide = std::max(1, module.Speed - 1);
    const int slides = (volume + perSlide - 1) / perSlide;
    const int span = std::max(1, toRow - fromRow);
    for (int k = 0; k < slides; ++k)
        PutEffect(p, fromRow + k * span / slides, channel, FxVolumeSlide, 0x01);
}

void SwellChannel(TPattern& p, int channel, int row, int start, int rows, uint8_t param) {
    p.At(row, channel).Volume = start;
    for (int r = row + 1; r < std::min(row + rows, p.Rows); ++r)
        PutEffect(p, r, channel, FxVolumeSlide, param);
}

// Players round each tick to whole output frames (up to 0.2% short at low rates): half a second
// over the play length keeps every render of the pass at least that long.
constexpr double CloseMargin = 0.5;

int RowsToClose(const TModule& module, int seconds) {
    const int total =
        static_cast<int>(std::ceil((seconds + CloseMargin) * module.Tempo / (2.5 * module.Speed)));
    const int left = total - RowsPlayed(module);
    if (left < 1) throw std::runtime_error(module.Name + " is longer than its play length");
    return left;
}

int SilentRows(const TModule& module) {
    return static_cast<int>(std::ceil((CloseMargin + 1.0) * module.Tempo / (2.5 * module.Speed)));
}

void CutToSilence(TPattern& p, int row) {
    for (int ch = 0; ch < p.Channels; ++ch) {
        TCell& c = p.At(row, ch);
        c = TCell{};
        c.Note = NoteOff;
        for (int r = row + 1; r < p.Rows; ++r)
            p.At(r, ch) = TCell{};
    }
}

} // namespace qv::music
