// Reads the generated memo files with its own reader and holds them to every figure the show uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

// The folder holding the build's copy of the memo files. Its path is compiled in through
// QV_MEDIA_DIR.
const std::filesystem::path MediaDir = QV_MEDIA_DIR;

// Binary mode keeps CR and LF as they are stored. A file that cannot be opened gives an empty
// string, not an error, so ReadMemo and the GenTexts test check for emptiness themselves.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The stored lines of a memo file. Every line must end in CR LF; a stray CR or LF, or a last line
// without its break, fails the test that reads the file.
std::vector<std::string> ReadMemo(const char* fileName) {
    // The expectations in this function do not stop the calling test: it gets whatever lines could
    // be split off. Tests that need a fixed layout therefore assert the line count before they
    // index.
    const std::string bytes = ReadBytes(MediaDir / fileName);
    EXPECT_FALSE(bytes.empty()) << fileName;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t lf = bytes.find('\n', start);
        EXPECT_NE(lf, std::string::npos) << fileName << ": last line has no line break";
        // The unfinished rest is still kept as a line. The loop must end here, because lf + 1
        // would wrap from npos to 0 and read the file again from the top.
        if (lf == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        EXPECT_TRUE(lf > start && bytes[lf - 1] == '\r') << fileName << ": LF without CR at byte " << lf;
        // For "ab" CR LF with start 0, lf is 3, end is 2 and the line is "ab". With a bare LF, end
        // is lf, so no text is lost. The lf > start test keeps the look-back from reaching into
        // the line before.
        const size_t end = (lf > start && bytes[lf - 1] == '\r') ? lf - 1 : lf;
        std::string line = bytes.substr(start, end - start);
        // The CR of the break is already cut off, so one found now stands inside the text or is
        // doubled before the LF. The line is not stored yet, hence size() + 1 for its 1-based
        // number.
        EXPECT_EQ(line.find('\r'), std::string::npos)
            << fileName << ": stray CR in line " << lines.size() + 1;
        lines.push_back(std::move(line));
        // After the last break start equals bytes.size(), so the closing CR LF does not add an
        // empty line.
        start = lf + 1;
    }
    return lines;
}

// Both sides of the comparison are plain char, so bytes above 0x7F match whether char is signed or
// not.
int64_t CountByte(const std::vector<std::string>& lines, char byte) {
    int64_t count = 0;
    for (const std::string& line : lines) {
        count += std::count(line.begin(), line.end(), byte);
    }
    return count;
}

std::string Repeat(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

// Ten spaces, five double quotes each followed by a space, one more space, the logo sign, two spaces.
const std::string MainSeparator = std::string(10, ' ') + Repeat("\" ", 5) + " " + "!" + "  ";
// Ten full stops and a space.
const std::string GreetingsSeparator = std::string(10, '.') + " ";

// A plain range test, independent of the locale: bytes above 0x7F count as neither lower nor upper
// case, and FilterBigFont depends on that.
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

struct TShapeCase {
    const char* FileName;
    size_t Lines;
    int64_t Characters; // sum of line lengths without the breaks
    size_t LongestLine;
    std::vector<size_t> EmptyLines; // 1-based
};

// Other tests build on these totals: 15198 is where the filter's 15192 comes from, and 7358 and
// 632 are part of the strip lengths. A wanted change to a text has to be carried through all of
// them.
TEST(MemoFiles, ShapeFigures) {
    const TShapeCase cases[] = {
        {"MainScrollerMemo.txt", 162, 15198, 340, {5}},
        {"URLScrollerMemo.txt", 48, 632, 26, {8}},
        {"GreetingsScrollerMemo.txt", 81, 7358, 694, {}},
    };
    for (const TShapeCase& expected : cases) {
        SCOPED_TRACE(expected.FileName);
        const std::vector<std::string> lines = ReadMemo(expected.FileName);
        int64_t characters = 0;
        size_t longest = 0;
        std::vector<size_t> empty;
        for (size_t i = 0; i < lines.size(); ++i) {
            characters += static_cast<int64_t>(lines[i].size());
            longest = std::max(longest, lines[i].size());
            if (lines[i].empty()) {
                empty.push_back(i + 1);
            }
            for (char c : lines[i]) {
                // Without the cast, bytes above 0x7F would be negative where char is signed, and
                // would fail as control bytes.
                EXPECT_GE(static_cast<unsigned char>(c), 0x20) << "control byte in line " << i + 1;
            }
        }
        EXPECT_EQ(lines.size(), expected.Lines);
        EXPECT_EQ(characters, expected.Characters);
        EXPECT_EQ(longest, expected.LongestLine);
        EXPECT_EQ(empty, expected.EmptyLines);
    }
}

TEST(MemoFiles, ByteCounts) {
    struct TCountCase {
        const char* FileName;
        char Byte;
        int64_t Count;
    };
    const TCountCase cases[] = {
        {"MainScrollerMemo.txt", '!', 23},        {"MainScrollerMemo.txt", '"', 68},
        {"MainScrollerMemo.txt", '\xA7', 26},     {"MainScrollerMemo.txt", ',', 1},
        {"MainScrollerMemo.txt", '\xDF', 2},      {"MainScrollerMemo.txt", '\xE4', 1},
        {"MainScrollerMemo.txt", '\xFC', 2},      {"GreetingsScrollerMemo.txt", '!', 53},
        {"GreetingsScrollerMemo.txt", '\xB4', 1}, {"GreetingsScrollerMemo.txt", '\xFC', 2},
        {"URLScrollerMemo.txt", '!', 0},          {"URLScrollerMemo.txt", '"', 0},
        {"URLScrollerMemo.txt", '\xA7', 0},
    };
    for (const TCountCase& expected : cases) {
        // Adding 0 turns the unsigned char into an int, so the message shows a number instead of a
        // raw byte.
        EXPECT_EQ(CountByte(ReadMemo(expected.FileName), expected.Byte), expected.Count)
            << expected.FileName << ", byte 0x" << std::hex
            << (static_cast<unsigned char>(expected.Byte) + 0);
    }
}

TEST(MainScrollerMemo, HoldsOnlyItsRepertoire) {
    // Capitals are not in this list. FilterBigFont would pass them unchanged, so this is the test
    // that notices one.
    const std::string allowed = std::string(" 0123456789(),-.!\"") + "\xA7\xDF\xE4\xFC";
    const std::vector<std::string> lines = ReadMemo("MainScrollerMemo.txt");
    for (size_t i = 0; i < lines.size(); ++i) {
        for (char c : lines[i]) {
            EXPECT_TRUE(IsLower(c) || allowed.find(c) != std::string::npos)
                << "line " << i + 1 << " holds byte " << (static_cast<unsigned char>(c) + 0);
        }
    }
}

TEST(MainScrollerMemo, OpeningAndSeparators) {
    const std::vector<std::string> lines = ReadMemo("MainScrollerMemo.txt");
    ASSERT_EQ(lines.size(), 162u);
    EXPECT_EQ(lines[0].find_first_not_of(' '), 24u);
    EXPECT_TRUE(lines[4].empty());
    EXPECT_EQ(MainSeparator.size(), 24u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), MainSeparator), 10);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Only the separators consist of nothing but spaces and picture signs: a mistyped separator
        // would show the wrong row of pictures.
        if (!lines[i].empty() && lines[i].find_first_not_of(" !\"\xA7") == std::string::npos) {
            // A line of spaces alone ends up here too, and fails. The empty line has to be
            // excluded by hand, since find_first_not_of returns npos for it as well.
            EXPECT_EQ(lines[i], MainSeparator) << "line " << i + 1;
        }
    }
    // Parts follow each other: no two separators in a row, and the text opens with words.
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i] == MainSeparator && lines[i - 1] == MainSeparator) << "line " << i + 1;
    }
}

// The big scroller's filter, written out here on its own: only a to z are upper-cased, then the 41
// font characters and the three picture signs stay and everything else goes; lines are joined as is.
std::string FilterBigFont(const std::vector<std::string>& lines) {
    // Ten digits, 26 capitals and the five characters ( ) . - and space make the 41.
    const std::string keep = std::string("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ().- ") + "!\"\xA7";
    std::string text;
    for (const std::string& line : lines) {
        for (char c : line) {
            // 'a' is 97 and 'A' is 65, hence 32. A byte such as 0xE4 is not converted, is not in
            // keep and so drops out.
            const char upper = IsLower(c) ? static_cast<char>(c - 32) : c;
            if (keep.find(upper) != std::string::npos) {
                text += upper;
            }
        }
    }
    return text;
}

TEST(MainScrollerMemo, BigFontFilterKeeps15192) {
    const std::vector<std::string> lines = ReadMemo("MainScrollerMemo.txt");
    const std::string text = FilterBigFont(lines);
    // The memo's 15198 characters lose six: one comma, two 0xDF, one 0xE4 and two 0xFC, as counted
    // in ByteCounts.
    EXPECT_EQ(text.size(), 15192u);
    EXPECT_EQ(text.find_first_not_of(' '), 24u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '!'), 23);
    EXPECT_EQ(std::count(text.begin(), text.end(), '"'), 68);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\xA7'), 26);
    EXPECT_EQ(std::count_if(text.begin(), text.end(), IsLower), 0);
}

TEST(MainScrollerMemo, LineBreaksNeverGlueWords) {
    // The scroller puts nothing between lines, so each break needs a space on one side of it.
    const std::vector<std::string> lines = ReadMemo("MainScrollerMemo.txt");
    size_t previous = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) {
            continue;
        }
        EXPECT_TRUE(lines[previous].back() == ' ' || lines[i].front() == ' ')
            << "line " << previous + 1 << " runs into line " << i + 1;
        previous = i;
    }
}

TEST(GreetingsScrollerMemo, CaseSeparatorsAndUpperHalf) {
    const std::vector<std::string> lines = ReadMemo("GreetingsScrollerMemo.txt");
    ASSERT_EQ(lines.size(), 81u);
    int64_t upper = 0;
    int64_t lower = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        for (char c : lines[i]) {
            upper += IsUpper(c);
            lower += IsLower(c);
            if (static_cast<unsigned char>(c) > 127) {
                EXPECT_TRUE(c == '\xB4' || c == '\xFC') << "line " << i + 1;
            }
        }
    }
    // Loose bounds are enough here: they tell mixed case from a memo written in one case
    // throughout.
    EXPECT_GT(upper, 100);
    EXPECT_GT(lower, 1000);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), GreetingsSeparator), 8);
    // With eight separators, the last one at the end, none at the start and no two together, the
    // memo falls into exactly eight parts, each closed by its separator.
    EXPECT_EQ(lines.back(), GreetingsSeparator);
    // The memo opens with its heading, and every separator closes somebody's greetings.
    EXPECT_NE(lines.front(), GreetingsSeparator);
    EXPECT_TRUE(IsUpper(lines.front().front()));
    for (size_t i = 1; i < lines.size(); ++i) {
        EXPECT_FALSE(lines[i] == GreetingsSeparator && lines[i - 1] == GreetingsSeparator)
            << "line " << i + 1;
    }
}

bool IsReservedHost(const std::string& host) {
    // The strict size comparison means that something must stand before the tail: "x.test" passes,
    // ".test" alone does not.
    const auto endsWith = [&](const std::string& tail) {
        return host.size() > tail.size() && host.compare(host.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const std::string domain : {"example.org", "example.com", "example.net"}) {
        if (host == domain || endsWith("." + domain)) {
            return true;
        }
    }
    return endsWith(".example") || endsWith(".test");
}

TEST(URLScrollerMemo, TwoHeadingsAndReservedAddresses) {
    const std::vector<std::string> lines = ReadMemo("URLScrollerMemo.txt");
    ASSERT_EQ(lines.size(), 48u);
    size_t addresses = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + line);
        if (i == 0 || i == 8) {
            // Asserted, not expected, because back() on an empty string is undefined.
            ASSERT_FALSE(line.empty());
            EXPECT_EQ(line.back(), ':');
        } else if (i == 7) {
            EXPECT_TRUE(line.empty());
        } else {
            EXPECT_EQ(line.find(' '), std::string::npos);
            EXPECT_NE(line.back(), ':');
            // An address without a slash makes find return npos, and substr then takes the whole
            // line. "x.test/a" is checked as "x.test".
            EXPECT_TRUE(IsReservedHost(line.substr(0, line.find('/'))));
            addresses += 1;
        }
    }
    EXPECT_EQ(addresses, 6u + 39u);
}

TEST(StripTexts, GreetingsJoinNonEmptyLinesWithOneSpace) {
    const std::vector<std::string> lines = ReadMemo("GreetingsScrollerMemo.txt");
    // The strip text starts with one NUL character, which counts towards its length and takes up a
    // cell.
    std::string text(1, '\0');
    for (const std::string& line : lines) {
        if (!line.empty()) {
            text += " " + line;
        }
    }
    // One NUL, 81 joining spaces and 7358 characters of text make 7440.
    EXPECT_EQ(text.size(), 7440u);
    EXPECT_EQ(text.size() * 8 + 640, 60160u); // strip bitmap width with 8-pixel cells
    // The explicit length 2 is needed, as a string built from the bare literal would end at its
    // NUL.
    EXPECT_EQ(text.compare(0, 2 + lines[0].size(), std::string("\0 ", 2) + lines[0]), 0);
    EXPECT_TRUE(text.ends_with(" " + GreetingsSeparator));
}

TEST(StripTexts, URLJoinEveryLineWithMiddleDot) {
    const std::vector<std::string> lines = ReadMemo("URLScrollerMemo.txt");
    const std::string dot = " \xB7 ";
    std::string text(1, '\0');
    for (const std::string& line : lines) {
        text += dot + line;
    }
    // One NUL, 48 joins of three bytes and 632 characters make 777. The empty line gets its join
    // too, unlike in the greetings strip.
    EXPECT_EQ(text.size(), 777u);
    EXPECT_EQ(text.size() * 8 + 640, 6856u); // strip bitmap width with 8-pixel cells
    EXPECT_EQ(text.compare(0, 4 + lines[0].size(), std::string("\0", 1) + dot + lines[0]), 0);
    // The empty line gives two separators in a row between the two lists.
    EXPECT_NE(text.find(lines[6] + dot + dot + lines[8]), std::string::npos);
    EXPECT_TRUE(text.ends_with(dot + lines.back()));
}

TEST(GenTexts, SameBytesOnEveryRun) {
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // folders.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("qv_gen_texts_" + std::to_string(getpid()));
    const std::filesystem::path runs[] = {base / "a", base / "b"};
    for (const std::filesystem::path& dir : runs) {
        // Nothing here creates the two folders, so the generator has to make them, the shared
        // parent included. The quotes allow for spaces in either path.
        const std::string command = std::string("\"") + QV_GEN_TEXTS + "\" \"" + dir.string() + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    for (const char* name : {"MainScrollerMemo.txt", "URLScrollerMemo.txt", "GreetingsScrollerMemo.txt"}) {
        const std::string first = ReadBytes(runs[0] / name);
        // Two missing files would both read as empty and compare equal, so emptiness is ruled out
        // first.
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_EQ(first, ReadBytes(runs[1] / name)) << name;
        EXPECT_EQ(first, ReadBytes(MediaDir / name)) << name << " differs from the build's copy";
    }
    std::filesystem::remove_all(base);
}

} // namespace
