// Effect columns, written echoes, drums in the gaps and the body offset of a sample.
#include "tools/music/Flair.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qv::music {
namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    throw std::runtime_error(std::string("bad hex digit: ") + c);
}

} // namespace

void WriteEffects(TPattern& p, int channel, int row0, std::string_view text) {
    int row = row0;
    for (std::string_view token : Tokens(text)) {
        if (token != "." && token != "-") {
            if (token.size() != 3) throw std::runtime_error("bad effect token: " + std::string(token));
            TCell& c = p.At(row, channel);
            if (c.Note != NoteOff) {
                c.Effect = static_cast<uint8_t>(Hex(token[0]));
                c.Param = static_cast<uint8_t>(Hex(token[1]) << 4 | Hex(token[2]));
                c.Volume = -1;
            }
        }
        ++row;
    }
}

void EchoNotes(const TModule& module, TPattern& p, int channel, int delay, int repeats, double gain,
               TEchoInto into, int fromRow, int toRow) {
    if (delay < 1) throw std::runtime_error("echo delay under a row");
    const int last = std::min(toRow, p.Rows - 1);
    // The notes as written, before any echo is added.
    std::vector<int> struck;
    for (int row = std::max(0, fromRow); row <= last; ++row) {
        const TCell& c = p.At(row, channel);
        if (c.Note >= 0 && c.Instrument != 0) struck.push_back(row);
    }
    for (int row : struck) {
        const TCell source = p.At(row, channel);
        double volume = source.Volume >= 0 ? source.Volume : module.Samples.at(source.Instrument - 1u).Volume;
        bool stopped = into == TEchoInto::Holds;
        for (int k = 1, prev = row; k <= repeats; ++k) {
            const int at = prev + delay;
            if (at >= p.Rows) break;
            bool clear = true;
            for (int r = prev + 1; r <= at && clear; ++r) {
                const TCell& c = p.At(r, channel);
                // A stop may stand between, and the echo may take a stop's row; a row whose effect
                // holds the note (a vibrato, a slide) is still the note's own.
                clear = c.Note < 0 && (r < at || (!c.HasEffect() && c.Volume < 0));
                stopped = stopped || c.Note == NoteOff;
            }
            if (!clear || !stopped) break;
            volume *= gain;
            TCell& echo = p.At(at, channel);
            echo = TCell{};
            echo.Note = source.Note;
            echo.Instrument = source.Instrument;
            echo.Volume = static_cast<int>(std::lround(volume));
            // Each repeat dies away over the rows after it, as an echo does, until the next one.
            for (int r = at + 1; r < std::min(p.Rows, at + delay); ++r)
                PutEffect(p, r, channel, FxVolumeSlide, 0x03);
            prev = at;
        }
    }
}

void WriteDrumsInGaps(TPattern& p, int channel, int row0, std::string_view steps, const TKit& kit) {
    int row = row0;
    for (char c : steps) {
        if (c == ' ' || c == '|') continue;
        if (row >= p.Rows) throw std::runtime_error("drums run past the pattern: " + std::string(steps));
        const auto hit = kit.find(c);
        if (c != '.' && c != '-' && hit == kit.end())
            throw std::runtime_error(std::string("no drum for ") + c);
        if (c != '.' && c != '-' && p.At(row, channel).Note < 0) {
            TCell& cell = p.At(row, channel);
            cell = TCell{};
            cell.Note = hit->second.Note;
            cell.Instrument = hit->second.Instrument;
            cell.Volume = hit->second.Effect != 0 || hit->second.Param != 0 ? -1 : hit->second.Volume;
            cell.Effect = hit->second.Effect;
            cell.Param = hit->second.Param;
        }
        ++row;
    }
}

void RemoveBodyOffset(TSample& sample, double periodFrames) {
    std::vector<float>& d = sample.Data;
    const size_t end = sample.LoopLength != 0 ? sample.LoopStart : d.size();
    const int half = std::max(1, static_cast<int>(std::lround(periodFrames / 2)));
    if (end <= 1) return;
    std::vector<double> mean(end, 0.0);
    for (size_t i = 0; i < end; ++i) {
        // The mean over one period around the frame, the loop's frames included near its start.
        const size_t from = i >= static_cast<size_t>(half) ? i - half : 0;
        const size_t to = std::min(d.size(), i + half + 1);
        double sum = 0;
        for (size_t k = from; k < to; ++k)
            sum += d[k];
        mean[i] = sum / static_cast<double>(to - from);
    }
    // Eased in over the first period, so the first frame keeps its value.
    const size_t ease = std::min(end, static_cast<size_t>(2 * half));
    for (size_t i = 0; i < end; ++i) {
        const double w =
            i < ease ? 0.5 - 0.5 * std::cos(3.14159265358979 * static_cast<double>(i) / ease) : 1.0;
        d[i] -= static_cast<float>(mean[i] * w);
    }
}

} // namespace qv::music
