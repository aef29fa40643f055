// qv_soak: the long soak of the whole program on the virtual clock, 1,000,000 main-scene frames
// by default (about 4.6 hours of show), with random tune and effects keys. Prints a memory line
// every sample and the report at the end; exit status 1 on any violation or an unfinished run.
//
//   qv_soak [--frames N] [--seed S] [--key-seed K] [--key-gap FRAMES] [--sample-every N]
//           [--max-growth-mib M]
//
// --max-growth-mib: the most the live heap may grow from the start sample to the end one (default
// 4). Like the intro it writes its font and module files into the working directory while it runs.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/soak/Soak.h"

namespace {

[[noreturn]] void Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "qv_soak: %s\nusage: qv_soak [--frames N] [--seed S] [--key-seed K] [--key-gap FRAMES]\n"
                 "               [--sample-every N] [--max-growth-mib M]\n",
                 problem.c_str());
    std::exit(2);
}

// A whole number from 0 to max, or a usage error that says the range (never an exception).
uint64_t Number(const std::string& option, const std::string& s, uint64_t max) {
    uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || end != s.data() + s.size() || v > max)
        Usage("bad " + option + " '" + s + "': give a whole number 0 to " + std::to_string(max));
    return v;
}

} // namespace

int main(int argc, char** argv) {
    qv::TSoakOptions options;
    double maxGrowthMib = 4;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) Usage("missing value after " + arg);
        const std::string value = argv[++i];
        // Frame counts stop at 24 hours of show, like the capture's lengths.
        constexpr uint64_t MaxFrames = 24ull * 3600 * 60;
        if (arg == "--frames")
            options.MainFrames = Number(arg, value, MaxFrames);
        else if (arg == "--seed")
            options.ShowSeed = static_cast<uint32_t>(Number(arg, value, UINT32_MAX));
        else if (arg == "--key-seed")
            options.KeySeed = static_cast<uint32_t>(Number(arg, value, UINT32_MAX));
        else if (arg == "--key-gap")
            options.MeanKeyGap = static_cast<uint32_t>(Number(arg, value, MaxFrames));
        else if (arg == "--sample-every")
            options.SampleEvery = Number(arg, value, MaxFrames);
        else if (arg == "--max-growth-mib")
            maxGrowthMib = static_cast<double>(Number(arg, value, 1 << 20));
        else
            Usage("unknown argument " + arg);
    }

    const qv::TSoakReport report = qv::RunSoak(options, [](const qv::TMemorySample& s) {
        std::printf("main frame %10llu: resident %8.1f MiB, heap %8.2f MiB\n",
                    static_cast<unsigned long long>(s.MainFrame), s.ResidentBytes / 1048576.0,
                    s.HeapBytes / 1048576.0);
        std::fflush(stdout);
    });
    std::printf("%s", qv::FormatSoakReport(options, report).c_str());
    const double growth =
        (static_cast<double>(report.End.HeapBytes) - static_cast<double>(report.Start.HeapBytes)) / 1048576.0;
    bool failed = !report.Completed || report.ViolationCount > 0 || report.ExitCode != 0;
    if (growth > maxGrowthMib) {
        std::printf("heap grew by %.2f MiB, more than %.0f MiB\n", growth, maxGrowthMib);
        failed = true;
    }
    return failed ? 1 : 0;
}
