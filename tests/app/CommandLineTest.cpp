// The intro's command line: the option table's reading rules (on the intro's own table and on a
// table with value options), the help and version texts, and what the answer writes where.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "QvVersion.h"
#include "app/CommandLine.h"

namespace qv::test {
namespace {

// Feeds argument lists to ParseCommandLine and compares the action and error text it returns, then
// checks the texts and exit statuses that follow from them. One table-driven suite uses the
// parser's default option table. A second passes in a fixture's table, whose handlers write into
// the fixture, so the effect of each option can be read after the parse. The last tests compare
// the help and version texts and run AnswerCommandLine on temporary files, reading back what went
// to each stream.
struct TParseCase {
    const char* Name;
    std::vector<std::string> Args;
    TCommandAction Action;
    std::string Error; // expected error line, for UsageError
};

// GoogleTest prints a parameter through its operator<< when it finds one, so a failing case shows
// its name. The operator has to stay in the namespace of TParseCase to be found.
std::ostream& operator<<(std::ostream& out, const TParseCase& c) {
    return out << c.Name;
}

class IntroCommandLine : public ::testing::TestWithParam<TParseCase> {};

TEST_P(IntroCommandLine, ReadsToTheActionAndError) {
    const TParseCase& c = GetParam();
    const TCommandLine parsed = ParseCommandLine(c.Args);
    EXPECT_EQ(parsed.Action, c.Action);
    // Compared for every action: the cases that do not fail expect an empty string, so a stray
    // error text beside Run, Help or Version fails too.
    EXPECT_EQ(parsed.Error, c.Error);
}

using enum TCommandAction;

// Grouped short options are read from left to right. In -hx the h ends the reading before x is
// seen, so the answer is Help; in -xh the x comes first and is the error, so h is never reached.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntroCommandLine,
    ::testing::Values(
        TParseCase{"NoArgumentsRunsTheShow", {}, Run, ""},
        TParseCase{"DoubleDashAloneRunsTheShow", {"--"}, Run, ""},
        TParseCase{"LongHelp", {"--help"}, Help, ""}, TParseCase{"ShortHelp", {"-h"}, Help, ""},
        TParseCase{"HelpAbbreviated", {"--he"}, Help, ""},
        TParseCase{"LongVersion", {"--version"}, Version, ""},
        TParseCase{"ShortVersion", {"-V"}, Version, ""},
        TParseCase{"VersionAbbreviated", {"--vers"}, Version, ""},
        // --help and --version end the reading, as in GNU programs; an error before them stands.
        TParseCase{"HelpStopsBeforeABadOption", {"--help", "--bogus"}, Help, ""},
        TParseCase{"ShortHelpFirstInAGroup", {"-hx"}, Help, ""},
        TParseCase{"BadOptionBeforeHelp", {"--bogus", "--help"}, UsageError, "unknown option '--bogus'"},
        TParseCase{"UnknownShortOptionInAGroup", {"-xh"}, UsageError, "unknown option '-x'"},
        TParseCase{"UnknownShortOption", {"-x"}, UsageError, "unknown option '-x'"},
        TParseCase{"NamesAreCaseSensitive", {"--HELP"}, UsageError, "unknown option '--HELP'"},
        TParseCase{"ThreeDashes", {"---help"}, UsageError, "unknown option '---help'"},
        TParseCase{"EmptyLongName", {"--=x"}, UsageError, "unknown option '--=x'"},
        TParseCase{"LongerThanTheName", {"--helpme"}, UsageError, "unknown option '--helpme'"},
        TParseCase{"FlagWithAValue", {"--help=yes"}, UsageError, "option '--help' takes no value"},
        TParseCase{"Argument", {"intro.mod"}, UsageError, "unexpected argument 'intro.mod'"},
        TParseCase{"EmptyArgument", {""}, UsageError, "unexpected argument ''"},
        TParseCase{"SingleDashIsAnArgument", {"-"}, UsageError, "unexpected argument '-'"},
        TParseCase{"OptionAfterDoubleDashIsAnArgument",
                   {"--", "--help"},
                   UsageError,
                   "unexpected argument '--help'"},
        // As getopt_long reads them: the options among the arguments first, then the first of the
        // arguments that are not options is the error.
        TParseCase{"HelpAfterAnArgument", {"intro.mod", "--help"}, Help, ""},
        TParseCase{
            "BadOptionAfterAnArgument", {"intro.mod", "--bogus"}, UsageError, "unknown option '--bogus'"},
        TParseCase{
            "FirstOfTwoArguments", {"one", "--calm", "two"}, UsageError, "unexpected argument 'one'"}));

// A table like the one the intro grows into: flags and an option with a value, two names that
// share a prefix.
struct TFixtureTable {
    bool Window = false, Verbose = false;
    std::string Display = "unset";
    // The handlers capture this, so the table belongs to the fixture object it was built in; in a
    // copied fixture they would still write to the first one. The names verbose and version share
    // the beginning "ver": --ver fits both, while --verb and --versi each fit one.
    std::vector<TOptionEntry> Table{
        {"help", 'h', nullptr, "show this help and exit", Help, {}},
        {"window", 'w', nullptr, "start in a window", Run,
         [this](TIntroOptions&, std::string_view) {
             Window = true;
             // A handler answers with an error line, and an empty string means the option was
             // accepted. It is spelled std::string() so that the return type deduced for the
             // lambda is a string and not a character pointer.
             return std::string();
         }},
        {"display", 'd', "N", "show on monitor N", Run,
         [this](TIntroOptions&, std::string_view value) {
             // The empty value needs its own test: find_first_not_of finds nothing in an empty
             // view and returns npos, just as it does for a value made of digits only.
             if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
                 return "bad --display '" + std::string(value) + "': give a monitor number";
             // Reached only by a value that passed the check, so after a refused one Display keeps
             // what it had, "unset" in the cases below.
             Display = value;
             return std::string();
         }},
        {"verbose", 0, nullptr, "say more", Run,
         [this](TIntroOptions&, std::string_view) {
             Verbose = true;
             return std::string();
         }},
        {"version", 'V', nullptr, "show the version and exit", Version, {}},
    };
};

// Besides the action and error, a case gives the state the handlers must leave in the fixture.
// That state counts for failing cases too: --window followed by a --display without a value is a
// usage error, yet Window is true because the first option was already applied.
struct TValueCase {
    const char* Name;
    std::vector<std::string> Args;
    TCommandAction Action;
    std::string Error;
    bool Window;
    std::string Display;
};

std::ostream& operator<<(std::ostream& out, const TValueCase& c) {
    return out << c.Name;
}

class TableCommandLine : public ::testing::TestWithParam<TValueCase> {};

TEST_P(TableCommandLine, AppliesEachOptionInTurn) {
    const TValueCase& c = GetParam();
    // A new fixture for each case keeps one case's options out of the next. It has to outlive the
    // parse, since the handlers write into it.
    TFixtureTable fixture;
    const TCommandLine parsed = ParseCommandLine(c.Args, fixture.Table);
    EXPECT_EQ(parsed.Action, c.Action);
    EXPECT_EQ(parsed.Error, c.Error);
    EXPECT_EQ(fixture.Window, c.Window);
    EXPECT_EQ(fixture.Display, c.Display);
}

// In -wd1 the flag w is applied and reading goes on in the same argument; d takes a value, so the
// remaining "1" becomes that value. With -d3 the rest is "3", and with -d alone the next argument
// is used.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableCommandLine,
    ::testing::Values(
        TValueCase{"ValueAfterEquals", {"--display=2"}, Run, "", false, "2"},
        TValueCase{"ValueAsNextArgument", {"--display", "2"}, Run, "", false, "2"},
        TValueCase{"AbbreviatedWithValue", {"--disp=3"}, Run, "", false, "3"},
        TValueCase{"ShortValueAttached", {"-d3"}, Run, "", false, "3"},
        TValueCase{"ShortValueNext", {"-d", "3"}, Run, "", false, "3"},
        TValueCase{"GroupEndingInAValue", {"-wd1"}, Run, "", true, "1"},
        TValueCase{"LaterValueWins", {"--display=1", "-w", "--display", "4"}, Run, "", true, "4"},
        TValueCase{"ValueMissingAtTheEnd",
                   {"--window", "--display"},
                   UsageError,
                   "option '--display' needs a value",
                   true,
                   "unset"},
        TValueCase{
            "ShortValueMissing", {"-d"}, UsageError, "option '--display' needs a value", false, "unset"},
        // The next argument is the value even when it looks like an option, as getopt does it.
        TValueCase{"NextArgumentTakenVerbatim",
                   {"--display", "--window"},
                   UsageError,
                   "bad --display '--window': give a monitor number",
                   false,
                   "unset"},
        TValueCase{"EmptyValueReachesTheOption",
                   {"--display="},
                   UsageError,
                   "bad --display '': give a monitor number",
                   false,
                   "unset"},
        TValueCase{"AmbiguousPrefixNamesEveryCandidate",
                   {"--ver"},
                   UsageError,
                   "option '--ver' is ambiguous: it may be --verbose or --version",
                   false,
                   "unset"},
        TValueCase{"LongerPrefixIsUnambiguous", {"--verb", "--versi"}, Version, "", false, "unset"},
        TValueCase{"OptionsBeforeHelpAreApplied", {"-w", "--help", "--display=x"}, Help, "", true, "unset"}));

// The entry has an empty handler and the action Run, so the parse has nothing to call and nothing
// to change. A value given to such a flag is still refused.
TEST(TableCommandLineFlags, AFlagWithoutAHandlerOrActionIsAccepted) {
    std::vector<TOptionEntry> table{{"calm", 0, nullptr, "gentler colours", TCommandAction::Run, {}}};
    EXPECT_EQ(ParseCommandLine({"--calm"}, table).Action, TCommandAction::Run);
    EXPECT_EQ(ParseCommandLine({"--calm=1"}, table).Error, "option '--calm' takes no value");
}

// The line ends are dropped, and a final newline adds no empty line: "a\nb\n" gives two entries.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(IntroHelp, ListsEveryOptionOfItsTableWithValueNamesInOneColumn) {
    TFixtureTable fixture;
    const std::string help = IntroHelpText(fixture.Table);
    // Zero means not measured yet. The first option line sets the column, and the later ones must
    // match it.
    size_t column = 0;
    // The space at the end of each pattern makes the match cover the whole name, so --display
    // without its =N would not be found.
    for (const char* line :
         {"  -h, --help ", "  -w, --window ", "  -d, --display=N ", "      --verbose ", "  -V, --version "}) {
        const size_t at = help.find(line);
        // Has to stop the test here, because the sum below would be meaningless with npos as the
        // position.
        ASSERT_NE(at, std::string::npos) << line;
        // The column is counted from the line's start: with the newline before it at index 99 and
        // the description at index 124, it is 124 - 99 - 1 = 24. On the very first line rfind
        // returns npos, and the unsigned wrap-around still gives the right column.
        const size_t text =
            help.find_first_not_of(' ', at + std::string(line).size()) - help.rfind('\n', at) - 1;
        if (column == 0) column = text;
        EXPECT_EQ(text, column) << line;
    }
}

TEST(IntroHelp, WarnsOfTheFlashesAndNamesTheKeysAndFiles) {
    const std::string help = IntroHelpText();
    // The line break is part of the expected text, so wrapping the warning differently fails here.
    EXPECT_NE(help.find("Photosensitivity warning: the decrunch at the start flashes full-screen random\n"
                        "colours at 60 Hz for 3.6 s."),
              std::string::npos);
    for (const char* word : {"--help", "--version", "Escape", "Space", "1 to 9", "sound effects", "topaz.fon",
                             "MOD01.xm", "MOD10.mod", "eleven files", "working"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Keeps the help within an 80-column terminal; size() counts bytes, so a character outside
    // ASCII would count more than once.
    for (const std::string& line : Lines(help))
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(IntroVersion, TheVersionDateAndCommitThenTheLicence) {
    const std::string version = IntroVersionText();
    // The version, date and commit come from the macros, so a new release needs no change here,
    // while the program name and the licence line are fixed text.
    EXPECT_EQ(version,
              std::string("qvvororeve1 ") + QV_VERSION + " (" + QV_RELEASE_DATE + ", commit " + QV_COMMIT +
                  ")\nCopyright (c) 2026 the QVVororEve1 authors. MIT licence (the file LICENSE).\n");
    // The comparison above would also hold with an empty commit on both sides, so that is ruled
    // out separately.
    EXPECT_NE(std::string(QV_COMMIT), "");
}

// The answer on two temporary files standing for standard output and error.
struct TAnswer {
    int Status;
    std::string Out, Err;
};

// Takes over the file: it is closed here, which also deletes a tmpfile, so the caller must not use
// it again. The rewind goes back to the start and is required between writing and reading on the
// same stream.
std::string ReadBack(std::FILE* f) {
    std::rewind(f);
    std::string text;
    // The character is kept in an int so that the byte 0xFF is not mistaken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(f);
    return text;
}

TAnswer Answer(const std::vector<std::string>& args) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = AnswerCommandLine(ParseCommandLine(args), out, err);
    // Both files are read only after the answer has returned, each exactly once because ReadBack
    // closes it.
    return {status, ReadBack(out), ReadBack(err)};
}

TEST(AnswerCommandLine, HelpAndVersionGoToStandardOutputWithStatusZero) {
    const TAnswer help = Answer({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Out, IntroHelpText());
    EXPECT_EQ(help.Err, "");
    const TAnswer version = Answer({"-V"});
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, IntroVersionText());
    EXPECT_EQ(version.Err, "");
}

TEST(AnswerCommandLine, UsageErrorIsOneLineOnStandardErrorWithStatusTwo) {
    const TAnswer bad = Answer({"--bogus"});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_EQ(bad.Out, "");
    // The parse supplies only the middle part, "unknown option '--bogus'"; the program name in
    // front and the pointer to --help behind are added by the answer.
    EXPECT_EQ(bad.Err, "qvvororeve1: unknown option '--bogus' (see --help)\n");
}

TEST(AnswerCommandLine, HelpThatCannotBeWrittenFails) {
    // On Linux this device opens normally but refuses written data with a "no space" error.
    // Because stdio buffers, the failure may show only on flushing, so status 1 depends on the
    // answer noticing it before it returns.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(AnswerCommandLine(ParseCommandLine({"--help"}), full, stderr), 1);
    std::fclose(full);
}

} // namespace
} // namespace qv::test
