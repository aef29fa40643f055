// The intro's command line: GNU-style options read from one table, which also writes the --help text.
// With no arguments the intro runs its show full screen, exactly as it always has.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/DesktopOptions.h"

namespace qv {

// What the options change about the run. Each option of the table that takes effect on the show
// stores its setting here; main() hands them on to the window system and the program.
struct TIntroOptions : TDesktopOptions {};

enum class TCommandAction {
    Run,       // start the show with the options
    Help,      // print the help text and exit 0
    Version,   // print the version and exit 0
    UsageError // print the one-line error and exit 2
};

struct TCommandLine {
    TCommandAction Action = TCommandAction::Run;
    TIntroOptions Options;
    std::string Error; // for UsageError: one line, without the program's name or a newline
};

// One option: --Long, and -Short when Short is not 0. A long name may be shortened to any prefix
// that no other option shares. An option with a ValueName takes a value (--long=VALUE, --long VALUE,
// -sVALUE or -s VALUE); Apply stores it into the options, or returns why it cannot (one line).
// A flag's Apply (if any) gets an empty value. An option whose Action is not Run ends the reading
// there, as --help and --version do in GNU programs: what follows it is not looked at.
struct TOptionEntry {
    const char* Long;
    char Short = 0;
    const char* ValueName = nullptr; // null for a flag
    const char* Help = "";
    TCommandAction Action = TCommandAction::Run;
    std::function<std::string(TIntroOptions& options, std::string_view value)> Apply;
};

// The intro's options, in the order --help lists them.
const std::vector<TOptionEntry>& IntroOptionTable();

// Reads the arguments after the program's name. "--" ends the options; the intro takes no other
// arguments, so anything left over is a usage error.
TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const std::vector<TOptionEntry>& table = IntroOptionTable());

std::string IntroHelpText(const std::vector<TOptionEntry>& table = IntroOptionTable());
// One line: "qvvororeve1 1.0.0 (2026-12-21, commit 0123456789ab)".
std::string IntroVersionText();

// Answers a command line that does not run the show: the help or the version on `out` (status 0,
// or 1 when it cannot be written), or "qvvororeve1: <error> (see --help)" on `err` (status 2).
int AnswerCommandLine(const TCommandLine& commandLine, std::FILE* out, std::FILE* err);

} // namespace qv
