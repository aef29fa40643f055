// gen_pictures <outdir> [file ...]: writes the show's nine pictures and its icon into outdir.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tools/pictures/Files.h"
#include "tools/pictures/Pictures.h"

namespace {

using namespace qv::art;

struct TOutput {
    const char* Name;
    std::function<std::vector<uint8_t>()> Make;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_pictures <outdir> [file ...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::set<std::string> only(argv + 2, argv + argc);

    // The two ball strips share one painting pass; it is made only when one of them is wanted.
    TBallStrips balls;
    std::once_flag ballsMade;
    auto strips = [&]() -> const TBallStrips& {
        std::call_once(ballsMade, [&] { balls = MakeBallStrips(); });
        return balls;
    };
    // Palette entries, row order and trailing bytes of each file, as the show's loader expects them.
    const TOutput outputs[] = {
        {"BALLANIM.bmp",
         [&] {
             return EncodeBmp8(strips().Spin, {.PaletteEntries = 16, .TopDown = false, .TrailingBytes = 2});
         }},
        {"BIGLOGO.bmp",
         [] {
             return EncodeBmp8(MakeBigLogo(), {.PaletteEntries = 256, .TopDown = false, .TrailingBytes = 2});
         }},
        {"BACKGROUND.bmp",
         [] {
             return EncodeBmp8(MakeBackground(),
                               {.PaletteEntries = 256, .TopDown = false, .TrailingBytes = 0});
         }},
        {"BALLSHRINK.bmp",
         [&] {
             return EncodeBmp8(strips().Shrink, {.PaletteEntries = 16, .TopDown = false, .TrailingBytes = 2});
         }},
        {"BIGFONT.bmp",
         [] {
             return EncodeBmp8(MakeBigFont(), {.PaletteEntries = 212, .TopDown = false, .TrailingBytes = 2});
         }},
        {"C64RULES.bmp",
         [] {
             return EncodeBmp8(MakeVault(), {.PaletteEntries = 256, .TopDown = true, .TrailingBytes = 2});
         }},
        {"SC_LOGO.bmp",
         [] {
             return EncodeBmp8(MakeSmallLogo(),
                               {.PaletteEntries = 256, .TopDown = false, .TrailingBytes = 0});
         }},
        {"SC_DILDO.bmp",
         [] {
             return EncodeBmp8(MakeRocket(), {.PaletteEntries = 256, .TopDown = false, .TrailingBytes = 0});
         }},
        {"SC_GRUFFO.bmp",
         [] {
             return EncodeBmp8(MakeOldMan(), {.PaletteEntries = 92, .TopDown = false, .TrailingBytes = 2});
         }},
        {"MAINICON.ico",
         [] {
             const TIcon icon = MakeIcon();
             return EncodeIcon32x4(icon.Picture, icon.Transparent);
         }},
    };
    // The pictures are independent of each other, so several are painted at once. Each one's bytes
    // depend only on its own painting, never on the order or the number of workers.
    std::vector<const TOutput*> wanted;
    for (const TOutput& output : outputs)
        if (only.empty() || only.count(output.Name)) wanted.push_back(&output);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex report;
    auto work = [&] {
        for (size_t i; (i = next++) < wanted.size();) {
            const std::string path = dir + "/" + wanted[i]->Name;
            try {
                if (WriteFile(path, wanted[i]->Make())) continue;
                const std::lock_guard<std::mutex> lock(report);
                std::fprintf(stderr, "gen_pictures: cannot write %s\n", path.c_str());
            } catch (const std::exception& e) {
                const std::lock_guard<std::mutex> lock(report);
                std::fprintf(stderr, "gen_pictures: %s: %s\n", wanted[i]->Name, e.what());
            }
            failed = true;
        }
    };
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned w = 1; w < workers; ++w)
        pool.emplace_back(work);
    work();
    for (std::thread& t : pool)
        t.join();
    if (failed) return 1;
    return 0;
}
