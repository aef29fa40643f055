// Shape checks of the scroll texts: every count the show and its strips rely on, with readable reports.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/texts/ScrollTexts.h"

namespace qv {
namespace {

constexpr char LogoSign = '!';     // shows the group logo picture
constexpr char ObjectSign = '"';   // shows the rocket picture
constexpr char FaceSign = '\xA7';  // section sign: shows the old man's face
constexpr char MiddleDot = '\xB7'; // joins the entries of the links strip
// Has no comma and no accented letters, so FilterBigFontText drops those. The picture signs are
// absent too and must be let through separately.
constexpr std::string_view BigFontCharset = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ().- ";

// The row of five rockets and a logo that scrolls past between two parts of the big text.
constexpr std::string_view MainSeparator = "          \" \" \" \" \"  !  ";
// The break between two people's greetings.
constexpr std::string_view GreetingsSeparator = ".......... ";

struct TMemoShape {
    int32_t Lines;                   // stored lines
    int32_t Characters;              // sum of line lengths, line breaks not counted
    int32_t LongestLine;             // characters
    std::vector<int32_t> EmptyLines; // 1-based line numbers, ascending
};

// A Count of 0 is a real expectation: the byte must not occur.
struct TByteCount {
    char Byte;
    int32_t Count;
};

std::string Describe(char c) {
    // Where char is signed, bytes from 0x80 up are negative. Without the cast the shift below
    // would give a negative index into Hex. 0xA7 gives digits 10 and 7, hence "byte 0xA7".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
        return std::string("'") + c + "'";
    }
    constexpr char Hex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + Hex[byte >> 4] + Hex[byte & 15];
}

// Collects messages instead of stopping at the first, so one run shows every mismatch its checks
// find. It keeps just a view of the memo name, which must outlive the report; the callers pass
// literals.
class TReport {
  public:
    explicit TReport(std::string_view memo) : Memo(memo) {}

    void Fail(const std::string& message) { Problems.push_back(std::string(Memo) + ": " + message); }
    void ExpectEqual(std::string_view what, int64_t got, int64_t want) {
        if (got != want) {
            Fail(std::string(what) + " is " + std::to_string(got) + ", want " + std::to_string(want));
        }
    }
    // Moves the list out, so call it last.
    std::vector<std::string> Take() { return std::move(Problems); }

  private:
    std::string_view Memo;
    std::vector<std::string> Problems;
};

std::string At(size_t lineIndex, size_t column) {
    return "line " + std::to_string(lineIndex + 1) + " column " + std::to_string(column + 1);
}

// Bytes that a memo can hold as text: no control characters and no code the code page leaves free.
bool IsTextByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte != 0x7F && byte != 0x81 && byte != 0x8D && byte != 0x8F && byte != 0x90 &&
           byte != 0x9D;
}

// Gathers the totals in one pass and reports stray bytes on the way, so those messages come before
// the ones about totals.
void CheckShape(TReport& report, TMemoLines lines, const TMemoShape& shape) {
    int64_t characters = 0;
    size_t longest = 0;
    std::vector<int32_t> empty;
    for (size_t i = 0; i < lines.size(); ++i) {
        characters += static_cast<int64_t>(lines[i].size());
        longest = std::max(longest, lines[i].size());
        if (lines[i].empty()) {
            // Pushed in ascending order, which the direct comparison with shape.EmptyLines depends
            // on.
            empty.push_back(static_cast<int32_t>(i + 1));
        }
        for (size_t column = 0; column < lines[i].size(); ++column) {
            if (!IsTextByte(lines[i][column])) {
                report.Fail(Describe(lines[i][column]) + " at " + At(i, column) + " is not text");
            }
        }
    }
    report.ExpectEqual("line count", static_cast<int64_t>(lines.size()), shape.Lines);
    report.ExpectEqual("characters", characters, shape.Characters);
    report.ExpectEqual("longest line", static_cast<int64_t>(longest), shape.LongestLine);
    if (empty != shape.EmptyLines) {
        std::string got;
        for (int32_t line : empty) {
            got += " " + std::to_string(line);
        }
        report.Fail("empty lines are" + (got.empty() ? std::string(" none") : got));
    }
}

// Bytes that are not listed go unchecked here; CheckRepertoire is what limits the set.
void CheckCounts(TReport& report, TMemoLines lines, std::initializer_list<TByteCount> counts) {
    for (const TByteCount& expected : counts) {
        int64_t got = 0;
        for (std::string_view line : lines) {
            got += std::count(line.begin(), line.end(), expected.Byte);
        }
        report.ExpectEqual("count of " + Describe(expected.Byte), got, expected.Count);
    }
}

// Every byte of the memo must be one of allowed.
void CheckRepertoire(TReport& report, TMemoLines lines, std::string_view allowed) {
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t column = 0; column < lines[i].size(); ++column) {
            if (allowed.find(lines[i][column]) == std::string_view::npos) {
                report.Fail(Describe(lines[i][column]) + " at " + At(i, column) + " is not allowed here");
            }
        }
    }
}

// Compares whole lines, so a missing trailing space already makes a line differ.
int64_t CountLinesEqualTo(TMemoLines lines, std::string_view text) {
    return std::count(lines.begin(), lines.end(), text);
}

// Addresses must stay under the names reserved for examples, so the strip never advertises a real site.
bool IsReservedAddress(std::string_view address) {
    const std::string_view host = address.substr(0, address.find('/'));
    const auto endsWith = [&](std::string_view tail) {
        // The strict size test keeps the subtraction from wrapping and demands a name before the
        // tail, so a bare ".test" fails.
        return host.size() > tail.size() && host.substr(host.size() - tail.size()) == tail;
    };
    for (std::string_view domain : {"example.org", "example.com", "example.net"}) {
        if (host == domain || endsWith("." + std::string(domain))) {
            return true;
        }
    }
    return endsWith(".example") || endsWith(".test");
}

} // namespace

// The result is two bytes per line longer than the text; an empty line leaves a bare CR LF, and no
// lines give an empty string.
std::string JoinMemoLines(TMemoLines lines) {
    std::string image;
    for (std::string_view line : lines) {
        image += line;
        image += "\r\n";
    }
    return image;
}

std::string FilterBigFontText(TMemoLines lines) {
    std::string text;
    for (std::string_view line : lines) {
        for (char c : line) {
            // Converts ASCII letters alone, independent of locale; accented bytes pass unchanged
            // and are then dropped by the test below.
            const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
            if (upper == LogoSign || upper == ObjectSign || upper == FaceSign ||
                BigFontCharset.find(upper) != std::string_view::npos) {
                text += upper;
            }
        }
    }
    return text;
}

std::string BuildGreetingsStripText(TMemoLines lines) {
    // The count-and-character constructor is needed, since a "\0" literal would convert to an
    // empty string. Readers must go by size(), as a C string would end at this first character.
    std::string text(1, '\0');
    for (std::string_view line : lines) {
        // An empty line would otherwise leave two spaces in a row.
        if (!line.empty()) {
            text += ' ';
            text += line;
        }
    }
    return text;
}

std::string BuildURLStripText(TMemoLines lines) {
    std::string text(1, '\0');
    // Each line adds its length plus 3. An empty line is not skipped: "a", "", "b" puts two middle
    // dots between a and b with nothing but spaces around them.
    for (std::string_view line : lines) {
        text += ' ';
        text += MiddleDot;
        text += ' ';
        text += line;
    }
    return text;
}

std::vector<std::string> CheckMainScroller(TMemoLines lines) {
    TReport report("MainScrollerMemo");
    CheckShape(report, lines, {162, 15198, 340, {5}});
    // Capitals are refused here although the filter would accept them. In the literal each hex
    // escape ends at the next backslash; a digit or a letter from a to f placed right after one
    // would be absorbed into it.
    CheckRepertoire(report, lines, " abcdefghijklmnopqrstuvwxyz0123456789(),-.!\"\xA7\xDF\xE4\xFC");
    CheckCounts(
        report, lines,
        {{LogoSign, 23}, {ObjectSign, 68}, {FaceSign, 26}, {',', 1}, {'\xDF', 2}, {'\xE4', 1}, {'\xFC', 2}});
    // These lines are part of the sign counts above: 10 separators hold 50 of the 68 rockets and
    // 10 of the 23 logos. Adding or removing one shifts all three figures.
    report.ExpectEqual("separator lines", CountLinesEqualTo(lines, MainSeparator), 10);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A line of nothing but spaces and signs that is not the separator is a mistyped one.
        const bool onlySigns =
            !lines[i].empty() && lines[i].find_first_not_of(" !\"") == std::string_view::npos;
        // Catches, for example, a row with four rockets, or a line of spaces alone. Lines holding
        // a face sign are not considered.
        if (onlySigns && lines[i] != MainSeparator) {
            report.Fail("line " + std::to_string(i + 1) + " looks like a separator but is not one");
        }
    }
    if (!lines.empty()) {
        // For a line without any other character find_first_not_of gives npos, and min turns that
        // into the line's length.
        report.ExpectEqual("leading spaces of line 1",
                           static_cast<int64_t>(std::min(lines[0].find_first_not_of(' '), lines[0].size())),
                           24);
    }
    // The scroller puts nothing between lines, so a line break without a space would glue two words.
    std::string_view previous;
    size_t previousIndex = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Empty lines add nothing to the scroller, so the lines on both sides of one are compared
        // as neighbours. Skipping them also keeps front() and back() valid below.
        if (lines[i].empty()) {
            continue;
        }
        // One space on either side of the break is enough. previous is empty only until the first
        // non-empty line has been seen.
        if (!previous.empty() && previous.back() != ' ' && lines[i].front() != ' ') {
            report.Fail("line " + std::to_string(previousIndex + 1) + " runs into line " +
                        std::to_string(i + 1) + " without a space");
        }
        previous = lines[i];
        previousIndex = i;
    }
    // The 15198 characters less the 6 the font lacks: 1 comma, 2 of 0xDF, 1 of 0xE4 and 2 of 0xFC.
    // A text edit that changes these counts must change this figure too.
    report.ExpectEqual("filtered big-font text length", static_cast<int64_t>(FilterBigFontText(lines).size()),
                       15192);
    return report.Take();
}

std::vector<std::string> CheckURLScroller(TMemoLines lines) {
    TReport report("URLScrollerMemo");
    CheckShape(report, lines, {48, 632, 26, {8}});
    CheckCounts(report, lines, {{LogoSign, 0}, {ObjectSign, 0}, {FaceSign, 0}});
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string where = "line " + std::to_string(i + 1);
        if (i == 0 || i == 8) {
            if (line.empty() || line.back() != ':') {
                report.Fail(where + " should be a heading ending in a colon");
            }
        } else if (i != 7) {
            // The rough form is tested first, so a malformed line gets one message rather than a
            // second one about its domain.
            if (line.empty() || line.find(' ') != std::string_view::npos ||
                line.find('.') == std::string_view::npos) {
                report.Fail(where + " should be a web address");
            } else if (!IsReservedAddress(line)) {
                report.Fail(where + " is not under a reserved example domain");
            }
        }
    }
    // 1 leading character, 632 of text and 3 for each of the 48 lines: 1 + 632 + 144 = 777.
    report.ExpectEqual("links strip text length", static_cast<int64_t>(BuildURLStripText(lines).size()), 777);
    return report.Take();
}

std::vector<std::string> CheckGreetingsScroller(TMemoLines lines) {
    TReport report("GreetingsScrollerMemo");
    // The empty braces mean that no line may be empty.
    CheckShape(report, lines, {81, 7358, 694, {}});
    CheckCounts(report, lines, {{'!', 53}, {'\xB4', 1}, {'\xFC', 2}});
    bool upper = false;
    bool lower = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t column = 0; column < lines[i].size(); ++column) {
            const char c = lines[i][column];
            upper = upper || (c >= 'A' && c <= 'Z');
            lower = lower || (c >= 'a' && c <= 'z');
            // Limits the high bytes to the two counted above; control characters are left to
            // CheckShape.
            if (static_cast<unsigned char>(c) > 127 && c != '\xB4' && c != '\xFC') {
                report.Fail(Describe(c) + " at " + At(i, column) + " is not allowed here");
            }
        }
        const bool separator = lines[i] == GreetingsSeparator;
        // Four leading dots mark a damaged separator, such as one without its final space. A
        // greeting may still open with three dots.
        if (!separator && lines[i].starts_with("....")) {
            report.Fail("line " + std::to_string(i + 1) + " looks like a separator but is not one");
        }
        // The test for i == 0 must come first, as it keeps lines[i - 1] inside the memo.
        if (separator && (i == 0 || lines[i - 1] == GreetingsSeparator)) {
            report.Fail("line " + std::to_string(i + 1) + " is a separator with no greetings before it");
        }
    }
    if (!upper || !lower) {
        report.Fail("text is not in mixed case");
    }
    report.ExpectEqual("separator lines", CountLinesEqualTo(lines, GreetingsSeparator), 8);
    // With no separator first or doubled, a separator at the end means the 8 of them close exactly
    // 8 groups of greetings.
    if (lines.empty() || lines.back() != GreetingsSeparator) {
        report.Fail("the last line is not a separator");
    }
    // 1 leading character, 7358 of text and one space for each of the 81 non-empty lines: 7440.
    report.ExpectEqual("greetings strip text length",
                       static_cast<int64_t>(BuildGreetingsStripText(lines).size()), 7440);
    return report.Take();
}

} // namespace qv
