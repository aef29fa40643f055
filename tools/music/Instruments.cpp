// Lush pads and the fades, swells and bar joins of the arrangements.
#include "tools/music/Instruments.h"

#include <algorithm>
#include <cmath>

#include "tools/music/Songs.h"

namespace qv::music {

// Bars are parted by " | ", the mark the notation ignores, so it only helps the eye. The separator
// depends on text already gathered: empty bars at the front leave no mark, and an empty list gives
// an empty line.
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
                             .DriftCents = 5,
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
    // The span is clipped to the pattern and toRow itself is left out. An `every` of 0 or less
    // counts as 1, because a step of 0 would never end the loop.
    for (int row = std::max(fromRow, 0); row < std::min(toRow, p.Rows); row += std::max(every, 1))
        PutEffect(p, row, channel, FxVolumeSlide, param);
}

void FadeChannelOut(const TModule& module, TPattern& p, int channel, int fromRow, int toRow, int volume) {
    // A volume slide acts on each tick of a row but the first, so A01 takes Speed - 1 from the
    // volume per row: 5 at speed 6. Volume 64 then needs (64 + 4) / 5 = 13 slides, rounded up so
    // that the fade gets to 0.
    const int perSlide = std::max(1, module.Speed - 1);
    SpreadFadeSlides(p, channel, fromRow, std::max(1, toRow - fromRow), (volume + perSlide - 1) / perSlide);
}

void SwellChannel(const TModule& module, TPattern& p, int channel, int row, int start, int target, int rows) {
    TCell& c = p.At(row, channel);
    c.Volume = start;
    // Without a start volume the level comes from the sample of the instrument in the cell, so the
    // note must be written before this call. With instrument 0 the index wraps round and at()
    // throws.
    const int from = start >= 0 ? start : module.Samples.at(c.Instrument - 1u).Volume;
    const int perSlide = std::max(1, module.Speed - 1);
    // Rounded down so the swell never passes its target: from 0 to 64 at speed 6 it makes 12
    // slides of 5 and ends at 60. A target at or below the start gives no slides.
    const int slides = std::max(0, target - from) / perSlide;
    for (int k = 0; k < slides; ++k)
        PutEffect(p, row + 1 + k * rows / std::max(slides, 1), channel, FxVolumeSlide, 0x10);
}

int QuietRows(const TModule& module) {
    // Rounded up to whole rows: with rows of 0.12 s, 0.4 s becomes 4 rows.
    return static_cast<int>(std::ceil(0.4 / RowSeconds(module)));
}

void CutToSilence(TPattern& p, int row) {
    for (int ch = 0; ch < p.Channels; ++ch) {
        TCell& c = p.At(row, ch);
        // The whole cell is wiped first, so no note or effect is left beside the volume of 0, and
        // the rows below are emptied so that nothing raises the level again.
        c = TCell{};
        c.Volume = 0;
        for (int r = row + 1; r < p.Rows; ++r)
            p.At(r, ch) = TCell{};
    }
}

void EffectSpan(TPattern& p, int channel, int fromRow, int toRow, uint8_t effect, uint8_t param) {
    for (int row = std::max(fromRow, 0); row < std::min(toRow, p.Rows); ++row)
        PutEffect(p, row, channel, effect, param);
}

void ShimmerHeld(TPattern& p, int channel, int fromRow, int toRow, uint8_t param, int highest) {
    const int reach = std::max(param >> 4, param & 0x0F);
    int held = NoteNone;
    // The scan begins at the pattern's top, not at fromRow, so that a note struck before the span
    // is known as the held one.
    for (int row = 0; row < std::min(toRow, p.Rows); ++row) {
        const TCell& c = p.At(row, channel);
        if (c.Note != NoteNone) held = c.Note;
        // `held` is negative both before the first note and after a key-off. With param 0x47 the
        // reach is 7, so under a `highest` of 83 a held 76 shimmers and a held 77 does not.
        if (row < fromRow || c.Note != NoteNone || held < 0 || held + reach > highest) continue;
        PutEffect(p, row, channel, FxArpeggio, param);
    }
}

void EchoChannel(const TModule& module, TPattern& p, int from, int to, int delayRows, double gain,
                 int fromRow, int toRow) {
    for (int row = std::max(fromRow, 0); row < std::min(toRow, p.Rows); ++row) {
        const TCell& source = p.At(row, from);
        const int target = row + delayRows;
        if (target >= p.Rows || source.Note == NoteNone) continue;
        TCell& c = p.At(target, to);
        if (!(c == TCell{})) continue;
        if (source.Note == NoteOff) {
            c.Note = NoteOff;
            continue;
        }
        c.Note = source.Note;
        c.Instrument = source.Instrument;
        if (source.Effect == FxTonePorta) {
            c.Effect = FxTonePorta;
            c.Param = source.Param;
            c.Instrument = 0;
            continue;
        }
        // The echo's level starts from the cell's own volume, else the sample's default, else full
        // volume when the cell names no instrument. At gain 0.4 a note at 64 echoes at 26.
        const int volume = source.Volume >= 0       ? source.Volume
                           : source.Instrument != 0 ? module.Samples.at(source.Instrument - 1u).Volume
                                                    : 64;
        c.Volume = static_cast<int>(std::lround(volume * gain));
    }
}

} // namespace qv::music
