// The soak in CI: 100,000 main-scene frames with random tune and effects keys. Every frame must
// keep five balls in play, a bounded number of letters on the wave path, and strip offsets and
// the text position stepping and wrapping as the show defines them; the live heap must end where
// it started; the run ends through the normal shut-down.
#include <gtest/gtest.h>

#include "tests/support/Fixtures.h"
#include "tools/soak/Soak.h"

namespace qv::test {
namespace {

TEST(Soak, HundredThousandMainSceneFramesKeepEveryRuleAndTheirMemory) {
    TScratchDir dir; // the program writes its files where it runs
    TSoakOptions options;
    options.MainFrames = 100'000;
    const TSoakReport report = RunSoak(options);
    const std::string text = FormatSoakReport(options, report);
    std::printf("%s", text.c_str());

    EXPECT_TRUE(report.Completed) << text;
    EXPECT_EQ(report.ViolationCount, 0u) << text;
    EXPECT_EQ(report.ExitCode, 0);
    EXPECT_TRUE(dir.Files().empty());

    // The run went through what it is meant to: keys of both kinds, replaced balls, and wraps of
    // both strips (the URL text passes in under two minutes, the greetings in about eight).
    EXPECT_GT(report.TuneKeys, 50u);
    EXPECT_GT(report.EffectToggles, 5u);
    EXPECT_GT(report.BallsReplaced, 100u);
    EXPECT_GT(report.URLWraps, 10u);
    EXPECT_GT(report.GreetingsWraps, 2u);

    // Same tune loaded at both samples: what is left is at most bookkeeping, not a leak per frame
    // or per key.
    const int64_t growth =
        static_cast<int64_t>(report.End.HeapBytes) - static_cast<int64_t>(report.Start.HeapBytes);
    EXPECT_LT(growth, 1 << 20) << text;
    RecordProperty("resident_start_bytes", std::to_string(report.Start.ResidentBytes));
    RecordProperty("resident_end_bytes", std::to_string(report.End.ResidentBytes));
}

} // namespace
} // namespace qv::test
