// In-memory tracker module: samples, patterns and order list, shared by the MOD and XM writers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::music {

// Cell note values besides MIDI note numbers.
inline constexpr int NoteNone = -1;
inline constexpr int NoteOff = -2; // XM key-off; the MOD writer turns it into a volume of 0

// Effect numbers as the trackers write them (0x0..0xF, E-commands as 0xE with the sub-command in
// the high nibble of the parameter).
enum TFxCommand : uint8_t {
    FxArpeggio = 0x0,
    FxPortaUp = 0x1,
    FxPortaDown = 0x2,
    FxTonePorta = 0x3,
    FxVibrato = 0x4,
    FxTonePortaVolSlide = 0x5,
    FxVibratoVolSlide = 0x6,
    FxSetPan = 0x8,
    FxSampleOffset = 0x9,
    FxVolumeSlide = 0xA,
    FxJump = 0xB,
    FxSetVolume = 0xC,
    FxBreak = 0xD,
    FxExtended = 0xE,
    FxSpeed = 0xF,
};

struct TEnvelopePoint {
    uint16_t Tick; // ticks from the note start
    uint8_t Value; // 0..64
};

// An XM envelope; ignored by the MOD writer.
struct TEnvelope {
    std::vector<TEnvelopePoint> Points; // at most 12, ticks ascending
    int Sustain = -1;                   // point index held until key-off, -1 for none
    int LoopStart = -1;                 // point indices, -1 for no loop
    int LoopEnd = -1;
    bool Enabled() const { return !Points.empty(); }
};

// One instrument with its single sample.
struct TSample {
    std::string Name;        // at most 22 bytes; credits welcome
    std::vector<float> Data; // -1..1, mono
    double Rate = 8363.0;    // Hz: playing the root note plays Data at this rate
    int RootMidi = 60;       // MIDI note that sounds when Data plays at Rate
    uint32_t LoopStart = 0;  // frames; both 0 for a one-shot sample
    uint32_t LoopLength = 0; // frames
    uint8_t Volume = 64;     // default volume 0..64
    bool SixteenBit = false; // XM only: stored as 16-bit
    // XM instrument settings
    TEnvelope VolumeEnvelope;
    TEnvelope PanEnvelope;
    uint16_t Fadeout = 0;  // volume fade per tick after key-off, 0..4095
    uint8_t Panning = 128; // 0..255
    uint8_t VibratoType = 0, VibratoSweep = 0, VibratoDepth = 0, VibratoRate = 0;
    bool Padding = false; // may be lengthened with silence to reach the file size
};

struct TCell {
    int Note = NoteNone;    // MIDI note, NoteNone or NoteOff
    uint8_t Instrument = 0; // 1-based; 0 keeps the channel's instrument
    int Volume = -1;        // 0..64, -1 for none (MOD: becomes Cxx when the effect slot is free)
    uint8_t Effect = 0;
    uint8_t Param = 0;
    bool HasEffect() const { return Effect != 0 || Param != 0; }
    bool operator==(const TCell&) const = default;
};

struct TPattern {
    int Rows = 64;
    int Channels = 4;
    std::vector<TCell> Cells;

    TPattern(int rows, int channels)
        : Rows(rows), Channels(channels), Cells(static_cast<size_t>(rows) * channels) {}
    TCell& At(int row, int channel) {
        if (row < 0 || row >= Rows || channel < 0 || channel >= Channels)
            throw std::out_of_range("pattern cell out of range");
        return Cells[static_cast<size_t>(row) * Channels + channel];
    }
    const TCell& At(int row, int channel) const { return const_cast<TPattern*>(this)->At(row, channel); }
    bool operator==(const TPattern&) const = default;
};

enum class TFormat { Mod, Xm };

struct TModule {
    TFormat Format = TFormat::Mod;
    std::string Name; // at most 20 bytes
    int Channels = 4;
    int Speed = 6;                // ticks per row
    int Tempo = 125;              // BPM
    std::vector<TSample> Samples; // index i is instrument i + 1
    std::vector<TPattern> Patterns;
    std::vector<int> Order;
    double MasterVolume = 1.0; // scales every default and explicit volume when written
    uint32_t TargetBytes = 0;  // exact file size; 0 writes the natural size

    // Adds the pattern, or finds an identical one, and returns its index.
    int AddPattern(const TPattern& pattern) {
        for (size_t i = 0; i < Patterns.size(); ++i)
            if (Patterns[i] == pattern) return static_cast<int>(i);
        Patterns.push_back(pattern);
        return static_cast<int>(Patterns.size()) - 1;
    }
};

} // namespace qv::music
