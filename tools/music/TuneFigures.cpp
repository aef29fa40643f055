// tune_figures <module>... [--timeline]: one line of loudness figures per module from libopenmpt's
// render of one pass at 48 kHz: integrated loudness of the pass and of its first minute, loudness
// range of both, left minus right loudness over the pass and in the most lopsided 10 s window,
// the correlation of the two sides, and each channel's own loudness and lean when played alone.
// With --timeline, also the short-term loudness and the side-to-side lean every 5 s; with --dump
// DIR, each channel's K-weighted mean square before panning, per second, into DIR/<file>.txt (one
// line per channel), for trying out stage positions. With --table, instead, one Markdown row per
// module: the pass's length, order positions and distinct patterns (by content), the longest run of
// one pattern played unchanged, the lead (the highest line of eight pitches or more: its notes,
// pitches and span), loudness range of the pass and of its first minute, true peak and integrated
// loudness.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include "tools/soundreport/Loudness.h"

namespace {

constexpr int32_t Rate = 48000;

std::vector<float> Render(openmpt::module_ext& module, int soloChannel) {
    auto* interactive =
        static_cast<openmpt::ext::interactive*>(module.get_interface(openmpt::ext::interactive_id));
    for (int32_t c = 0; c < module.get_num_channels(); ++c)
        interactive->set_channel_mute_status(c, soloChannel >= 0 && c != soloChannel);
    module.set_position_order_row(0, 0);
    const size_t frames = static_cast<size_t>(module.get_duration_seconds() * Rate);
    std::vector<float> out(2 * frames);
    size_t done = 0;
    while (done < frames) {
        const size_t got = module.read_interleaved_stereo(Rate, std::min<size_t>(4096, frames - done),
                                                          out.data() + 2 * done);
        if (got == 0) break;
        done += got;
    }
    out.resize(2 * done);
    return out;
}

// Left minus right loudness of the whole stretch and the largest of it over 10 s windows.
void Balance(const std::vector<float>& x, double& whole, double& worst) {
    const size_t frames = x.size() / 2;
    whole = qv::IntegratedLoudness(x.data(), frames, Rate, qv::TChannels::Left) -
            qv::IntegratedLoudness(x.data(), frames, Rate, qv::TChannels::Right);
    const auto l = qv::BlockLoudness(x.data(), frames, Rate, 10.0, 1.0, qv::TChannels::Left);
    const auto r = qv::BlockLoudness(x.data(), frames, Rate, 10.0, 1.0, qv::TChannels::Right);
    worst = 0;
    for (size_t i = 0; i < l.size(); ++i)
        if (std::max(l[i], r[i]) > -60.0 && std::fabs(l[i] - r[i]) > std::fabs(worst)) worst = l[i] - r[i];
}

// The order list as the player reads it: each position's pattern content, and each channel's notes.
struct TScore {
    int Positions = 0, Distinct = 0, LongestRun = 0;
    int LongestBarRun = 0;    // the same 16 rows (one bar), all channels, played unchanged in a row
    int LongestBarRunEnd = 0; // the order position where that run ends
    int LeadChannel = 0, LeadNotes = 0, LeadPitches = 0, LeadSpan = 0;
};

TScore Score(openmpt::module& module) {
    TScore s;
    std::map<std::vector<int>, int> ids;
    std::vector<int> order;
    std::vector<std::vector<int>> bars;
    std::vector<int> barPosition; // order position of each bar
    const int32_t channels = module.get_num_channels();
    std::vector<int> notes(channels, 0);
    std::vector<std::set<int>> pitches(channels);
    for (int32_t o = 0; o < module.get_num_orders(); ++o) {
        const int32_t p = module.get_order_pattern(o);
        if (p < 0 || p >= module.get_num_patterns()) continue;
        std::vector<int> content;
        // A break ends the pattern early: the rows after it are never played.
        bool broken = false;
        for (int32_t r = 0; r < module.get_pattern_num_rows(p) && !broken; ++r)
            for (int32_t c = 0; c < channels; ++c) {
                broken = broken || module.format_pattern_row_channel_command(
                                       p, r, c, openmpt::module::command_effect) == "D";
                if (r % 16 == 0 && c == 0) {
                    bars.emplace_back();
                    barPosition.push_back(o);
                }
                for (int cmd = 0; cmd < 6; ++cmd) {
                    content.push_back(module.get_pattern_row_channel_command(p, r, c, cmd));
                    bars.back().push_back(content.back());
                }
                const int note =
                    module.get_pattern_row_channel_command(p, r, c, openmpt::module::command_note);
                if (note > 0 && note < 120) {
                    ++notes[c];
                    pitches[c].insert(note);
                }
            }
        order.push_back(ids.emplace(content, static_cast<int>(ids.size())).first->second);
    }
    s.Positions = static_cast<int>(order.size());
    s.Distinct = static_cast<int>(ids.size());
    for (size_t i = 0, run = 0; i < order.size(); ++i) {
        run = i > 0 && order[i] == order[i - 1] ? run + 1 : 1;
        s.LongestRun = std::max(s.LongestRun, static_cast<int>(run));
    }
    for (size_t i = 0, run = 0; i < bars.size(); ++i) {
        run = i > 0 && bars[i] == bars[i - 1] ? run + 1 : 1;
        if (static_cast<int>(run) > s.LongestBarRun) {
            s.LongestBarRun = static_cast<int>(run);
            s.LongestBarRunEnd = barPosition[i];
        }
    }
    // The lead: the highest line (by median pitch) of those with eight pitches or more, so that
    // neither the drums nor chord samples played on their roots count; failing that, the channel
    // with the most pitches.
    std::vector<int> median(channels, -1);
    std::vector<std::vector<int>> played(channels);
    for (int32_t o = 0; o < module.get_num_orders(); ++o) {
        const int32_t p = module.get_order_pattern(o);
        if (p < 0 || p >= module.get_num_patterns()) continue;
        for (int32_t r = 0; r < module.get_pattern_num_rows(p); ++r)
            for (int32_t c = 0; c < channels; ++c) {
                const int note =
                    module.get_pattern_row_channel_command(p, r, c, openmpt::module::command_note);
                if (note > 0 && note < 120) played[c].push_back(note);
            }
    }
    for (int32_t c = 0; c < channels; ++c) {
        if (pitches[c].size() > pitches[s.LeadChannel].size()) s.LeadChannel = c;
        if (pitches[c].size() < 8) continue;
        std::nth_element(played[c].begin(), played[c].begin() + played[c].size() / 2, played[c].end());
        median[c] = played[c][played[c].size() / 2];
    }
    const auto highest = std::max_element(median.begin(), median.end());
    if (*highest >= 0) s.LeadChannel = static_cast<int>(highest - median.begin());
    s.LeadNotes = notes[s.LeadChannel];
    s.LeadPitches = static_cast<int>(pitches[s.LeadChannel].size());
    if (!pitches[s.LeadChannel].empty())
        s.LeadSpan = *pitches[s.LeadChannel].rbegin() - *pitches[s.LeadChannel].begin();
    return s;
}

// One Markdown row of the module's figures.
void TableRow(const std::string& name, openmpt::module_ext& module) {
    const std::vector<float> x = Render(module, -1);
    const size_t frames = x.size() / 2;
    const size_t minute = std::min<size_t>(frames, 60 * Rate);
    const TScore s = Score(module);
    std::printf("| %s | %.2f | %d | %d | %d (bars %d, to position %d) | ch %d: %d notes, %d pitches, %d "
                "semitones | %.1f | "
                "%.1f | %.1f "
                "| %.1f |\n",
                name.c_str(), module.get_duration_seconds(), s.Positions, s.Distinct, s.LongestRun,
                s.LongestBarRun, s.LongestBarRunEnd, s.LeadChannel, s.LeadNotes, s.LeadPitches, s.LeadSpan,
                qv::LoudnessRange(x.data(), frames, Rate), qv::LoudnessRange(x.data(), minute, Rate),
                qv::TruePeakDb(x.data(), frames), qv::IntegratedLoudness(x.data(), frames, Rate));
}

} // namespace

int main(int argc, char** argv) {
    bool timeline = false, table = false;
    std::string dump;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeline") == 0)
            timeline = true;
        else if (std::strcmp(argv[i], "--table") == 0)
            table = true;
        else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dump = argv[++i];
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: tune_figures <module>... [--timeline | --table] [--dump DIR]\n");
        return 2;
    }
    if (table) {
        std::printf(
            "| module | pass s | positions | distinct patterns | longest unchanged run | lead | LRA LU "
            "| LRA first minute LU | true peak dBTP | integrated LUFS |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
        try {
            for (const std::string& file : files) {
                std::ifstream in(file, std::ios::binary);
                const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
                openmpt::module_ext module(bytes);
                TableRow(file.substr(file.find_last_of('/') + 1), module);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "tune_figures: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    std::printf("%-10s %7s %6s %6s %5s %5s %6s %6s %5s  channels: LUFS/lean\n", "file", "pass", "I", "I60",
                "LRA", "LRA60", "bal", "bal10", "corr");
    try {
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
            openmpt::module_ext module(bytes);
            const std::vector<float> x = Render(module, -1);
            const size_t frames = x.size() / 2;
            const size_t minute = std::min<size_t>(frames, 60 * Rate);
            double bal = 0, bal10 = 0, ll = 0, rr = 0, lr = 0;
            Balance(x, bal, bal10);
            for (size_t i = 0; i < frames; ++i) {
                ll += static_cast<double>(x[2 * i]) * x[2 * i];
                rr += static_cast<double>(x[2 * i + 1]) * x[2 * i + 1];
                lr += static_cast<double>(x[2 * i]) * x[2 * i + 1];
            }
            const std::string name = file.substr(file.find_last_of('/') + 1);
            std::printf("%-10s %7.2f %6.1f %6.1f %5.1f %5.1f %6.1f %6.1f %5.2f ", name.c_str(),
                        static_cast<double>(frames) / Rate, qv::IntegratedLoudness(x.data(), frames, Rate),
                        qv::IntegratedLoudness(x.data(), minute, Rate),
                        qv::LoudnessRange(x.data(), frames, Rate), qv::LoudnessRange(x.data(), minute, Rate),
                        bal, bal10, lr / std::sqrt(ll * rr + 1e-30));
            std::FILE* out = dump.empty() ? nullptr : std::fopen((dump + "/" + name + ".txt").c_str(), "w");
            for (int32_t c = 0; c < module.get_num_channels(); ++c) {
                const std::vector<float> solo = Render(module, c);
                double b = 0, w = 0;
                Balance(solo, b, w);
                std::printf(" %d:%.1f/%+.1f", c, qv::IntegratedLoudness(solo.data(), solo.size() / 2, Rate),
                            b);
                if (!out) continue;
                // The channel's pan gains from its lean (the player pans linearly: the gains sum to 1).
                const double ratio = std::pow(10.0, b / 20.0), gR = 1.0 / (1.0 + ratio), gL = ratio * gR;
                const auto l =
                    qv::BlockLoudness(solo.data(), solo.size() / 2, Rate, 1.0, 1.0, qv::TChannels::Left);
                const auto r =
                    qv::BlockLoudness(solo.data(), solo.size() / 2, Rate, 1.0, 1.0, qv::TChannels::Right);
                for (size_t k = 0; k < l.size(); ++k) {
                    const double e =
                        std::pow(10.0, (l[k] + 0.691) / 10.0) + std::pow(10.0, (r[k] + 0.691) / 10.0);
                    std::fprintf(out, "%s%.4g", k ? " " : "", e / (gL * gL + gR * gR));
                }
                std::fprintf(out, "\n");
            }
            if (out) std::fclose(out);
            std::printf("\n");
            if (timeline) {
                const auto st = qv::BlockLoudness(x.data(), frames, Rate, 3.0, 5.0);
                const auto l = qv::BlockLoudness(x.data(), frames, Rate, 5.0, 5.0, qv::TChannels::Left);
                const auto r = qv::BlockLoudness(x.data(), frames, Rate, 5.0, 5.0, qv::TChannels::Right);
                for (size_t i = 0; i < std::min(st.size(), l.size()); ++i)
                    std::printf("  %4zus %6.1f LUFS  lean %+5.1f%s", 5 * i, st[i], l[i] - r[i],
                                i % 4 == 3 ? "\n" : "");
                std::printf("\n");
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tune_figures: %s\n", e.what());
        return 1;
    }
    return 0;
}
