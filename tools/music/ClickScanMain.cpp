// click_scan <module> [--rate hz] [--min dB] [--context ms] [--margin dB] [--band hz] [--all]: lists
// the clicks of libopenmpt's render of a module with order, row, channel and instrument. A click
// counts when the mix and the channel it comes from both score from --min on; --all lists every
// transient of the mix from --min on, counted or not.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>

#include "tools/music/ClickScan.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: click_scan <module> [--rate hz] [--min dB] [--context ms] [--margin dB] "
                             "[--band hz] [--all]\n");
        return 2;
    }
    try {
        qv::music::TClickOptions options;
        int rate = 48000;
        bool all = false;
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--all") {
                all = true;
                continue;
            }
            if (i + 1 >= argc) throw std::runtime_error("missing value after " + a);
            const double v = std::stod(argv[++i]);
            if (a == "--rate")
                rate = static_cast<int>(v);
            else if (a == "--min")
                options.MinScoreDb = v;
            else if (a == "--context")
                options.ContextMs = v;
            else if (a == "--margin")
                options.PeakMarginDb = v;
            else if (a == "--band")
                options.LowBandHz = v;
            else
                throw std::runtime_error("unknown option " + a);
        }
        std::ifstream in(argv[1], std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        openmpt::module module(bytes);
        const std::vector<std::string> names =
            module.get_instrument_names().empty() ? module.get_sample_names() : module.get_instrument_names();
        const std::vector<qv::music::TAttributedClick> clicks = qv::music::ScanModule(bytes, rate, options);
        size_t counted = 0;
        for (const qv::music::TAttributedClick& click : clicks) {
            const bool counts = click.CountsAt(options.MinScoreDb);
            counted += counts;
            if (counts || all)
                std::printf("%s%s\n", counts ? "" : "(mix only) ",
                            qv::music::DescribeClick(click, names).c_str());
        }
        std::printf("%s: %zu clicks at %d Hz from %.1f dB\n", argv[1], counted, rate, options.MinScoreDb);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "click_scan: %s\n", e.what());
        return 1;
    }
    return 0;
}
