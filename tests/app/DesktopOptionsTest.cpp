// The intro's desktop options: each option's effect on what the program is given, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/DesktopOptions.h"

namespace qv::test {
namespace {

struct TParse {
    TDesktopOptions Options;
    std::vector<TOptionMatch> Matches; // one per argument looked at
    std::string Error;
};

// Runs the parser over a command line as the intro's main() does, stopping at the first error.
TParse Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "qvvororeve1");
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    TParse p;
    for (int i = 1; i < int(argv.size()); ++i) {
        p.Matches.push_back(ParseDesktopOption(int(argv.size()), argv.data(), i, p.Options, p.Error));
        if (p.Matches.back() == TOptionMatch::Error) break;
    }
    return p;
}

TEST(DesktopOptions, NoArgumentsIsTheFullScreenShowOnTheFirstDisplay) {
    const TParse p = Parse({});
    EXPECT_FALSE(p.Options.Window.Windowed);
    EXPECT_EQ(p.Options.Window.Display, 0);
    EXPECT_FALSE(p.Options.Show.Calm);
    EXPECT_FALSE(p.Options.Verbose);
}

TEST(DesktopOptions, EachOptionSetsItsOwnSettingOnly) {
    struct TCase {
        std::vector<std::string> Args;
        bool Windowed, Calm, Verbose;
        int32_t Display;
    };
    const std::vector<TCase> cases = {
        {{"--window"}, true, false, false, 0},
        {{"--calm"}, false, true, false, 0},
        {{"--verbose"}, false, false, true, 0},
        {{"--display", "1"}, false, false, false, 1},
        {{"--display=2"}, false, false, false, 2},
        {{"--display=0"}, false, false, false, 0},
        {{"--display", "63"}, false, false, false, 63},
        {{"--calm", "--window", "--display", "1", "--verbose"}, true, true, true, 1},
        {{"--display=3", "--display=1"}, false, false, false, 1}, // the last one counts
    };
    for (const TCase& c : cases) {
        const TParse p = Parse(c.Args);
        SCOPED_TRACE(c.Args.front());
        EXPECT_TRUE(p.Error.empty()) << p.Error;
        for (TOptionMatch m : p.Matches)
            EXPECT_EQ(m, TOptionMatch::Consumed);
        // "--display 1" is one option: its value is consumed with it.
        size_t separateValues = 0;
        for (size_t i = 0; i < c.Args.size(); ++i)
            separateValues += c.Args[i] == "--display";
        EXPECT_EQ(p.Matches.size(), c.Args.size() - separateValues);
        EXPECT_EQ(p.Options.Window.Windowed, c.Windowed);
        EXPECT_EQ(p.Options.Show.Calm, c.Calm);
        EXPECT_EQ(p.Options.Verbose, c.Verbose);
        EXPECT_EQ(p.Options.Window.Display, c.Display);
    }
}

TEST(DesktopOptions, OtherArgumentsAreLeftForTheRestOfTheCommandLine) {
    for (const std::string arg : {"--help", "--version", "--windowed", "--displays", "--Window", "-w",
                                  "window", "--calm=yes", "--verbose=1", ""}) {
        const TParse p = Parse({arg});
        ASSERT_EQ(p.Matches.size(), 1u);
        EXPECT_EQ(p.Matches[0], TOptionMatch::NotMine) << arg;
        EXPECT_TRUE(p.Error.empty());
    }
}

TEST(DesktopOptions, ABadMonitorNumberIsOneLineNamingIt) {
    const std::vector<std::vector<std::string>> cases = {
        {"--display"},        {"--display", "-1"}, {"--display", "x"},
        {"--display="},       {"--display=64"},    {"--display=1.5"},
        {"--display", "001"}, {"--display= 1"},    {"--display", "--window"}};
    for (const auto& args : cases) {
        const TParse p = Parse(args);
        SCOPED_TRACE(args.back());
        ASSERT_FALSE(p.Matches.empty());
        EXPECT_EQ(p.Matches.back(), TOptionMatch::Error);
        EXPECT_NE(p.Error.find("--display"), std::string::npos) << p.Error;
        EXPECT_EQ(p.Error.find('\n'), std::string::npos) << p.Error;
        if (args.size() > 1 || args[0].size() > 10) {
            EXPECT_NE(p.Error.find("'"), std::string::npos) << p.Error;
        }
    }
}

TEST(DesktopOptions, HelpNamesEveryOption) {
    const std::string help = DesktopOptionsHelp();
    for (const char* name : {"--window", "--display=N", "--calm", "--verbose", "Alt+Enter"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

} // namespace
} // namespace qv::test
