// The soak: drives the harness, checks every main-scene frame against the previous one, samples memory.
#include "tools/soak/Soak.h"

#include <cstdarg>
#include <cstdio>
#include <random>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// This test needs an #if of its own: a preprocessor without __has_feature could not parse the call
// on the same line as the defined test.
#define QV_SOAK_ASAN 1
#endif
#endif
#if defined(QV_SOAK_ASAN)
// The sanitizer's own heap count (its header is not shipped with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

#include "app/MainForm.h"
#include "tools/harness/Harness.h"

namespace qv {

// Plays the show under a harness with random but repeatable key presses and checks that its state
// moves by fixed rules from frame to frame. The harness hands each frame record to the checker,
// which compares it with the one before and counts frames, events and violations straight into the
// report; the frame count there in turn paces the keys and memory samples. Keys must be announced
// to the checker before they are sent. Memory is compared between two points with the same tune
// loaded, so that a difference points to growth rather than to another tune.
TMemorySample SampleMemory(uint64_t mainFrame) {
    TMemorySample s;
    s.MainFrame = mainFrame;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long long size = 0, resident = 0;
        // The second field of statm counts resident pages, not bytes, hence the page size.
        if (std::fscanf(f, "%llu %llu", &size, &resident) == 2)
            s.ResidentBytes = resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    }
#if defined(QV_SOAK_ASAN)
    s.HeapBytes = __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    // glibc counts arena blocks and large blocks mapped on their own separately, so the two are
    // added.
    s.HeapBytes = info.uordblks + info.hblkhd;
#endif
    return s;
}

namespace {

// Ball play area and big-font path (pixels, top-left corners): what a presented frame may show.
constexpr double LeftWall = 74, RightWall = 456, ExitLine = 640, Ceiling = 9, Floor = 354;
constexpr double LetterStartX = 880, WaveTop = 40, WaveBottom = 120;
constexpr double WidestLetter = 240; // the logo picture
constexpr size_t BallsInPlay = 5;
// Letters touch one another from just left of the screen (a letter lives while X >= -width) to
// the spawn point: at most (880 + 240) / 60 narrow letters, one more being born.
constexpr size_t MaxLetters = static_cast<size_t>((LetterStartX + WidestLetter) / 60) + 2;
// Positions are computed in doubles; this absorbs rounding for a sprite resting exactly on a
// limit.
constexpr double Slack = 1e-9;

// What the next counted frame must show after a group of key presses: filled by ExpectKeys, used
// up by CheckKeys.
struct TKeyExpectation {
    bool Pending = false;
    int32_t Tune = 0;     // 1..10, 0 when no tune key was pressed
    bool FlipSfx = false; // an odd number of s presses
    bool SfxBefore = false;
};

class TChecker {
  public:
    TChecker(const TSoakOptions& options, TSoakReport& report) : FOptions(options), FReport(report) {}

    // Until the main scene appears, frames are ignored; after that any other scene is a violation,
    // and its record does not replace the previous one.
    void Frame(const TFrameRecord& r) {
        if (r.SceneState != StateMain) {
            if (FSeenMain) Violation("left the main scene for state %d", r.SceneState);
            return;
        }
        FSeenMain = true;
        // A tick presented again has its sprites checked but is neither counted nor compared,
        // since the step rules expect one move per tick.
        const bool sameTick = FHavePrev && r.Tick == FPrev.Tick;
        if (!sameTick) ++FReport.MainFrames;
        CheckSprites(r);
        if (r.CurrentMod < 1 || r.CurrentMod > 10) Violation("tune %d out of 1..10", r.CurrentMod);
        if (FHavePrev && !sameTick) {
            if (r.Tick != FPrev.Tick + 1) Violation("tick %llu follows %llu", Ull(r.Tick), Ull(FPrev.Tick));
            CheckScrollers(FPrev, r);
            CheckKeys(r);
            if (r.CurrentMod != FPrev.CurrentMod) ++FReport.TuneChanges;
        }
        FPrev = r;
        // Saved along with the frame because a spawn changes LastLetterWidth: the next frame's
        // spawn test needs the width from before that frame.
        FPrevLastLetterWidth = LastLetterWidth;
        FHavePrev = true;
    }

    // Call this before sending the keys, since it notes the effects switch as it stands now. The
    // last digit wins and pairs of s cancel out: "s3s0" expects tune 10 and an unchanged switch.
    void ExpectKeys(const std::string& keys) {
        FKeys = {};
        FKeys.Pending = true;
        FKeys.SfxBefore = static_cast<bool>(SfxEnabled);
        for (const char c : keys) {
            if (c == 's')
                FKeys.FlipSfx = !FKeys.FlipSfx;
            else
                FKeys.Tune = c == '0' ? 10 : c - '0';
        }
    }

    // Arguments must match the printf format, so 64-bit values go through Ull. The count goes up
    // on each call, but texts are kept only up to MaxViolationsKept, each cut to 255 characters
    // before the frame prefix is added.
    void Violation(const char* format, ...) {
        ++FReport.ViolationCount;
        if (FReport.Violations.size() >= FOptions.MaxViolationsKept) return;
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        FReport.Violations.push_back("main frame " + std::to_string(FReport.MainFrames) + ": " + text);
    }

  private:
    static unsigned long long Ull(uint64_t v) { return static_cast<unsigned long long>(v); }

    void CheckSprites(const TFrameRecord& r) {
        size_t balls = 0, letters = 0;
        for (const TSpriteRecord& s : r.Sprites) {
            if (s.Class == "TBall") {
                ++balls;
                if (s.X < LeftWall - Slack || s.X > ExitLine + Slack || s.Y < Ceiling - Slack ||
                    s.Y > Floor + Slack)
                    Violation("ball at (%.4f, %.4f) outside the play area", s.X, s.Y);
            } else if (s.Class == "TGrowBall") {
                ++balls;
                // Leaving balls put their successors at 74 + r(456), 9 + r(114); the first five are
                // further in. Invisible in its creation frame (cell 7), then cells 5 down to 0.
                if (s.X < LeftWall || s.X >= LeftWall + 456 || s.Y < Ceiling || s.Y >= Ceiling + 114 + 26)
                    Violation("growing ball at (%.4f, %.4f) outside the places it is made at", s.X, s.Y);
                // Cell 7 marks the creation frame, so the later cells of the same ball add nothing
                // to the count.
                if (s.Cell == 7) ++FReport.BallsReplaced;
                if (s.Cell < 0 || s.Cell > 7 || s.Cell == 6) Violation("growing ball shows cell %d", s.Cell);
            } else if (s.Class == "TBigFont") {
                ++letters;
                // A new letter waits at Y 0, above the wave's range of 40 to 120, and at the very
                // X that moved letters must have left, so it needs this exemption.
                const bool fresh = s.X == LetterStartX && s.Y == 0; // spawned after this frame's moves
                if (!fresh && (s.X >= LetterStartX || s.X < -WidestLetter || s.Y < WaveTop - Slack ||
                               s.Y > WaveBottom + Slack))
                    Violation("letter at (%.4f, %.4f) off the wave path", s.X, s.Y);
            } else {
                Violation("a sprite of class %s", s.Class.c_str());
            }
        }
        // Growing and full balls count together, so a leaving ball and its successor must change
        // places within one frame.
        if (balls != BallsInPlay) Violation("%zu balls in play", balls);
        // The limit is 20: (880 + 240) / 60 is cut to 18, plus 2.
        if (letters > MaxLetters) Violation("%zu letters alive", letters);
        if (r.Sprites.size() > FReport.MaxSprites) FReport.MaxSprites = r.Sprites.size();
        if (letters > FReport.MaxLetters) FReport.MaxLetters = letters;
    }

    // Works out from the previous record where each scroller must be now. In the frame that starts
    // them the strips already take their first step, from offset 1 to 2 and to 3.
    void CheckScrollers(const TFrameRecord& prev, const TFrameRecord& r) {
        if (prev.ScrollersActive && !r.ScrollersActive) Violation("the scrollers stopped");
        if (!r.ScrollersActive) {
            if (r.URLOffset != 1 || r.GreetingsOffset != 1 || r.BigFontTextPos != 0)
                Violation("scrollers moved before they started");
            return;
        }
        // Strips: each frame one step (1 and 2 pixels); past the bitmap's width the offset is 0.
        const int32_t url = prev.URLOffset + 1 > URLWidth ? 0 : prev.URLOffset + 1;
        // An offset equal to the width is still allowed: for a width of 100, 98 goes to 100, and
        // both 99 and 100 go to 0.
        const int32_t greet = prev.GreetingsOffset + 2 > GreetingsWidth ? 0 : prev.GreetingsOffset + 2;
        if (r.URLOffset != url)
            Violation("URL offset %d after %d (width %d)", r.URLOffset, prev.URLOffset, URLWidth);
        if (r.GreetingsOffset != greet)
            Violation("greetings offset %d after %d (width %d)", r.GreetingsOffset, prev.GreetingsOffset,
                      GreetingsWidth);
        if (r.URLOffset == 0 && prev.URLOffset != 0) ++FReport.URLWraps;
        if (r.GreetingsOffset == 0 && prev.GreetingsOffset != 0) ++FReport.GreetingsWraps;

        // Big font: the spacing grows by 4 a frame; once it reaches the width of the letter made
        // last, the next character is spawned and the spacing starts at 0; after the last
        // character comes the first. The very first call spawns at once (no letter made yet).
        const int32_t spacing = prev.ScrollersActive ? prev.BigFontSpacing + 4 : 4;
        // With a last letter 60 wide the spacing runs 4, 8 and so on to 60, so the next spawn
        // comes 15 frames later; a width of 62 takes 16, as 60 is still too small.
        const bool spawn = !prev.ScrollersActive || spacing >= FPrevLastLetterWidth;
        if (spawn) {
            // Positions count from 1, and 0 means that no character has been taken yet; after the
            // last one the position returns to 1, not 0.
            const int32_t pos = prev.BigFontTextPos + 1 > BigFontTextLength ? 1 : prev.BigFontTextPos + 1;
            if (r.BigFontTextPos != pos || r.BigFontSpacing != 0)
                Violation("text position %d spacing %d after %d spacing %d (length %d, letter width %d)",
                          r.BigFontTextPos, r.BigFontSpacing, prev.BigFontTextPos, prev.BigFontSpacing,
                          BigFontTextLength, FPrevLastLetterWidth);
            ++FReport.LettersSpawned;
            // The first spawn also gives position 1 but comes from 0, so it is not a wrap.
            if (pos == 1 && prev.BigFontTextPos == BigFontTextLength) ++FReport.TextWraps;
        } else if (r.BigFontTextPos != prev.BigFontTextPos || r.BigFontSpacing != spacing) {
            Violation("text position %d spacing %d after %d spacing %d (letter width %d)", r.BigFontTextPos,
                      r.BigFontSpacing, prev.BigFontTextPos, prev.BigFontSpacing, FPrevLastLetterWidth);
        }
    }

    // Runs once per group of keys. After key 0 both tune 10 and its successor pass, which is 10 %
    // 10 + 1 = 1.
    void CheckKeys(const TFrameRecord& r) {
        if (!FKeys.Pending) return;
        FKeys.Pending = false;
        // The tune timer may have moved on right after the key.
        if (FKeys.Tune != 0 && r.CurrentMod != FKeys.Tune && r.CurrentMod != FKeys.Tune % 10 + 1)
            Violation("tune %d after its key, %d expected", r.CurrentMod, FKeys.Tune);
        // The inner != acts as an exclusive or: the switch must differ from its old state exactly
        // when the number of s presses was odd.
        if (static_cast<bool>(SfxEnabled) != (FKeys.SfxBefore != FKeys.FlipSfx))
            Violation("effects switch %d after the keys", static_cast<int>(static_cast<bool>(SfxEnabled)));
    }

    const TSoakOptions& FOptions;
    TSoakReport& FReport;
    TFrameRecord FPrev;
    int32_t FPrevLastLetterWidth = 0;
    bool FHavePrev = false, FSeenMain = false;
    TKeyExpectation FKeys;
};

} // namespace

TSoakReport RunSoak(const TSoakOptions& options, const std::function<void(const TMemorySample&)>& onSample) {
    TSoakReport report;
    TChecker checker(options, report);
    TShowHarness harness(options.ShowSeed);
    // Set before Start so that no frame escapes the checker. The callback holds references to the
    // checker, which itself refers to the report, so both are declared before the harness.
    harness.OnFrame = [&](const TFrameRecord& r, const TSurface16&) { checker.Frame(r); };
    harness.Start();

    auto sample = [&](uint64_t mainFrame) {
        const TMemorySample s = SampleMemory(mainFrame);
        report.Samples.push_back(s);
        if (onSample) onSample(s);
        return s;
    };
    auto press = [&](const std::string& keys) {
        // The expectation comes first because it reads the effects switch before the keys can
        // change it.
        checker.ExpectKeys(keys);
        for (const char c : keys) {
            harness.Key(c);
            ++report.KeyPresses;
            (c == 's' ? report.EffectToggles : report.TuneKeys)++;
        }
    };
    // Runs until `count` more main-scene frames have been checked; false if the program stalled.
    auto runMain = [&](uint64_t count) {
        // The checker raises MainFrames from inside RunFrames; as repeated ticks do not count,
        // this may take more presented frames than asked for.
        const uint64_t target = report.MainFrames + count;
        while (report.MainFrames < target)
            if (!harness.RunFrames(1)) return false;
        return true;
    };
    // The same tune freshly loaded at both memory samples, so the module's buffers match.
    constexpr uint64_t Settle = 60;
    // Key 0 selects tune 10 and counts in the report like any other key. The sample is taken even
    // if the run stalls, and the flag returned with it tells the caller.
    auto settledSample = [&]() {
        press("0");
        const bool ok = runMain(Settle);
        return std::make_pair(ok, sample(report.MainFrames));
    };

    bool ok = harness.RunUntil([](const TFrameRecord& r) { return r.SceneState == StateMain; }, 20'000);
    if (!ok) checker.Violation("the main scene never came");
    const uint64_t total = options.MainFrames;
    // A tenth of a short run, at most 3000 frames: 10,000 frames warm up for 1000, 100,000 for
    // 3000.
    const uint64_t warmUp = std::min<uint64_t>(3000, total / 10);
    // Leaves room for the last settled sample: of 1000 frames the loop covers 940 and the final
    // settling the other 60. A run of 60 or fewer skips the loop.
    const uint64_t endAt = total > Settle ? total - Settle : 0;

    // The keys have their own seed, apart from the show's. The standard fixes the sequence of
    // mt19937, and plain modulo keeps the choices the same with every library, which its
    // distributions would not promise.
    std::mt19937 keyRandom(options.KeySeed);
    const std::string keyChoice = "0123456789s";
    // Gives 1 to twice the mean, for example 1 to 200 for a mean of 100; the lower bound of 1
    // keeps the modulo from dividing by zero.
    auto nextGap = [&] { return 1 + keyRandom() % (2 * std::max<uint32_t>(options.MeanKeyGap, 1)); };
    uint64_t nextKeyAt = report.MainFrames + nextGap();
    uint64_t nextSampleAt = options.SampleEvery;
    bool startTaken = false;

    while (ok && report.MainFrames < endAt) {
        // Memory is first taken once the scrollers run (their letters and strips exist).
        if (!startTaken && report.MainFrames >= warmUp && static_cast<bool>(ScrollersActive)) {
            auto [settled, s] = settledSample();
            ok = settled;
            report.Start = s;
            startTaken = true;
            // Settling has just run up to 60 frames and may have stalled or passed endAt, so the
            // loop condition must be tested again before anything else.
            continue;
        }
        if (report.MainFrames >= nextKeyAt) {
            // Mostly one key, sometimes a burst handled before the next frame.
            std::string keys(1, keyChoice[keyRandom() % keyChoice.size()]);
            // One time in eight, one to three keys join the first, so a burst has two to four.
            if (keyRandom() % 8 == 0)
                for (uint32_t extra = 1 + keyRandom() % 3; extra > 0; --extra)
                    keys += keyChoice[keyRandom() % keyChoice.size()];
            press(keys);
            nextKeyAt = report.MainFrames + nextGap();
        }
        if (options.SampleEvery > 0 && report.MainFrames >= nextSampleAt) {
            sample(report.MainFrames);
            // Advancing from the planned frame rather than the current one keeps samples on
            // multiples of SampleEvery; those missed during settling are caught up one per pass.
            nextSampleAt += options.SampleEvery;
        }
        // Single steps let keys and samples fall due at any frame.
        ok = runMain(1);
    }
    if (ok) {
        auto [settled, s] = settledSample();
        ok = settled;
        report.End = s;
        // A run too short for a starting sample uses the end for both, so the reported change is
        // zero.
        if (!startTaken) report.Start = report.End;
    }
    // Also reached when the main scene never came, so such a report carries both messages.
    if (!ok) checker.Violation("the program stalled or ended before the last frame");
    // The count may exceed the total: the first settling can carry the run past endAt, and the
    // last one still adds its 60 frames.
    report.Completed = ok && report.MainFrames >= total;
    report.TotalFrames = harness.Frames();
    report.ShowSeconds = harness.Clock().NowUs() / 1e6;
    report.ExitCode = harness.Finish();
    return report;
}

std::string FormatSoakReport(const TSoakOptions& options, const TSoakReport& r) {
    // Returns a double so that the changes below can be negative; subtracting the unsigned byte
    // counts would wrap round when memory shrinks.
    auto mib = [](uint64_t bytes) { return bytes / 1048576.0; };
    char text[2048];
    std::snprintf(
        text, sizeof text,
        "soak: %llu main-scene frames (%llu presented in all), %.1f s of show time (%.2f h), show seed %u, "
        "key seed %u\n"
        "keys: %llu pressed (%llu tune keys, %llu effect toggles), %llu tune changes\n"
        "sprites: at most %zu alive, at most %zu letters; %llu balls replaced, %llu letters spawned\n"
        "wraps: URL strip %llu, greetings strip %llu, big-font text %llu\n"
        "memory at main frame %llu: resident %.1f MiB, heap %.2f MiB\n"
        "memory at main frame %llu: resident %.1f MiB, heap %.2f MiB\n"
        "change: resident %+.2f MiB, heap %+.3f MiB\n"
        "violations: %llu; exit code %d; %s\n",
        static_cast<unsigned long long>(r.MainFrames), static_cast<unsigned long long>(r.TotalFrames),
        r.ShowSeconds, r.ShowSeconds / 3600, options.ShowSeed, options.KeySeed,
        static_cast<unsigned long long>(r.KeyPresses), static_cast<unsigned long long>(r.TuneKeys),
        static_cast<unsigned long long>(r.EffectToggles), static_cast<unsigned long long>(r.TuneChanges),
        r.MaxSprites, r.MaxLetters, static_cast<unsigned long long>(r.BallsReplaced),
        static_cast<unsigned long long>(r.LettersSpawned), static_cast<unsigned long long>(r.URLWraps),
        static_cast<unsigned long long>(r.GreetingsWraps), static_cast<unsigned long long>(r.TextWraps),
        static_cast<unsigned long long>(r.Start.MainFrame), mib(r.Start.ResidentBytes),
        mib(r.Start.HeapBytes), static_cast<unsigned long long>(r.End.MainFrame), mib(r.End.ResidentBytes),
        mib(r.End.HeapBytes), mib(r.End.ResidentBytes) - mib(r.Start.ResidentBytes),
        mib(r.End.HeapBytes) - mib(r.Start.HeapBytes), static_cast<unsigned long long>(r.ViolationCount),
        r.ExitCode, r.Completed ? "completed" : "NOT completed");
    std::string out = text;
    // Appended outside the fixed buffer, so their number is not bound by its size; the list may be
    // shorter than the count printed above, which includes violations whose text was not kept.
    for (const std::string& v : r.Violations)
        out += "  " + v + "\n";
    return out;
}

} // namespace qv
