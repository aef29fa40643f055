// MOD and XM serialisation of a TModule, with exact-size padding of the sample data.
#include "tools/music/ModuleWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace qv::music {
namespace {

// Sample rate of ProTracker's C-2 (period 428) on a PAL Amiga.
constexpr double ModC2Rate = 7093789.2 / (2.0 * 428.0);
// The header gives a sample's length as a 16-bit count of two-byte words, which sets this limit.
constexpr size_t ModMaxSampleBytes = 65535 * 2;

// Halving a period raises the pitch an octave. ModNoteIndex counts into this table from 0, and its
// index 12 is the period 428 that ModC2Rate is built on.
constexpr std::array<uint16_t, 36> ModPeriods{
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113, // octave 3
};

[[noreturn]] void Fail(const TModule& module, const std::string& what) {
    // Every check in both writers ends here. The writers return their bytes only at the end, so a
    // failed module yields no partial file.
    throw std::runtime_error(module.Name + ": " + what);
}

void PutBe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    PutLe16(out, v & 0xFFFF);
    PutLe16(out, v >> 16);
}
void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width, char fill = '\0') {
    // Text longer than the field is cut, so the writers check the lengths of names before they
    // rely on this.
    for (size_t i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(i < text.size() ? text[i] : fill));
}

int ScaledVolume(const TModule& module, int volume) {
    // The clamp lets a MasterVolume above 1 flatten loud notes at 64 instead of writing a value
    // the formats do not have.
    const long v = std::lround(volume * module.MasterVolume);
    return static_cast<int>(std::clamp(v, 0L, 64L));
}

// Eighths of a semitone between the sample's rate and ProTracker's C-2 rate.
long ModRateEighths(const TSample& sample) {
    // An octave is 12 semitones of 8 eighths, hence 96: a sample at twice the C-2 rate gives 96,
    // one at half of it -96.
    return std::lround(96.0 * std::log2(sample.Rate / ModC2Rate));
}

// Splits the whole-file deficit into extra bytes per sample (even for MOD, frames for XM).
std::vector<size_t> ShareOutPadding(const TModule& module, size_t deficit, const std::vector<size_t>& lengths,
                                    size_t maxBytes, size_t granularity) {
    // Samples are served in order: the first that may be padded takes all it has room for, and
    // later ones get only what is left.
    std::vector<size_t> extra(module.Samples.size(), 0);
    for (size_t i = 0; i < module.Samples.size() && deficit > 0; ++i) {
        const TSample& s = module.Samples[i];
        // A looped sample is passed over, since a player never gets beyond the loop to the added
        // silence.
        if (!s.Padding || s.LoopLength != 0) continue;
        const size_t unit = (module.Format == TFormat::Xm && s.SixteenBit) ? 2 : 1;
        // A 16-bit XM sample grows by whole frames of two bytes, so an odd deficit is left whole
        // for a later 8-bit sample.
        if (deficit % unit != 0 && unit > granularity) continue;
        size_t room = maxBytes > lengths[i] ? maxBytes - lengths[i] : 0;
        room -= room % std::max(unit, granularity);
        size_t take = std::min(room, deficit);
        take -= take % unit;
        extra[i] = take;
        deficit -= take;
    }
    // The target size is exact, so any remainder is an error, as when no sample has Padding set.
    if (deficit != 0)
        Fail(module, "cannot pad to the target size, " + std::to_string(deficit) + " bytes left");
    return extra;
}

} // namespace

std::vector<int8_t> QuantiseSample8(const std::vector<float>& data) {
    std::vector<int8_t> out(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        out[i] = static_cast<int8_t>(std::clamp(std::lround(data[i] * 127.0), -128L, 127L));
    return out;
}

std::vector<int16_t> QuantiseSample16(const std::vector<float>& data) {
    std::vector<int16_t> out(data.size());
    for (size_t i = 0; i < data.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(data[i] * 32767.0), -32768L, 32767L));
    return out;
}

int ModFinetune(const TSample& sample) {
    const long eighths = ModRateEighths(sample);
    // Rounds to the nearest semitone, with separate offsets because integer division truncates
    // towards zero. The finetune stays within -4..3: 3 eighths give semitone 0 and finetune 3, 4
    // give semitone 1 and finetune -4, and -5 give semitone -1 and finetune 3.
    const long semis = (eighths >= 0 ? eighths + 4 : eighths - 3) / 8;
    return static_cast<int>(eighths - semis * 8);
}

int ModNoteIndex(const TSample& sample, int midi) {
    const long eighths = ModRateEighths(sample);
    // Taking the finetune off first leaves an exact multiple of 8. Both functions must round
    // alike, or the header's finetune and the periods in the cells would disagree.
    const long semis = (eighths - ModFinetune(sample)) / 8;
    // A sample recorded at the C-2 rate plays its root at index 12. At twice that rate semis is 12
    // and the root moves to index 24, period 214, which plays the data twice as fast. The result
    // may lie outside the table, so WriteMod checks it.
    return static_cast<int>(midi - sample.RootMidi + 12 + semis);
}

void XmTuning(const TSample& sample, int& relativeNote, int& finetune) {
    // XM tunes in 1/128 of a semitone from 8363 Hz, so a sample at 16726 Hz gives 1536, a relative
    // note of 12 and finetune 0.
    const long total = std::lround(128.0 * 12.0 * std::log2(sample.Rate / 8363.0));
    long rel = total / 128;
    long fine = total - rel * 128;
    // The division truncates, so the remainder can come close to 128 either way. It is folded into
    // -64..63 to fit a signed byte: a total of 100 becomes relative note 1 and finetune -28.
    if (fine > 63) {
        ++rel;
        fine -= 128;
    } else if (fine < -64) {
        --rel;
        fine += 128;
    }
    relativeNote = static_cast<int>(rel);
    finetune = static_cast<int>(fine);
}

int XmNote(const TSample& sample, int midi) {
    // XM counts notes from 1 and 49 is its C-4, where the sample's root goes. The rate plays no
    // part here, unlike in ModNoteIndex, because XmTuning puts it into the sample header.
    return midi - sample.RootMidi + 49;
}

std::vector<uint8_t> WriteMod(const TModule& module) {
    if (module.Channels != 4) Fail(module, "a MOD has four channels");
    if (module.Samples.size() > 31) Fail(module, "a MOD holds 31 samples");
    if (module.Order.empty() || module.Order.size() > 128)
        Fail(module, "a MOD order list holds 1..128 entries");
    if (module.Name.size() > 20) Fail(module, "song name longer than 20 bytes");
    // Speed and tempo share effect F, which reads a parameter below 32 as speed and from 32 up as
    // tempo, so the two ranges must not meet.
    if (module.Speed < 1 || module.Speed > 31 || module.Tempo < 32 || module.Tempo > 255)
        Fail(module, "speed 1..31 and tempo 32..255");

    // Sample bodies first: their lengths go into the header.
    std::vector<std::vector<int8_t>> bodies;
    std::vector<size_t> lengths;
    for (const TSample& s : module.Samples) {
        std::vector<int8_t> body = QuantiseSample8(s.Data);
        // The header below gives a one-shot sample a loop of one word at its start, which players
        // repeat once the body has ended. Zeros there keep that repeat silent.
        if (s.LoopLength == 0 && body.size() >= 2) body[0] = body[1] = 0; // the one-shot idle loop
        if (s.LoopLength != 0) {
            // Loop start and length are stored in words, so an odd value could not be written.
            if (s.LoopStart % 2 != 0 || s.LoopLength % 2 != 0) Fail(module, "loop of " + s.Name + " is odd");
            if (s.LoopStart + s.LoopLength > body.size()) Fail(module, "loop of " + s.Name + " past its end");
            body.resize(s.LoopStart + s.LoopLength); // nothing after the loop is ever heard
        }
        if (body.size() % 2 != 0) body.push_back(0);
        if (body.size() > ModMaxSampleBytes) Fail(module, "sample " + s.Name + " is too long");
        lengths.push_back(body.size());
        bodies.push_back(std::move(body));
    }
    const size_t patternBytes = module.Patterns.size() * 1024;
    // The fixed part is 20 bytes of song name, 31 sample headers of 30 bytes, two single bytes,
    // 128 order entries and the 4-byte tag, 1084 in all. A pattern takes 64 rows of 4 cells of 4
    // bytes, 1024.
    size_t natural = 1084 + patternBytes;
    for (size_t n : lengths)
        natural += n;
    if (module.TargetBytes != 0) {
        if (natural > module.TargetBytes)
            Fail(module, std::to_string(natural - module.TargetBytes) + " bytes over the target size");
        const std::vector<size_t> extra =
            ShareOutPadding(module, module.TargetBytes - natural, lengths, ModMaxSampleBytes, 2);
        // Lengths must grow with the bodies, because the sample headers below are written from
        // them.
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i].resize(bodies[i].size() + extra[i], 0);
            lengths[i] = bodies[i].size();
        }
    }

    std::vector<uint8_t> out;
    out.reserve(module.TargetBytes != 0 ? module.TargetBytes : natural);
    PutText(out, module.Name, 20);
    for (size_t i = 0; i < 31; ++i) {
        // The format has 31 header slots whatever the song uses. An unused one has length 0 and
        // the same one-word loop as a one-shot sample.
        if (i >= module.Samples.size()) {
            PutText(out, "", 22);
            PutBe16(out, 0);
            out.push_back(0);
            out.push_back(0);
            PutBe16(out, 0);
            PutBe16(out, 1);
            continue;
        }
        const TSample& s = module.Samples[i];
        if (s.Name.size() > 22) Fail(module, "sample name longer than 22 bytes: " + s.Name);
        PutText(out, s.Name, 22);
        PutBe16(out, static_cast<uint32_t>(lengths[i] / 2));
        // Finetune is a signed nibble: -3 is written as 0x0D.
        out.push_back(static_cast<uint8_t>(ModFinetune(s) & 0x0F));
        out.push_back(static_cast<uint8_t>(ScaledVolume(module, s.Volume)));
        PutBe16(out, s.LoopLength != 0 ? s.LoopStart / 2 : 0);
        PutBe16(out, s.LoopLength != 0 ? s.LoopLength / 2 : 1);
    }
    out.push_back(static_cast<uint8_t>(module.Order.size()));
    out.push_back(127);
    for (size_t i = 0; i < 128; ++i)
        out.push_back(static_cast<uint8_t>(i < module.Order.size() ? module.Order[i] : 0));
    PutText(out, "M.K.", 4);

    // A MOD has no header field for speed and tempo: the first row of the song sets them.
    std::vector<TPattern> patterns = module.Patterns;
    // Players start at speed 6 and tempo 125, so a song with those values needs no command. The
    // patterns are copied because the module is const and the commands added below belong to the
    // file alone.
    if (module.Speed != 6 || module.Tempo != 125) {
        // The first pattern played is the one Order names first, which need not be pattern 0.
        TPattern& first = patterns.at(module.Order[0]);
        std::vector<std::pair<uint8_t, uint8_t>> settings;
        if (module.Speed != 6) settings.emplace_back(FxSpeed, static_cast<uint8_t>(module.Speed));
        if (module.Tempo != 125) settings.emplace_back(FxSpeed, static_cast<uint8_t>(module.Tempo));
        // Slots are taken from the last channel down, and tempo, added last, is placed first.
        // Speed 5 and tempo 140 on a free row put F8C on channel 3 and F05 on channel 2.
        for (int ch = 3; ch >= 0 && !settings.empty(); --ch) {
            TCell& c = first.At(0, ch);
            // A volume or key-off counts as a taken slot too, since each becomes a C command
            // further down.
            if (c.HasEffect() || c.Volume >= 0 || c.Note == NoteOff) continue;
            c.Effect = settings.back().first;
            c.Param = settings.back().second;
            settings.pop_back();
        }
        if (!settings.empty()) Fail(module, "no free effect slot for speed and tempo on the first row");
    }

    // A MOD pattern always has 64 rows: a shorter one ends with a break on its last row.
    for (TPattern& p : patterns) {
        // A row count below 1 is passed over here, as it has no last row to write to, and is
        // rejected by the shape check below.
        if (p.Rows >= 64 || p.Rows < 1) continue;
        bool placed = false;
        for (int ch = 0; ch < p.Channels && !placed; ++ch)
            placed = p.At(p.Rows - 1, ch).Effect == FxBreak;
        for (int ch = p.Channels - 1; ch >= 0 && !placed; --ch) {
            TCell& c = p.At(p.Rows - 1, ch);
            if (c.HasEffect() || c.Volume >= 0 || c.Note == NoteOff) continue;
            c.Effect = FxBreak;
            c.Param = 0;
            placed = true;
        }
        if (!placed) Fail(module, "no free effect slot for the pattern break");
    }

    for (const TPattern& p : patterns) {
        if (p.Channels != 4 || p.Rows < 1 || p.Rows > 64)
            Fail(module, "a MOD pattern has 4 channels, 1..64 rows");
        for (int row = 0; row < 64; ++row) {
            for (int ch = 0; ch < 4; ++ch) {
                // Works on a copy of the cell, as its effect slot is rewritten below. Rows past a
                // short pattern's end are filled with empty cells to make up 64, and the break
                // keeps playback from reaching them.
                TCell cell = row < p.Rows ? p.At(row, ch) : TCell{};
                uint16_t period = 0;
                if (cell.Note >= 0) {
                    // A note must name its instrument even where the channel would keep it,
                    // because the period depends on that sample's rate and root.
                    if (cell.Instrument == 0 || cell.Instrument > module.Samples.size())
                        Fail(module, "a note without a valid instrument");
                    const int index = ModNoteIndex(module.Samples[cell.Instrument - 1], cell.Note);
                    if (index < 0 || index >= 36)
                        Fail(module, "note " + std::to_string(cell.Note) + " out of range on " +
                                         module.Samples[cell.Instrument - 1].Name);
                    period = ModPeriods[index];
                }
                // A key-off has no MOD form, so it becomes volume 0 and overrides any volume in
                // the cell.
                int volume = cell.Note == NoteOff ? 0 : cell.Volume;
                // Volumes written as a C command follow MasterVolume like those in the volume
                // field: at 0.5, C40 becomes C20.
                if (cell.Effect == FxSetVolume)
                    cell.Param = static_cast<uint8_t>(ScaledVolume(module, cell.Param));
                if (volume >= 0) {
                    // A MOD cell has room for one command, so writing either would silently lose
                    // the other. An effect and parameter both 0 count as free.
                    if (cell.HasEffect()) Fail(module, "volume and effect in one MOD cell");
                    cell.Effect = FxSetVolume;
                    cell.Param = static_cast<uint8_t>(ScaledVolume(module, volume));
                }
                // The instrument number is split between the first and third bytes, around the
                // 12-bit period. Instrument 31 at period 856 (0x358) with C20 is written as 13 58
                // FC 20.
                out.push_back(static_cast<uint8_t>((cell.Instrument & 0xF0) | (period >> 8)));
                out.push_back(static_cast<uint8_t>(period & 0xFF));
                out.push_back(static_cast<uint8_t>(((cell.Instrument & 0x0F) << 4) | (cell.Effect & 0x0F)));
                out.push_back(cell.Param);
            }
        }
    }
    // Bodies follow in header order with nothing between them, since a player finds each one by
    // adding up the lengths before it.
    for (const std::vector<int8_t>& body : bodies)
        for (int8_t v : body)
            out.push_back(static_cast<uint8_t>(v));
    return out;
}

std::vector<uint8_t> WriteXm(const TModule& module) {
    if (module.Channels < 1 || module.Channels > 32) Fail(module, "an XM has 1..32 channels");
    if (module.Samples.size() > 128) Fail(module, "an XM holds 128 instruments");
    if (module.Order.empty() || module.Order.size() > 256)
        Fail(module, "an XM order list holds 1..256 entries");
    if (module.Name.size() > 20) Fail(module, "song name longer than 20 bytes");

    std::vector<uint8_t> out;
    PutText(out, "Extended Module: ", 17);
    PutText(out, module.Name, 20);
    out.push_back(0x1A);
    PutText(out, "qv gen_modules", 20, ' ');
    PutLe16(out, 0x0104);
    // The header size counts from this field itself: 4 bytes, then eight 16-bit fields, then the
    // 256 order entries.
    PutLe32(out, 276);
    PutLe16(out, static_cast<uint32_t>(module.Order.size()));
    PutLe16(out, 0);
    PutLe16(out, static_cast<uint32_t>(module.Channels));
    PutLe16(out, static_cast<uint32_t>(module.Patterns.size()));
    PutLe16(out, static_cast<uint32_t>(module.Samples.size()));
    PutLe16(out, 1); // linear frequency table
    PutLe16(out, static_cast<uint32_t>(module.Speed));
    PutLe16(out, static_cast<uint32_t>(module.Tempo));
    for (size_t i = 0; i < 256; ++i)
        out.push_back(static_cast<uint8_t>(i < module.Order.size() ? module.Order[i] : 0));

    for (const TPattern& p : module.Patterns) {
        if (p.Channels != module.Channels || p.Rows < 1 || p.Rows > 256) Fail(module, "bad XM pattern shape");
        // Cells are packed into their own buffer first, because the pattern header written ahead
        // of them needs the packed size.
        std::vector<uint8_t> packed;
        for (int row = 0; row < p.Rows; ++row) {
            for (int ch = 0; ch < p.Channels; ++ch) {
                const TCell& cell = p.At(row, ch);
                uint8_t note = 0;
                if (cell.Note == NoteOff) {
                    // 97 is the key-off, one above the highest playable note, which is why notes
                    // are held to 1..96.
                    note = 97;
                } else if (cell.Note >= 0) {
                    if (cell.Instrument == 0 || cell.Instrument > module.Samples.size())
                        Fail(module, "a note without a valid instrument");
                    const int n = XmNote(module.Samples[cell.Instrument - 1], cell.Note);
                    if (n < 1 || n > 96)
                        Fail(module, "note " + std::to_string(cell.Note) + " out of XM range");
                    note = static_cast<uint8_t>(n);
                }
                // The volume column holds 0x10..0x50 for 0..64, and 0 means no volume. An explicit
                // volume of 0 is written as 0x10 and so is not lost.
                const uint8_t volume =
                    cell.Volume >= 0 ? static_cast<uint8_t>(0x10 + ScaledVolume(module, cell.Volume)) : 0;
                uint8_t param = cell.Param;
                if (cell.Effect == FxSetVolume) param = static_cast<uint8_t>(ScaledVolume(module, param));
                const std::array<uint8_t, 5> fields{note, cell.Instrument, volume, cell.Effect, param};
                uint8_t mask = 0;
                for (int f = 0; f < 5; ++f)
                    if (fields[f] != 0) mask |= static_cast<uint8_t>(1 << f);
                // A full cell is written as five plain bytes. Its first byte is a note of at most
                // 97, so the high bit is clear and a reader cannot take it for a mask.
                if (mask == 0x1F) {
                    packed.insert(packed.end(), fields.begin(), fields.end());
                } else {
                    // Otherwise a mask byte with the high bit set says which fields follow. Note
                    // 49 on instrument 2 becomes 83 31 02 in hex, and an empty cell is the single
                    // byte 80.
                    packed.push_back(static_cast<uint8_t>(0x80 | mask));
                    for (int f = 0; f < 5; ++f)
                        if (fields[f] != 0) packed.push_back(fields[f]);
                }
            }
        }
        // The pattern header is 9 bytes: this size field, the packing type, the row count and the
        // packed size.
        PutLe32(out, 9);
        out.push_back(0);
        PutLe16(out, static_cast<uint32_t>(p.Rows));
        PutLe16(out, static_cast<uint32_t>(packed.size()));
        out.insert(out.end(), packed.begin(), packed.end());
    }

    // Sample bodies, then padding, then the instrument blocks.
    std::vector<size_t> lengths; // bytes
    for (const TSample& s : module.Samples) {
        if (s.LoopLength != 0 && s.LoopStart + s.LoopLength > s.Data.size())
            Fail(module, "loop of " + s.Name + " past its end");
        // Frames after a loop's end are never heard, so they are left out of the length and the
        // data loop below stops before them.
        const size_t frames = s.LoopLength != 0 ? s.LoopStart + s.LoopLength : s.Data.size();
        lengths.push_back(frames * (s.SixteenBit ? 2 : 1));
    }
    std::vector<size_t> extra(module.Samples.size(), 0);
    if (module.TargetBytes != 0) {
        size_t natural = out.size();
        // Each instrument adds a header of 263 bytes and a sample header of 40 besides its data.
        // These must match the sizes written below, or the file would miss its target.
        natural += module.Samples.size() * (263 + 40);
        for (size_t n : lengths)
            natural += n;
        if (natural > module.TargetBytes)
            Fail(module, std::to_string(natural - module.TargetBytes) + " bytes over the target size");
        // The limit is set so high that the deficit alone decides how much a sample takes. A
        // granularity of 1 allows odd amounts on 8-bit samples.
        extra = ShareOutPadding(module, module.TargetBytes - natural, lengths, SIZE_MAX / 4, 1);
    }

    for (size_t i = 0; i < module.Samples.size(); ++i) {
        const TSample& s = module.Samples[i];
        if (s.Name.size() > 22) Fail(module, "instrument name longer than 22 bytes: " + s.Name);
        PutLe32(out, 263);
        PutText(out, s.Name, 22);
        out.push_back(0);
        PutLe16(out, 1);
        PutLe32(out, 40);
        // The map from the 96 keys to samples is all zeros: each key plays the instrument's single
        // sample.
        for (int k = 0; k < 96; ++k)
            out.push_back(0);
        for (const TEnvelope* env : {&s.VolumeEnvelope, &s.PanEnvelope}) {
            if (env->Points.size() > 12) Fail(module, "envelope with more than 12 points");
            // Both envelopes take 12 point slots however many are used; the counts written next
            // tell a player where the points end.
            for (size_t k = 0; k < 12; ++k) {
                PutLe16(out, k < env->Points.size() ? env->Points[k].Tick : 0);
                PutLe16(out, k < env->Points.size() ? env->Points[k].Value : 0);
            }
        }
        out.push_back(static_cast<uint8_t>(s.VolumeEnvelope.Points.size()));
        out.push_back(static_cast<uint8_t>(s.PanEnvelope.Points.size()));
        for (const TEnvelope* env : {&s.VolumeEnvelope, &s.PanEnvelope}) {
            // An index of -1 is written as 0, which is also a valid point. Only the type bits
            // below tell whether sustain or loop is in use.
            out.push_back(static_cast<uint8_t>(std::max(env->Sustain, 0)));
            out.push_back(static_cast<uint8_t>(std::max(env->LoopStart, 0)));
            out.push_back(static_cast<uint8_t>(std::max(env->LoopEnd, 0)));
        }
        for (const TEnvelope* env : {&s.VolumeEnvelope, &s.PanEnvelope}) {
            // Bit 0 turns the envelope on, bit 1 its sustain and bit 2 its loop, so one with both
            // is 7. The loop needs both of its ends.
            uint8_t type = env->Enabled() ? 1 : 0;
            if (env->Enabled() && env->Sustain >= 0) type |= 2;
            if (env->Enabled() && env->LoopStart >= 0 && env->LoopEnd >= 0) type |= 4;
            out.push_back(type);
        }
        out.push_back(s.VibratoType);
        out.push_back(s.VibratoSweep);
        out.push_back(s.VibratoDepth);
        out.push_back(s.VibratoRate);
        PutLe16(out, s.Fadeout);
        for (int k = 0; k < 22; ++k)
            out.push_back(0);

        int relative = 0, finetune = 0;
        XmTuning(s, relative, finetune);
        const size_t unit = s.SixteenBit ? 2 : 1;
        PutLe32(out, static_cast<uint32_t>(lengths[i] + extra[i]));
        // XM counts loops in bytes where TSample counts frames, so a loop start of 100 in a 16-bit
        // sample is written as 200.
        PutLe32(out, static_cast<uint32_t>(s.LoopLength != 0 ? s.LoopStart * unit : 0));
        PutLe32(out, static_cast<uint32_t>(s.LoopLength * unit));
        out.push_back(static_cast<uint8_t>(ScaledVolume(module, s.Volume)));
        out.push_back(static_cast<uint8_t>(static_cast<int8_t>(finetune)));
        out.push_back(static_cast<uint8_t>((s.LoopLength != 0 ? 1 : 0) | (s.SixteenBit ? 0x10 : 0)));
        out.push_back(s.Panning);
        out.push_back(static_cast<uint8_t>(static_cast<int8_t>(relative)));
        out.push_back(0);
        PutText(out, s.Name, 22);

        // Counts the real frames only; the padding in extra[i] is written after them.
        const size_t frames = lengths[i] / unit;
        if (s.SixteenBit) {
            const std::vector<int16_t> body = QuantiseSample16(s.Data);
            int16_t previous = 0;
            for (size_t k = 0; k < frames; ++k) {
                // XM stores each value as its difference from the one before, wrapping at 16 bits.
                // From 20000 to -20000 the step of -40000 is stored as 25536, and a reader's own
                // 16-bit sum wraps back to -20000.
                PutLe16(out, static_cast<uint16_t>(static_cast<int16_t>(body[k] - previous)));
                previous = body[k];
            }
            // Padding frames are silence: one step back to zero, then zero deltas.
            for (size_t k = 0; k < extra[i] / 2; ++k) {
                PutLe16(out, static_cast<uint16_t>(static_cast<int16_t>(-previous)));
                previous = 0;
            }
        } else {
            const std::vector<int8_t> body = QuantiseSample8(s.Data);
            int8_t previous = 0;
            for (size_t k = 0; k < frames; ++k) {
                // The same coding wraps at 8 bits: from 100 to -100 the step is stored as 56.
                out.push_back(static_cast<uint8_t>(static_cast<int8_t>(body[k] - previous)));
                previous = body[k];
            }
            for (size_t k = 0; k < extra[i]; ++k) {
                out.push_back(static_cast<uint8_t>(static_cast<int8_t>(-previous)));
                previous = 0;
            }
        }
    }
    return out;
}

std::vector<uint8_t> WriteModule(const TModule& module) {
    return module.Format == TFormat::Xm ? WriteXm(module) : WriteMod(module);
}

} // namespace qv::music
