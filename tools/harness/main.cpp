// show_harness: runs the intro headless on a virtual clock with a fixed seed, writes chosen frames
// as PNG and a per-frame trace.
//
//   show_harness --frames N --seed S --png-at 1,500,900-960:10 --out DIR --trace FILE
//                [--key FRAME:CHAR]... [--no-sprites] [--no-time] [--calm]
//
// Frames are counted as presents, from 1 (the display initialisation presents two black frames).
// Like the intro it writes its font and module files into the working directory while it runs.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "tools/common/Png.h"
#include "tools/harness/Harness.h"

namespace {

// Status 2 stands for a bad command line or a trace file that cannot be opened, while main returns
// 1 for a short run or a failed PNG. Because the call does not return, callers need no fallback
// value after it.
[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "show_harness: %s\n"
                 "usage: show_harness [--frames N] [--seed S] [--png-at LIST] [--out DIR] [--trace FILE]\n"
                 "                    [--key FRAME:CHAR]... [--no-sprites] [--no-time] [--calm]\n"
                 "  LIST: frame numbers and ranges, comma-separated: 1,500,900-960 or 900-960:10\n"
                 "  --calm: the calm decrunch, as the intro's --calm shows it\n",
                 problem);
    std::exit(2);
}

uint64_t ParseNumber(const std::string& s) {
    // The digit test comes first because std::stoull alone would accept a sign, turning -1 into a
    // huge number, and would stop quietly at the x of 12x.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos)
        Usage(("not a number: " + s).c_str());
    return std::stoull(s);
}

// Items may overlap or repeat, since the set keeps each frame once. Empty items, as in 1,,5, are
// skipped.
std::set<uint64_t> ParseFrameList(const std::string& list) {
    std::set<uint64_t> frames;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        // With no further comma the item runs to the end of the list; start then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        if (!item.empty()) {
            uint64_t step = 1;
            // The step is cut off before the dash is looked for, so both range ends are plain
            // numbers: 900-960:10 inserts 900, 910 and so on up to 960, seven frames.
            if (const size_t colon = item.find(':'); colon != std::string::npos) {
                step = ParseNumber(item.substr(colon + 1));
                item = item.substr(0, colon);
                if (step == 0) Usage("a step of 0");
            }
            if (const size_t dash = item.find('-'); dash != std::string::npos) {
                const uint64_t from = ParseNumber(item.substr(0, dash)),
                               to = ParseNumber(item.substr(dash + 1));
                for (uint64_t f = from; f <= to; f += step)
                    frames.insert(f);
            } else {
                frames.insert(ParseNumber(item));
            }
        }
        start = end + 1;
    }
    return frames;
}

} // namespace

int main(int argc, char** argv) {
    uint64_t frames = 2500;
    uint32_t seed = 1;
    std::set<uint64_t> pngAt;
    std::filesystem::path outDir = ".";
    std::string tracePath;
    // Sorted by frame, and keys given for the same frame stay in command-line order.
    std::multimap<uint64_t, char> keys;
    bool withSprites = true, withTime = true;
    qv::TShowOptions show;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Advances i past the option's value, so the loop does not read that value as an option.
        // Call it once per option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--frames")
            frames = ParseNumber(value());
        else if (arg == "--seed")
            seed = static_cast<uint32_t>(ParseNumber(value()));
        else if (arg == "--png-at")
            pngAt = ParseFrameList(value());
        else if (arg == "--out")
            outDir = value();
        else if (arg == "--trace")
            tracePath = value();
        else if (arg == "--key") {
            const std::string v = value();
            const size_t colon = v.find(':');
            // Exactly one character must follow the first colon: in 1500:c the colon is at 4 and
            // the size is 6.
            if (colon == std::string::npos || colon + 2 != v.size()) Usage("--key wants FRAME:CHAR");
            keys.insert({ParseNumber(v.substr(0, colon)), v[colon + 1]});
        } else if (arg == "--no-sprites")
            withSprites = false;
        else if (arg == "--no-time")
            withTime = false;
        else if (arg == "--calm")
            show.Calm = true;
        else
            Usage(("unknown argument " + arg).c_str());
    }

    std::error_code ec;
    if (!pngAt.empty()) std::filesystem::create_directories(outDir, ec);
    std::FILE* trace = nullptr;
    // With "-" the trace has stdout to itself, because the messages here go to stderr.
    if (tracePath == "-") {
        trace = stdout;
    } else if (!tracePath.empty()) {
        trace = std::fopen(tracePath.c_str(), "w");
        if (!trace) Usage(("cannot write " + tracePath).c_str());
    }

    int failures = 0;
    qv::TShowHarness harness(seed, show);
    // Set before Start, which already presents two frames; set later, the trace and --png-at would
    // miss frames 1 and 2.
    harness.OnFrame = [&](const qv::TFrameRecord& r, const qv::TSurface16& image) {
        if (trace) std::fprintf(trace, "%s\n", qv::FormatFrameRecord(r, withTime, withSprites).c_str());
        if (pngAt.count(r.Frame)) {
            char name[32];
            // The longest 64-bit number has 20 digits, so the name needs at most 31 bytes with its
            // terminator.
            std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(r.Frame));
            if (!qv::WritePng((outDir / name).string(), image)) {
                std::fprintf(stderr, "show_harness: cannot write %s\n", (outDir / name).string().c_str());
                ++failures;
            }
        }
    };
    harness.Start();
    if (!harness.Showing()) std::fprintf(stderr, "show_harness: the show did not start\n");
    // Keys for frame 0 go in right after start-up, before the first RunFrames call.
    for (auto it = keys.begin(); it != keys.end() && it->first == 0; it = keys.erase(it))
        harness.Key(it->second);
    while (harness.Frames() < frames) {
        if (!harness.RunFrames(1)) break;
        // The test is <= because the frame count may already be past a key's frame: start-up
        // presents two, so a key for frame 1 goes in after the first RunFrames call.
        while (!keys.empty() && keys.begin()->first <= harness.Frames()) {
            harness.Key(keys.begin()->second);
            keys.erase(keys.begin());
        }
    }
    // Read before Finish, so the comparison with the requested count does not depend on the
    // shut-down.
    const uint64_t reached = harness.Frames();
    const int code = harness.Finish();
    if (trace && trace != stdout) std::fclose(trace);
    std::fprintf(stderr, "show_harness: %llu frames, %.3f s of show time\n",
                 static_cast<unsigned long long>(reached), harness.Clock().NowUs() / 1e6);
    if (reached < frames) return 1;
    return failures ? 1 : code;
}
