// A message box's text broken into lines: at blanks, inside over-long words after a '/' or '\',
// else at the column; the lines it already has kept; UTF-8 characters counted and kept whole.
#include <gtest/gtest.h>

#include "platform/sdl/BoxText.h"

namespace qv {
namespace {

TEST(BoxTextTest, BreaksEveryLineWithinTheColumns) {
    struct {
        const char* Text;
        size_t Columns;
        const char* Lines;
    } cases[] = {
        {"", 10, ""},
        {"fits exactly", 12, "fits exactly"},
        {"one two three", 7, "one two\nthree"},           // the blank right after the last column
        {"one two three", 9, "one two\nthree"},           // the last blank within them
        {"one   two", 4, "one\ntwo"},                     // all blanks at a break are dropped
        {"trailing   ", 8, "trailing"},                   // nothing but blanks after the break
        {"first\nsecond line", 8, "first\nsecond\nline"}, // existing lines kept, each broken
        {"a \"/very/long/path/to/topaz.fon\". No", 12,
         "a\n\"/very/long/\npath/to/\ntopaz.fon\".\nNo"}, // a path after its slashes
        {"\"Z:\\work\\deeper\\topaz.fon\"", 12, "\"Z:\\work\\\ndeeper\\\ntopaz.fon\""}, // a Windows path
        {"abcdefghij", 4, "abcd\nefgh\nij"},                                            // no blank, no slash
        {"\xc3\xa9t\xc3\xa9 \xc3\xa9t\xc3\xa9", 3, "\xc3\xa9t\xc3\xa9\n\xc3\xa9t\xc3\xa9"}, // 3 code points
        {"\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac", 2, "\xe2\x82\xac\xe2\x82\xac\n\xe2\x82\xac"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapBoxText(c.Text, c.Columns), c.Lines) << '"' << c.Text << "\" in " << c.Columns;
}

// The program's longest kind of text: a file that cannot be created, named with its full path.
TEST(BoxTextTest, NoLineOfALongErrorIsWiderThanTheBoxColumns) {
    const std::string text = "Cannot create file \"/home/somebody/a folder with a long name/and/deeper/still/"
                             "MOD03.mod\". A file of that name with other content is in the way.";
    const std::string lines = WrapBoxText(text);
    size_t start = 0, count = 0;
    for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1, ++count)
        EXPECT_LE(end - start, BoxLineColumns) << lines;
    EXPECT_LE(lines.size() - start, BoxLineColumns) << lines;
    EXPECT_GE(count, 2u) << lines;
    // Nothing is lost but the blanks at the breaks.
    auto visible = [](std::string s) {
        std::erase_if(s, [](char ch) { return ch == ' ' || ch == '\n'; });
        return s;
    };
    EXPECT_EQ(visible(lines), visible(text));
}

} // namespace
} // namespace qv
