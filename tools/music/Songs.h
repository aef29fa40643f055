// The ten tunes of the jukebox and the helpers their composers share.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools/music/Compose.h"
#include "tools/music/Kits.h"
#include "tools/music/Module.h"
#include "tools/music/Synth.h"

namespace qv::music {

// All ten, index 0 being tune 1 (the XM), each with its name, exact file size and mastering.
std::vector<TModule> BuildSongs();
// The file names of the ten modules in the same order: MOD01.xm, MOD02.mod, ...
std::string ModuleFileName(int index);

TModule BuildNeonHarbour();     // tune 1
TModule BuildPolarDrift();      // tune 2
TModule BuildIronwood();        // tune 3
TModule BuildSaturdayCircuit(); // tune 4
TModule BuildGlassCathedral();  // tune 5
TModule BuildRustFunk();        // tune 6
TModule BuildLastLighthouse();  // tune 7
TModule BuildTundraLullaby();   // tune 8
TModule BuildUnderChromeMoon(); // tune 9
TModule BuildDustlight();       // tune 10

// ProTracker's C-2 rate and the sample rate n semitones above it.
inline constexpr double ModC2Rate = 7093789.2 / (2.0 * 428.0);
inline double ModRate(int semitones) {
    return ModC2Rate * std::pow(2.0, semitones / 12.0);
}
// Concert A of the MOD tunes: a period-32 sample at C-2 sounds exactly MIDI 60.
inline const double ModA4 = 440.0 * (ModC2Rate / 32.0) / MidiHz(60.0);

// Appends a sample as the next instrument and returns its 1-based number.
inline uint8_t AddInstrument(TModule& module, TSample sample, const std::string& name, int rootMidi,
                             int volume) {
    sample.Name = name;
    sample.RootMidi = rootMidi;
    sample.Volume = static_cast<uint8_t>(volume);
    module.Samples.push_back(std::move(sample));
    return static_cast<uint8_t>(module.Samples.size());
}

// A one-bar line repeated for a whole pattern, tokens kept apart.
inline std::string Bars(const std::string& bar, int count = 4) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += (i == 0 ? "" : " ") + bar;
    return out;
}

// Appends a pattern to the song (reusing an identical one) `times` times in the order list.
inline void Play(TModule& module, const TPattern& pattern, int times = 1) {
    const int index = module.AddPattern(pattern);
    for (int i = 0; i < times; ++i)
        module.Order.push_back(index);
}

// Rows of one pass so far, from the order list.
inline int RowsPlayed(const TModule& module) {
    int rows = 0;
    for (int index : module.Order)
        rows += module.Patterns.at(static_cast<size_t>(index)).Rows;
    return rows;
}

// The rows a song's music may still fill after its order list so far and end by `seconds` (a row of
// speed s at tempo t lasts 2.5 s / t ticks): what its closing pattern holds. ClosePass then adds
// the silence that runs the pass past the play length. The song keeps one speed and tempo.
inline int RowsLeft(const TModule& module, int seconds) {
    const int total = static_cast<int>(std::floor(seconds * module.Tempo / (2.5 * module.Speed) + 1e-9));
    const int left = total - RowsPlayed(module);
    if (left < 1) throw std::runtime_error(module.Name + " is longer than its play length");
    return left;
}

// Notes of a pattern brought down by `factor` (0..1): each new note's volume, explicit or the
// sample's own, is scaled, so a quiet section stays quiet however its lines are written. A note
// whose effect slot is taken by a MOD keeps its volume (a MOD cell has room for one command).
inline void ScaleVolumes(const TModule& module, TPattern& p, double factor, int fromRow = 0,
                         int toRow = 1 << 30) {
    for (int row = std::max(fromRow, 0); row < std::min(toRow, p.Rows); ++row) {
        for (int ch = 0; ch < p.Channels; ++ch) {
            TCell& c = p.At(row, ch);
            if (c.Note >= 0 && c.Instrument != 0 && c.Volume < 0 && c.HasEffect() &&
                module.Format == TFormat::Mod)
                continue;
            if (c.Volume < 0 && !(c.Note >= 0 && c.Instrument != 0)) continue;
            const int base = c.Volume >= 0 ? c.Volume : module.Samples.at(c.Instrument - 1u).Volume;
            c.Volume = static_cast<int>(std::lround(base * factor));
        }
    }
}

// `slides` single-step volume slides (A01) on one channel, spread evenly over `span` rows from
// fromRow: the fades below are made of them.
inline void SpreadFadeSlides(TPattern& p, int channel, int fromRow, int span, int slides) {
    for (int k = 0; k < slides; ++k)
        PutEffect(p, fromRow + k * span / slides, channel, FxVolumeSlide, 0x01);
}

// A gentle fade on one channel from fromRow to the pattern's end: about `steps` volume units down
// in single-step slides (A01) spread over the span, so a closing chord stays audible to its last
// row and the jukebox's move (or the loop) comes out of sound, not out of silence.
inline void EaseOut(const TModule& module, TPattern& p, int channel, int fromRow, int steps) {
    const int perRow = std::max(1, module.Speed - 1);
    SpreadFadeSlides(p, channel, fromRow, std::max(1, p.Rows - fromRow), std::max(1, steps / perRow));
}

// The pattern with two channels' columns exchanged: in a MOD the player pans channels left, right,
// right, left, so swapping a left and a right channel mirrors those two parts in the stereo image.
inline TPattern SwapChannels(TPattern p, int a, int b) {
    for (int row = 0; row < p.Rows; ++row)
        std::swap(p.At(row, a), p.At(row, b));
    return p;
}

// The song's stage: each channel's place from 0 (left) to 255 (right), in place of the MOD
// player's fixed hard left, right, right, left, so that the two sides carry about the same
// loudness whatever plays. An 8xx on each channel of the first pattern in the order, on the
// channel's first note when its effect slot is free, else on the last free row before it (row 0,
// which sets speed and tempo, is left alone where it can be); the pattern is shared, so the pan is
// set again wherever it comes back, the loop included. Call once the order list is complete.
inline void SetStage(TModule& module, const std::vector<int>& pans) {
    if (module.Order.empty() || static_cast<int>(pans.size()) != module.Channels)
        throw std::runtime_error(module.Name + ": one pan per channel, after the order list");
    TPattern& p = module.Patterns.at(static_cast<size_t>(module.Order.front()));
    const auto free = [](const TCell& c) { return !c.HasEffect() && c.Volume < 0 && c.Note != NoteOff; };
    for (int ch = 0; ch < p.Channels; ++ch) {
        int first = 0;
        while (first < p.Rows && p.At(first, ch).Note < 0)
            ++first;
        if (first < p.Rows) {
            // A note at its sample's own volume needs no volume command.
            TCell& c = p.At(first, ch);
            if (c.Instrument != 0 && c.Volume == module.Samples.at(c.Instrument - 1u).Volume) c.Volume = -1;
        }
        int row = std::min(first, p.Rows - 1);
        while (row >= 0 && !free(p.At(row, ch)))
            --row;
        if (row < 0)
            throw std::runtime_error(module.Name + ": no room for the pan of channel " + std::to_string(ch) +
                                     " before its first note, on row " + std::to_string(first));
        p.At(row, ch).Effect = FxSetPan;
        p.At(row, ch).Param = static_cast<uint8_t>(std::clamp(pans[static_cast<size_t>(ch)], 0, 255));
    }
}

} // namespace qv::music
