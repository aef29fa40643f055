// tune_figures <module>... [--timeline]: one line of loudness figures per module from libopenmpt's
// render of one pass at 48 kHz: integrated loudness of the pass and of its first minute, loudness
// range of both, left minus right loudness over the pass and in the most lopsided 10 s window,
// the correlation of the two sides, and each channel's own loudness and lean when played alone.
// With --timeline, also the short-term loudness and the side-to-side lean every 5 s; with --dump
// DIR, each channel's K-weighted mean square before panning, per second, into DIR/<file>.txt (one
// line per channel), for trying out stage positions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

#include "tools/common/Loudness.h"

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

} // namespace

int main(int argc, char** argv) {
    bool timeline = false;
    std::string dump;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--timeline") == 0)
            timeline = true;
        else if (std::strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
            dump = argv[++i];
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: tune_figures <module>... [--timeline]\n");
        return 2;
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
