// describe_module <in> [--patterns]: what a module holds and how it sounds, as text: metadata, one
// pass's length, level and DC of the whole mix and of each channel alone, the level of each order
// position, notes per channel, and optionally every pattern in tracker notation.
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

namespace {

// Frames per second for the level renders, so a block of 1024 frames covers about 21 ms.
constexpr int32_t Rate = 48000;

// Linear levels where 1.0 is full scale, taken over the left and right samples together; Db turns
// them into decibels for printing.
struct TLevels {
    double Peak = 0, Rms = 0, Dc = 0;
    // An order position in which no block began keeps 0, which prints as -180 dBFS.
    std::vector<double> OrderRms; // per order position
};

// Renders one pass from the start and gathers its levels. A negative soloChannel leaves every
// channel sounding; otherwise all but that one are muted. Each call sets every mute and rewinds,
// so calls may come in any order, but the module is left at the end of the pass with its mutes
// still set.
TLevels Measure(openmpt::module_ext& module, int soloChannel) {
    // Muting channels is part of libopenmpt's extension interface, which is why the module is a
    // module_ext.
    auto* interactive =
        static_cast<openmpt::ext::interactive*>(module.get_interface(openmpt::ext::interactive_id));
    const int32_t channels = module.get_num_channels();
    for (int32_t c = 0; c < channels; ++c)
        interactive->set_channel_mute_status(c, soloChannel >= 0 && c != soloChannel);
    module.set_position_order_row(0, 0);
    TLevels levels;
    std::vector<double> orderSum(module.get_num_orders(), 0.0), orderCount(module.get_num_orders(), 0.0);
    std::vector<float> buffer(2 * 1024);
    double sum = 0, sumSq = 0, count = 0;
    const double seconds = module.get_duration_seconds();
    const size_t frames = static_cast<size_t>(seconds * Rate);
    size_t done = 0;
    while (done < frames) {
        // Asked before the read, since rendering moves the position on. The whole block counts
        // towards the order it starts in, so up to 1024 frames of the next order can fall into
        // this one.
        const int32_t order = module.get_current_order();
        const size_t got =
            module.read_interleaved_stereo(Rate, std::min<size_t>(1024, frames - done), buffer.data());
        // Without this a song that ends before the computed frame count would loop here for ever.
        if (got == 0) break;
        for (size_t i = 0; i < 2 * got; ++i) {
            const double v = buffer[i];
            levels.Peak = std::max(levels.Peak, std::fabs(v));
            sum += v;
            sumSq += v * v;
            if (order >= 0 && order < static_cast<int32_t>(orderSum.size())) {
                orderSum[order] += v * v;
                orderCount[order] += 1;
            }
        }
        // Counts samples, two per frame, to match the sums above.
        count += 2.0 * got;
        done += got;
    }
    // The floor of 1 keeps a pass with no frames at level 0 instead of dividing by zero.
    levels.Rms = std::sqrt(sumSq / std::max(count, 1.0));
    levels.Dc = sum / std::max(count, 1.0);
    for (size_t o = 0; o < orderSum.size(); ++o)
        levels.OrderRms.push_back(orderCount[o] > 0 ? std::sqrt(orderSum[o] / orderCount[o]) : 0.0);
    return levels;
}

// Silence is held at 1e-9, so it gives -180 dB and not minus infinity; 0.5 gives about -6 dB.
double Db(double v) {
    return 20.0 * std::log10(std::max(v, 1e-9));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: describe_module <in> [--patterns]\n");
        return 2;
    }
    // The flag is recognised only directly after the file name.
    const bool patterns = argc > 2 && std::strcmp(argv[2], "--patterns") == 0;
    try {
        std::ifstream in(argv[1], std::ios::binary);
        // A file that can't be opened gives no bytes; the module constructor then throws, and the
        // handler below returns 1.
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        openmpt::module_ext module(bytes);
        // A MOD sets its speed and tempo with commands on its first row: they are read once that
        // row has played, not from the header's defaults.
        std::vector<float> first(2 * 4800);
        module.read_interleaved_stereo(48000, 4800, first.data());
        const int32_t speed = module.get_current_speed(), tempo = module.get_current_tempo();
        module.set_position_seconds(0.0);
        std::printf("title    %s\ntype     %s\nbytes    %zu\nchannels %d\norders   %d\npatterns %d\n"
                    "speed    %d\ntempo    %d\nseconds  %.2f\n",
                    module.get_metadata("title").c_str(), module.get_metadata("type").c_str(), bytes.size(),
                    module.get_num_channels(), module.get_num_orders(), module.get_num_patterns(), speed,
                    tempo, module.get_duration_seconds());
        const TLevels mix = Measure(module, -1);
        std::printf("mix      peak %.3f (%.1f dBFS)  rms %.1f dBFS  dc %.5f\n", mix.Peak, Db(mix.Peak),
                    Db(mix.Rms), mix.Dc);
        for (int32_t c = 0; c < module.get_num_channels(); ++c) {
            // Each channel costs another render of the whole pass.
            const TLevels solo = Measure(module, c);
            int notes = 0;
            // Walks the order list, so a pattern listed twice has its notes counted twice, and
            // rows skipped by a pattern break still count.
            for (int32_t o = 0; o < module.get_num_orders(); ++o) {
                const int32_t p = module.get_order_pattern(o);
                for (int32_t r = 0; r < module.get_pattern_num_rows(p); ++r) {
                    const int note =
                        module.get_pattern_row_channel_command(p, r, c, openmpt::module::command_note);
                    notes += note > 0 && note < 120;
                }
            }
            std::printf("channel %d  rms %.1f dBFS  peak %.3f  notes %d\n", c, Db(solo.Rms), solo.Peak,
                        notes);
        }
        std::printf("order levels (dBFS):");
        // Eight positions to a line, each as order:level[pattern].
        for (size_t o = 0; o < mix.OrderRms.size(); ++o)
            std::printf("%s%zu:%.0f[%d]", o % 8 == 0 ? "\n  " : "  ", o, Db(mix.OrderRms[o]),
                        module.get_order_pattern(static_cast<int32_t>(o)));
        std::printf("\n");
        for (const std::string& name : module.get_sample_names())
            std::printf("sample   %s\n", name.c_str());
        if (patterns) {
            for (int32_t p = 0; p < module.get_num_patterns(); ++p) {
                std::printf("pattern %d\n", p);
                for (int32_t r = 0; r < module.get_pattern_num_rows(p); ++r) {
                    std::printf("%02d |", r);
                    // Cells are held to 13 characters so that the columns line up.
                    for (int32_t c = 0; c < module.get_num_channels(); ++c)
                        std::printf(" %s |", module.format_pattern_row_channel(p, r, c, 13).c_str());
                    std::printf("\n");
                }
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "describe_module: %s\n", e.what());
        return 1;
    }
    return 0;
}
