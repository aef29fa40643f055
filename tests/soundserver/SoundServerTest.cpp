// The real intro heard through a sound server of the test's own: the sounds as the mixer makes
// them, soon after their calls; and the server going away, coming back, coming late and missing.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <sstream>

#include "tests/soundserver/LatencyProbe.h"
#include "tests/soundserver/SoundServer.h"
#include "tests/support/Fixtures.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

#define SKIP_WITHOUT_SERVER_TOOLS()                                                                          \
    if (const std::string missing = MissingServerTools(); !missing.empty())                                  \
    GTEST_SKIP() << "needs " << missing << " (Debian packages pulseaudio, pulseaudio-utils, xvfb, xdotool)"

// How long after its call a sound may arrive before something is plainly wrong: six frames. The
// program's buffer and the server's take well under one (the benchmark bench/soundserver measures
// them against one frame and the server's own); a buffer far larger than the one asked for, or a
// mixer that waits for something, takes longer.
constexpr double PlainlyLateMs = 100.0;

#ifdef QV_SANITIZED_BUILD
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif

// The intro heard through the server: the decrunch and a key's tune arrive at the sink as the
// program's mixer makes them, after the calls that start them, and soon after.
TEST(SoundServerPath, TheDecrunchAndAKeysTuneAreHeardSoonAfterTheirCalls) {
    SKIP_WITHOUT_SERVER_TOOLS();
    TScratchDir dir;
    TLatencyRun run;
    // What is wrong with a run, or nothing.
    auto trouble = [](const TLatencyRun& r) -> std::string {
        if (!r.Error.empty()) return r.Error;
        if (!r.TuneFound) return "the tune's match only " + std::to_string(r.TuneScore);
        // A sanitizer's build is too slow for its times to say anything of the program's: there the
        // sounds need only be heard.
        if (SanitizedBuild) return {};
        // The clocks of the trace and the recording agree to within a millisecond: no sound is
        // heard before the call that starts it.
        if (r.DecrunchCallMs < -1.0 || r.TuneCallMs < -1.0) return "a sound before its call";
        // Nor long after it, nor long after the frame that goes with it (the decrunch's first, the
        // first after the key).
        for (const double ms : {r.DecrunchCallMs, r.TuneCallMs, r.DecrunchMs, r.TuneMs})
            if (ms > PlainlyLateMs) return "a sound " + std::to_string(ms) + " ms late";
        return {};
    };
    // A machine loaded by other work now and then holds a buffer back or breaks the sound up,
    // which delays it or spoils the tune's match: up to three runs, each one's trouble said. A
    // program that is late every time fails all three.
    std::string problem;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        run = MeasureIntroLatency(dir.Path() / std::to_string(attempt));
        std::printf(
            "run %d: present to sound: decrunch %.1f ms, tune change %.1f ms; call to sound: decrunch "
            "%.1f ms, tune %.1f ms; the server's click %.1f ms; matches %.3f, %.3f (%s)\n",
            attempt, run.DecrunchMs, run.TuneMs, run.DecrunchCallMs, run.TuneCallMs, run.ClickMs,
            run.DecrunchScore, run.TuneScore, run.Granted.c_str());
        problem = trouble(run);
        if (problem.empty()) break;
        std::printf("run %d: %s\n", attempt, problem.substr(0, problem.find('\n')).c_str());
    }
    EXPECT_EQ(problem, "");
}

// ---- the server going away, coming back, coming late, missing ----

// How soon the program must end once told to: generous, for the sanitizer builds and a busy
// machine; a hang exceeds it by minutes.
constexpr int EndWithinMs = 15'000;
// Presents over which the CPU time is taken: one second of show.
constexpr size_t CpuWindowPresents = 60;

// The intro on a display of its own and a server of its own, which the case starts, stops and
// starts again as it likes.
class ServerChange : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = MissingServerTools(); !missing.empty())
            GTEST_SKIP() << "needs " << missing
                         << " (Debian packages pulseaudio, pulseaudio-utils, xvfb, xdotool)";
        ASSERT_FALSE(X.Display.empty());
        fs::create_directories(Dir.Path() / "run");
    }
    void Launch() {
        Intro =
            std::make_unique<TIntroProcess>(Dir.Path() / "run", ThroughServer(X, Server.ClientEnvironment()));
    }
    size_t Presents() const { return ParseTrace(Intro->Output()).Presents.size(); }
    // Waits for n more presents: the show goes on.
    bool MorePresents(size_t n) {
        const size_t target = Presents() + n;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(IntroTimeoutMs);
        while (Presents() < target) {
            if (std::chrono::steady_clock::now() > deadline || Intro->Exited()) return false;
            if (!Intro->WaitForOutput("\n\x01", 100) && Presents() >= target) break;
        }
        return true;
    }
    // The share of one core the intro uses over the next second of show, -1 if the show stopped.
    double CpuShare() {
        const double cpu0 = CpuMs(Intro->Pid());
        const int64_t t0 = BootNs();
        if (!MorePresents(CpuWindowPresents)) return -1;
        return (CpuMs(Intro->Pid()) - cpu0) / (static_cast<double>(BootNs() - t0) / 1e6);
    }
    // A key still changes the tune: the window's thread is not stuck.
    bool KeyChangesTune() {
        const size_t before = ParseTrace(Intro->Output()).MusicPlays.size();
        for (int attempt = 0; attempt < 5; ++attempt) {
            X.Run("xdotool search --name '^QVVororEve1$' windowfocus key " + std::string(ChangeKey));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (std::chrono::steady_clock::now() < deadline) {
                Intro->WaitForOutput("\n\x01", 100);
                if (ParseTrace(Intro->Output()).MusicPlays.size() > before) return true;
            }
        }
        return false;
    }
    // Whether the sink hears anything of the intro over the next half second.
    bool Heard() {
        TMonitorRecorder recorder(Server);
        if (!recorder.Start()) return false;
        if (!recorder.WaitUntilCovered(BootNs() + 500'000'000, 5'000)) return false;
        for (float v : recorder.Samples())
            if (v != 0.0f) return true;
        return false;
    }
    void EndsCleanly() {
        const auto start = std::chrono::steady_clock::now();
        Intro->Signal(SIGTERM);
        ASSERT_TRUE(Intro->WaitForExit(EndWithinMs)) << Intro->Output();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(EndWithinMs));
        EXPECT_EQ(Intro->ExitStatus(), 128 + SIGTERM) << Intro->Output(); // a quit signal's status
        EXPECT_EQ(FilesBesidesFrames(Dir.Path() / "run"), std::vector<std::string>{});
        // Nothing but the trace on standard error: no word from the sound library.
        std::istringstream lines(Intro->Output());
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind("qv-timing: ", 0), 0u) << line;
    }
    TScratchDir Dir;
    TPulseServer Server{Dir.Path() / "pulse"};
    TXvfb X;
    std::unique_ptr<TIntroProcess> Intro;
};

struct TStopCase {
    const char* Label;
    int Signal;         // how the server ends: SIGTERM as a user's stop, SIGKILL as a crash
    bool DuringTheWait; // while the window's thread waits for the spoken effect to end
};

void PrintTo(const TStopCase& c, std::ostream* os) {
    *os << c.Label;
}

class ServerStopped : public ServerChange, public ::testing::WithParamInterface<TStopCase> {};

// The server ends while the show plays (also while the window's thread waits for an effect) and
// comes back: the show goes on, with no thread spinning and the keys working, and the program ends
// normally.
TEST_P(ServerStopped, TheShowGoesOnWithoutSpinningAndEndsNormally) {
    ASSERT_TRUE(Server.Start()) << Server.Log();
    Launch();
    ASSERT_TRUE(Intro->WaitForOutput("qv-timing: present 30 ", IntroTimeoutMs)) << Intro->Output();
    ASSERT_TRUE(Heard()) << "the intro was not heard before the stop";
    const double playing = CpuShare();
    ASSERT_GE(playing, 0) << Intro->Output();
    // The waiting play ends when its voice has played: with the server gone, nothing plays it.
    if (GetParam().DuringTheWait) {
        ASSERT_TRUE(Intro->WaitForOutput("PlayWave+wait Commodore", IntroTimeoutMs)) << Intro->Output();
    }
    const auto stop = std::chrono::steady_clock::now();
    Server.Stop(GetParam().Signal);
    ASSERT_TRUE(MorePresents(1)) << "the show stopped with the server\n" << Intro->Output();
    // The spoken effect lasts about 6 s: the wait ends no later than a hang's bound after it.
    const auto resumedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stop)
            .count();
    EXPECT_LT(resumedMs, EndWithinMs);
    const double stopped = CpuShare();
    ASSERT_GE(stopped, 0) << "the show stopped with the server\n" << Intro->Output();
    EXPECT_LT(stopped, playing + 0.5) << "a thread spins without the server";
    ASSERT_TRUE(Server.Start()) << Server.Log();
    const double restarted = CpuShare();
    ASSERT_GE(restarted, 0) << Intro->Output();
    EXPECT_LT(restarted, playing + 0.5);
    EXPECT_TRUE(KeyChangesTune()) << Intro->Output();
    std::printf(
        "the next frame %lld ms after the stop; CPU: %.2f of a core playing, %.2f without the server, %.2f "
        "after its return; %s\n",
        static_cast<long long>(resumedMs), playing, stopped, restarted,
        Heard() ? "heard again" : "silent after the return");
    EndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerStopped,
                         ::testing::Values(TStopCase{"Stopped", SIGTERM, false},
                                           TStopCase{"Crashed", SIGKILL, false},
                                           TStopCase{"CrashedDuringTheWait", SIGKILL, true}),
                         [](const auto& info) { return std::string(info.param.Label); });

struct TAbsentCase {
    const char* Label;
    bool StartsLate; // the server starts once the show runs
};

void PrintTo(const TAbsentCase& c, std::ostream* os) {
    *os << c.Label;
}

class ServerAbsent : public ServerChange, public ::testing::WithParamInterface<TAbsentCase> {};

// No server when the intro starts: it runs silently as without a sound card, and one that comes
// later neither stops nor slows the show.
TEST_P(ServerAbsent, TheShowRunsSilentlyAndEndsNormally) {
    Launch();
    ASSERT_TRUE(Intro->WaitForOutput("qv-timing: present 30 ", IntroTimeoutMs)) << Intro->Output();
    const double silent = CpuShare();
    ASSERT_GE(silent, 0) << Intro->Output();
    if (GetParam().StartsLate) {
        ASSERT_TRUE(Server.Start()) << Server.Log();
        const double late = CpuShare();
        ASSERT_GE(late, 0) << Intro->Output();
        EXPECT_LT(late, silent + 0.5);
        std::printf("CPU: %.2f of a core without the server, %.2f after it came; %s\n", silent, late,
                    Heard() ? "heard once it came" : "silent after it came");
    }
    EXPECT_TRUE(KeyChangesTune()) << Intro->Output();
    EndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Starts, ServerAbsent,
                         ::testing::Values(TAbsentCase{"Missing", false}, TAbsentCase{"StartedLate", true}),
                         [](const auto& info) { return std::string(info.param.Label); });

} // namespace
} // namespace qv::test
