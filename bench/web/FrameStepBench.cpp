// Time of one main-scene frame of the whole program (moves, drawing, present to the headless
// window), the same source built natively and to WebAssembly, so the two can be compared on one
// machine: bench/web/compare.sh runs both and prints the ratio. Also times a plain copy of one
// 640x480 16-bit frame as the yardstick of the machine. Prints one line:
//   frame_us=<median microseconds per frame> copy_us=<median per copy> frames=<frames timed>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tools/harness/Harness.h"

namespace {

using TClock = std::chrono::steady_clock;

double Micros(TClock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    // The program writes its font and tune files into the working directory.
    const fs::path dir = fs::temp_directory_path() / "qv-frame-step-bench";
    fs::create_directories(dir);
    fs::current_path(dir);

    int status = 0;
    {
        qv::TShowHarness harness(1);
        harness.Start();
        uint64_t since = 0;
        const bool ready = harness.Showing() && harness.RunUntil(
                                                    [&](const qv::TFrameRecord& r) {
                                                        if (r.ScrollersActive && since == 0) since = r.Frame;
                                                        return since != 0 && r.Frame > since + 240;
                                                    },
                                                    20000);
        if (!ready) {
            std::fprintf(stderr, "frame_step_bench: the show did not reach the main scene\n");
            status = 1;
        } else {
            // Batches of 100 frames; the median of 20 batches.
            std::vector<double> frameBatches;
            for (int b = 0; b < 20; ++b) {
                const auto t0 = TClock::now();
                harness.RunFrames(100);
                frameBatches.push_back(Micros(TClock::now() - t0) / 100);
            }
            std::vector<uint16_t> from(640 * 480, 0x1234), to(640 * 480);
            std::vector<double> copyBatches;
            for (int b = 0; b < 20; ++b) {
                const auto t0 = TClock::now();
                for (int i = 0; i < 100; ++i) {
                    from[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
                    std::memcpy(to.data(), from.data(), from.size() * 2);
                }
                copyBatches.push_back(Micros(TClock::now() - t0) / 100);
            }
            std::printf("frame_us=%.2f copy_us=%.2f frames=2000 check=%u\n", Median(frameBatches),
                        Median(copyBatches), to[99]);
        }
        harness.Finish();
    }
    std::error_code ec;
    fs::current_path(fs::temp_directory_path(), ec);
    fs::remove_all(dir, ec);
    return status;
}
