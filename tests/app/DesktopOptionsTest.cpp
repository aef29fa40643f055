// The intro's desktop options on its command line: each option's effect on what the program is
// given, and the errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace qv::test {
namespace {

// Parses arguments with the default option table and reads the resulting settings from the Options
// of the returned TCommandLine: the window mode and display number, the calm show and the verbose
// flag. The first test fixes the defaults, and the next one compares all four settings for each
// argument list, so an option that touches a neighbour's setting is caught. The remaining tests
// cover refused spellings, refused monitor numbers and the help text.
TEST(DesktopOptions, NoArgumentsIsTheFullScreenShowOnTheFirstDisplay) {
    const TCommandLine c = ParseCommandLine({});
    EXPECT_EQ(c.Action, TCommandAction::Run);
    EXPECT_FALSE(c.Options.Window.Windowed);
    EXPECT_EQ(c.Options.Window.Display, 0);
    EXPECT_FALSE(c.Options.Show.Calm);
    EXPECT_FALSE(c.Options.Verbose);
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
        {{"--disp=5"}, false, false, false, 5}, // an unambiguous beginning
        {{"--calm", "--window", "--display", "1", "--verbose"}, true, true, true, 1},
        {{"--display=3", "--display=1"}, false, false, false, 1}, // the last one counts
    };
    for (const TCase& c : cases) {
        // Names the case in a failure by its first argument, so no case may have an empty list.
        SCOPED_TRACE(c.Args.front());
        const TCommandLine p = ParseCommandLine(c.Args);
        EXPECT_EQ(p.Action, TCommandAction::Run) << p.Error;
        EXPECT_EQ(p.Options.Window.Windowed, c.Windowed);
        EXPECT_EQ(p.Options.Show.Calm, c.Calm);
        EXPECT_EQ(p.Options.Verbose, c.Verbose);
        EXPECT_EQ(p.Options.Window.Display, c.Display);
    }
}

// Unlike the fixture table of the command-line tests, this table gives --window no short letter,
// so -w is unknown.
TEST(DesktopOptions, LookAlikesAreUsageErrors) {
    for (const std::string arg :
         {"--windowed", "--displays=1", "--Window", "-w", "window", "--calm=yes", "--verbose=1"}) {
        const TCommandLine p = ParseCommandLine({arg});
        EXPECT_EQ(p.Action, TCommandAction::UsageError) << arg;
        EXPECT_EQ(p.Error.find('\n'), std::string::npos) << p.Error;
    }
}

TEST(DesktopOptions, ABadMonitorNumberIsOneLineNamingIt) {
    // The accepted numbers end at 63, so 64 is the first one too high. "001" is refused although
    // its value would be 1, and "-1" and "--window" are taken as the value rather than as options.
    const std::vector<std::vector<std::string>> cases = {
        {"--display"},        {"--display", "-1"}, {"--display", "x"},
        {"--display="},       {"--display=64"},    {"--display=1.5"},
        {"--display", "001"}, {"--display= 1"},    {"--display", "--window"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        const TCommandLine p = ParseCommandLine(args);
        EXPECT_EQ(p.Action, TCommandAction::UsageError);
        // Holds for a missing value as well as for a bad one: both messages must name the option.
        EXPECT_NE(p.Error.find("--display"), std::string::npos) << p.Error;
        EXPECT_EQ(p.Error.find('\n'), std::string::npos) << p.Error;
    }
}

TEST(DesktopOptions, HelpNamesEveryOption) {
    const std::string help = IntroHelpText();
    for (const char* name : {"--window", "--display=N", "--calm", "--verbose", "Alt+Enter"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

} // namespace
} // namespace qv::test
