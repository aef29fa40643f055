// The real intro through a PulseAudio server of its own, RUNS times at the program's own buffer and
// RUNS times at the smallest buffer the server grants (PULSE_LATENCY_MSEC=1): median and worst of
// the time from a present to its sound (the decrunch's first frame, the frame after a key's tune
// change) and from the call that starts a sound to its sound, beside the server's own time for a
// click and the buffers it granted. Each run starts its own server, X server and intro.
//   bench_sound_latency [RUNS (default 10)]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/soundserver/LatencyProbe.h"
#include "tests/soundserver/SoundServer.h"

namespace {

using namespace qv::test;
namespace fs = std::filesystem;

// One figure over the runs: median and worst (the largest, or for a match the smallest).
struct TFigures {
    std::vector<double> Values;
    double Worst() const { return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end()); }
    void Print(const char* what, const char* unit = "ms", bool lowIsWorse = false) const {
        std::vector<double> v = Values;
        std::sort(v.begin(), v.end());
        const double median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        const int digits = lowIsWorse ? 3 : 1;
        std::printf("  %-32s median %7.*f %s, worst %7.*f %s  (", what, digits, median, unit, digits,
                    lowIsWorse ? v.front() : v.back(), unit);
        for (size_t i = 0; i < Values.size(); ++i)
            std::printf("%s%.*f", i ? " " : "", digits, Values[i]);
        std::printf(")\n");
    }
};

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    if (const std::string missing = MissingServerTools(); !missing.empty()) {
        std::fprintf(stderr, "bench_sound_latency: needs %s\n", missing.c_str());
        return 1;
    }
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base =
        fs::path(tmp && *tmp ? tmp : "/tmp") / ("qv-sound-latency-" + std::to_string(getpid()));
    struct TMode {
        const char* Label;
        std::vector<std::string> Extra;
    };
    const TMode modes[] = {{"the program's buffer", {}},
                           {"the smallest buffer granted", {"PULSE_LATENCY_MSEC=1"}}};
    int failed = 0;
    for (const TMode& mode : modes) {
        TFigures decrunch, tune, decrunchCall, tuneCall, click, decrunchMatch, tuneMatch;
        std::string granted;
        for (int i = 0; i < runs; ++i) {
            const fs::path dir = base / std::to_string(i);
            const TLatencyRun run = MeasureIntroLatency(dir, mode.Extra);
            fs::remove_all(dir);
            if (!run.Error.empty()) {
                std::fprintf(stderr, "run %d failed: %s\n", i + 1,
                             run.Error.substr(0, run.Error.find('\n')).c_str());
                ++failed;
                continue;
            }
            decrunch.Values.push_back(run.DecrunchMs);
            decrunchCall.Values.push_back(run.DecrunchCallMs);
            if (run.TuneFound) {
                tune.Values.push_back(run.TuneMs);
                tuneCall.Values.push_back(run.TuneCallMs);
            }
            click.Values.push_back(run.ClickMs);
            decrunchMatch.Values.push_back(run.DecrunchScore);
            tuneMatch.Values.push_back(run.TuneScore);
            granted = run.Granted;
        }
        std::printf("%s, %zu of %d runs (last granted: %s)\n", mode.Label, decrunch.Values.size(), runs,
                    granted.c_str());
        if (decrunch.Values.empty()) continue;
        decrunch.Print("present to sound, decrunch");
        decrunchCall.Print("call to sound, decrunch");
        // The tune is placed by its match, which a sound broken up by late buffers spoils.
        std::printf("  the tune change placed in %zu of %zu runs\n", tune.Values.size(),
                    decrunch.Values.size());
        if (!tune.Values.empty()) {
            tune.Print("present to sound, tune change");
            tuneCall.Print("call to sound, tune change");
        }
        click.Print("the server's click");
        decrunchMatch.Print("match of the decrunch", "", true);
        tuneMatch.Print("match of the tune", "", true);
        // The budget: one frame of the show, beyond what the server takes for a click.
        const double budget = 1000.0 / 60.0 + click.Worst();
        const double worst = std::max({decrunchCall.Worst(), tuneCall.Worst(), tune.Worst()});
        std::printf("  worst of the calls and the tune change %.1f ms: %s one frame plus the server's click "
                    "(%.1f ms)\n",
                    worst, worst <= budget ? "within" : "beyond", budget);
    }
    fs::remove_all(base);
    return failed == 0 ? 0 : 1;
}
