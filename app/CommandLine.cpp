// Reading the intro's command line against its option table, and the texts it prints.
#include "app/CommandLine.h"

#include <algorithm>
#include <optional>

#include "QvVersion.h"
#include "platform/base/ProgramName.h"

namespace qv {

namespace {

// Wraps user-supplied text in single quotes for the messages. The reserve covers the text and both
// quotes, so the string is built in one allocation.
std::string Quoted(std::string_view s) {
    std::string quoted;
    quoted.reserve(s.size() + 2);
    quoted += '\'';
    quoted += s;
    quoted += '\'';
    return quoted;
}

// The option named by a long name or an unambiguous prefix of one; null with `error` set when none
// or several match.
const TOptionEntry* FindLong(const std::vector<TOptionEntry>& table, std::string_view name,
                             std::string& error) {
    // Prefix matches are collected rather than returned at once, since a later entry may be a
    // second match or the exact name.
    std::vector<const TOptionEntry*> matches;
    for (const TOptionEntry& entry : table) {
        const std::string_view full = entry.Long;
        // An exact name wins at once, even over prefix matches already collected, so an option
        // whose name begins another's can still be given.
        if (full == name) return &entry;
        // A name longer than the entry's cannot match: substr stops at the entry's end and the two
        // differ. "vers" matches only version, while "ver" matches both verbose and version.
        if (full.substr(0, name.size()) == name) matches.push_back(&entry);
    }
    if (matches.size() == 1) return matches.front();
    if (matches.empty()) {
        error = "unknown option " + Quoted("--" + std::string(name));
    } else {
        error = "option " + Quoted("--" + std::string(name)) + " is ambiguous: it may be";
        // The separator depends on the position: a space before the first, "or" before the last, a
        // comma between. For "--ver" this gives " --verbose or --version".
        for (size_t i = 0; i < matches.size(); ++i)
            error += std::string(i == 0                    ? " --"
                                 : i + 1 == matches.size() ? " or --"
                                                           : ", --") +
                     matches[i]->Long;
    }
    return nullptr;
}

// The test for 0 keeps options without a short form from matching a NUL character in an argument.
// Case counts: -V is the version, -v is unknown.
const TOptionEntry* FindShort(const std::vector<TOptionEntry>& table, char name) {
    for (const TOptionEntry& entry : table)
        if (entry.Short != 0 && entry.Short == name) return &entry;
    return nullptr;
}

// How the option is written in messages: its long name.
std::string Named(const TOptionEntry& entry) {
    return Quoted(std::string("--") + entry.Long);
}

} // namespace

const std::vector<TOptionEntry>& IntroOptionTable() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Each Apply returns an empty string for success and the error text otherwise.
    static const std::vector<TOptionEntry> table{
        {"window", 0, nullptr, "start in a window (Alt+Enter switches)", TCommandAction::Run,
         [](TIntroOptions& o, std::string_view) {
             o.Window.Windowed = true;
             return std::string();
         }},
        {"display", 0, "N", "show on monitor N, 0 for the first (default 0)", TCommandAction::Run,
         [](TIntroOptions& o, std::string_view value) {
             if (ParseDisplayNumber(value, o.Window.Display)) return std::string();
             return "bad --display " + Quoted(value) + ": give a monitor number 0 to " +
                    std::to_string(MaxDisplay) + " (0 for the first)";
         }},
        {"scale", 0, "RULE", "fit (the default: as large as it fits) or integer", TCommandAction::Run,
         [](TIntroOptions& o, std::string_view value) {
             // Values are compared whole and case counts, so "int" is refused although option
             // names may be shortened.
             if (value == "fit") {
                 o.Window.Scale = TPictureScale::Fit;
             } else if (value == "integer") {
                 o.Window.Scale = TPictureScale::Integer;
             } else {
                 return "bad --scale " + Quoted(value) + ": give fit or integer";
             }
             return std::string();
         }},
        {"calm", 0, nullptr, "calm decrunch colours, for photosensitive viewers", TCommandAction::Run,
         [](TIntroOptions& o, std::string_view) {
             o.Show.Calm = true;
             return std::string();
         }},
        {"verbose", 0, nullptr, "show the window system's and sound library's own messages",
         TCommandAction::Run,
         [](TIntroOptions& o, std::string_view) {
             o.Verbose = true;
             return std::string();
         }},
        {"help", 'h', nullptr, "show this help and exit", TCommandAction::Help, {}},
        {"version", 'V', nullptr, "show the version and exit", TCommandAction::Version, {}},
    };
    return table;
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::vector<TOptionEntry>& table) {
    TCommandLine result;
    // Records the error and returns a copy of the result, so the parser can write "return
    // fail(...)". The apply lambda below drops that copy, because the shared result already holds
    // the error.
    auto fail = [&](std::string error) {
        result.Action = TCommandAction::UsageError;
        result.Error = std::move(error);
        return result;
    };
    // Applies one option; true when the reading goes on.
    auto apply = [&](const TOptionEntry& entry, std::string_view value) {
        // The help and version entries have an empty Apply, and calling an empty std::function
        // would throw.
        if (entry.Apply) {
            std::string error = entry.Apply(result.Options, value);
            if (!error.empty()) {
                fail(std::move(error));
                return false;
            }
        }
        // This comes after Apply, so a bad value is reported before the entry's Action can end the
        // reading.
        if (entry.Action != TCommandAction::Run) {
            result.Action = entry.Action;
            return false;
        }
        return true;
    };

    // As getopt_long reads them: the options anywhere among the other arguments, which the intro
    // takes none of; the first of those is the error once every option has been read.
    std::optional<std::string> leftOver;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // This has to come before the short options: a bare "--" would otherwise be read there as
        // an unknown option "-".
        if (arg == "--") {
            // Only the next argument matters, as one is enough for the error. One found earlier
            // keeps its place.
            if (i + 1 < args.size() && !leftOver) leftOver = args[i + 1];
            break;
        }
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            const size_t equals = arg.find('=');
            // For "--display=2" the sign is at 9, so the name is the 7 characters from 2,
            // "display". Only the first sign splits; later ones belong to the value.
            const std::string_view name =
                std::string_view(arg).substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            // An argument like "--=x" has an empty name, which would count as a prefix of every
            // option.
            if (name.empty()) return fail("unknown option " + Quoted(arg));
            std::string error;
            const TOptionEntry* entry = FindLong(table, name, error);
            if (!entry) return fail(error);
            std::string_view value;
            if (!entry->ValueName) {
                // Even "--window=" with nothing after the sign is refused.
                if (equals != std::string::npos) return fail("option " + Named(*entry) + " takes no value");
            } else if (equals != std::string::npos) {
                // The value may be empty: "--scale=" passes an empty text to Apply, which answers
                // with its own error.
                value = std::string_view(arg).substr(equals + 1);
            } else {
                if (i + 1 >= args.size()) return fail("option " + Named(*entry) + " needs a value");
                // The next argument is taken whatever it looks like, so "--scale --calm" reports
                // '--calm' as a bad scale. Advancing i keeps it from being read again as an
                // option.
                value = args[++i];
            }
            // False means either an error or a help or version request; the result already says
            // which.
            if (!apply(*entry, value)) return result;
            continue;
        }
        // A lone "-" is too short for this branch and counts as a leftover argument.
        if (arg.size() > 1 && arg[0] == '-') {
            // One or more short options after one dash; a short option that takes a value takes the
            // rest of the word, or else the next argument.
            for (size_t k = 1; k < arg.size(); ++k) {
                const TOptionEntry* entry = FindShort(table, arg[k]);
                if (!entry) return fail("unknown option " + Quoted(std::string("-") + arg[k]));
                std::string_view value;
                if (entry->ValueName) {
                    if (k + 1 < arg.size()) {
                        // The rest of the word is taken as it stands, including a leading "=".
                        value = std::string_view(arg).substr(k + 1);
                    } else {
                        if (i + 1 >= args.size()) return fail("option " + Named(*entry) + " needs a value");
                        value = args[++i];
                    }
                    // Ends the loop over the word, whose remaining characters were the value.
                    k = arg.size();
                }
                if (!apply(*entry, value)) return result;
            }
            continue;
        }
        if (!leftOver) leftOver = arg;
    }
    // Reached only when no option ended the reading, so "x --help" still shows the help, while "x
    // --calm" is an error about 'x'.
    if (leftOver) return fail("unexpected argument " + Quoted(*leftOver));
    return result;
}

std::string IntroHelpText(const std::vector<TOptionEntry>& table) {
    std::vector<std::string> names;
    size_t width = 0;
    for (const TOptionEntry& entry : table) {
        // Four spaces stand in for "-h, ", so the long names line up.
        std::string name = entry.Short ? std::string("-") + entry.Short + ", " : std::string("    ");
        name += std::string("--") + entry.Long;
        if (entry.ValueName) name += std::string("=") + entry.ValueName;
        width = std::max(width, name.size());
        names.push_back(std::move(name));
    }
    std::string text = std::string("Usage: ") + ProgramName() +
                       " [OPTION]...\n"
                       "A music intro: a show drawn at 640x480 and scaled to the whole screen, with a\n"
                       "jukebox of ten tracker tunes. Without options it starts at once, full screen.\n"
                       "\n"
                       "Photosensitivity warning: the decrunch at the start flashes full-screen random\n"
                       "colours at 60 Hz for 3.6 s. --calm changes them at most three times a second\n"
                       "and softens them.\n"
                       "\n"
                       "Options:\n";
    // The longest name gets three spaces after it. With the intro's table the width is 16, from
    // "--scale=RULE" and its indent, so "--calm" at 10 gets nine.
    for (size_t i = 0; i < table.size(); ++i)
        text += "  " + names[i] + std::string(width - names[i].size() + 3, ' ') + table[i].Help + "\n";
    // From here on the text is fixed and not derived from the table, so a change to the keys,
    // files or exit statuses has to be made here too.
    text += "\n"
            "Keys:\n"
            "  1 to 9, 0       play tune 1 to 9, or tune 10\n"
            "  s               sound effects on or off\n"
            "  Escape, Space   quit\n"
            "Without keys the tunes follow one another: 10, 1, 2, ... 9, 10.\n"
            "\n"
            "Files: at start-up the intro writes eleven files into its current working\n"
            "directory: topaz.fon (its font) and MOD01.xm, MOD02.mod ... MOD10.mod (its\n"
            "tunes). A file of one of those names with other content, a link, a folder or\n"
            "any other kind of file is never overwritten or deleted: the show does not start\n"
            "and the exit status is 1. When the intro ends it deletes the files it wrote,\n"
            "unless they were changed meanwhile or another running copy still uses them.\n"
            "Start it in a folder of its own; the desktop menu's launcher does that for you.\n"
            "\n"
            "Signals: Ctrl+C, a kill (SIGTERM), a hang-up and every other signal that would\n"
            "end it end the intro as Escape does, its files removed.\n"
            "\n"
            "Exit status: 0 after a normal end, 1 when the show could not start or its\n"
            "display or window was lost, 2 for a bad command line, 128 plus the signal's\n"
            "number after a signal (130 for Ctrl+C, 143 for SIGTERM, 129 for a hang-up).\n";
    return text;
}

// The licence line is joined to its neighbours as adjacent literals, so its macro must expand to a
// string literal.
std::string IntroVersionText() {
    return ProgramName() + " " + QV_VERSION + " (" + QV_RELEASE_DATE + ", commit " + QV_COMMIT +
           ")\n" QV_LICENCE_LINE "\n";
}

int AnswerCommandLine(const TCommandLine& commandLine, std::FILE* out, std::FILE* err) {
    switch (commandLine.Action) {
    case TCommandAction::Help:
    case TCommandAction::Version: {
        // The help comes from the default table, whichever table the command line was parsed with.
        const std::string text =
            commandLine.Action == TCommandAction::Help ? IntroHelpText() : IntroVersionText();
        // A full disk or a closed pipe is a failure, as GNU programs treat it.
        const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
        // The text may still sit in the stream's buffer after fwrite, so a write error can first
        // show in the flush.
        return written && std::fflush(out) == 0 ? 0 : 1;
    }
    case TCommandAction::UsageError:
        // The error is passed as an argument, not as the format, so a percent sign typed by the
        // user prints unchanged.
        std::fprintf(err, "%s: %s (see --help)\n", ProgramName().c_str(), commandLine.Error.c_str());
        return 2;
    case TCommandAction::Run:
        // Nothing is printed for a normal run, and the status is 0.
        break;
    }
    return 0;
}

} // namespace qv
