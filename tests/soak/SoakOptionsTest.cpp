// The soak tool's command line: every number is range-checked, and a bad one ends with status 2
// and a line that names the option, before any work (never an uncaught exception).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/Fixtures.h"

namespace qv::test {
namespace {

struct TRun {
    int Status = -1; // exit status, -1 when ended by a signal
    std::string Out;
};

TRun RunSoakTool(const std::string& args) {
    TRun run;
    std::FILE* p = popen((std::string(QV_SOAK_TOOL) + " " + args + " 2>&1").c_str(), "r");
    if (!p) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        run.Out.append(buffer, n);
    const int rc = pclose(p);
    run.Status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return run;
}

TEST(SoakOptions, NumbersOutOfRangeAreUsageErrors) {
    TScratchDir dir;
    const struct {
        const char* Args;
        const char* Says;
    } cases[] = {
        {"--frames 99999999999999999999999", "bad --frames '99999999999999999999999'"},
        {"--frames 5184001", "bad --frames"},
        {"--frames -1", "bad --frames '-1'"},
        {"--frames 1e6", "bad --frames '1e6'"},
        {"--frames ''", "bad --frames ''"},
        {"--seed 4294967296", "bad --seed"},
        {"--key-seed 18446744073709551616", "bad --key-seed"},
        {"--key-gap 99999999999", "bad --key-gap"},
        {"--sample-every x", "bad --sample-every 'x'"},
        {"--max-growth-mib 9999999999", "bad --max-growth-mib"},
        {"--frames", "missing value after --frames"},
        {"--bogus 1", "unknown argument --bogus"},
    };
    for (const auto& c : cases) {
        const TRun run = RunSoakTool(c.Args);
        EXPECT_EQ(run.Status, 2) << c.Args << ": " << run.Out;
        EXPECT_NE(run.Out.find(c.Says), std::string::npos) << c.Args << ": " << run.Out;
        EXPECT_EQ(run.Out.find("terminate"), std::string::npos) << c.Args << ": " << run.Out;
    }
    EXPECT_TRUE(dir.Files().empty()) << "nothing was started";
}

} // namespace
} // namespace qv::test
