// The generator's shape checks: the shipped texts pass, and one-character slips are each reported.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/texts/ScrollTexts.h"

namespace {

using TCheck = std::vector<std::string> (*)(qv::TMemoLines);

// No problems give an empty string. Comparing that with "" makes a failing test print every
// message, not just a count.
std::string JoinProblems(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& problem : problems) {
        all += problem + "\n";
    }
    return all;
}

// This also underpins the slips below: because the unedited texts raise nothing, a message
// reported there comes from the edit.
TEST(ScrollTextChecks, ShippedTextsPass) {
    EXPECT_EQ(JoinProblems(qv::CheckMainScroller(qv::MainScrollerLines())), "");
    EXPECT_EQ(JoinProblems(qv::CheckURLScroller(qv::URLScrollerLines())), "");
    EXPECT_EQ(JoinProblems(qv::CheckGreetingsScroller(qv::GreetingsScrollerLines())), "");
}

// One deliberate mistake and the message it must cause. Source and Check have to belong to the
// same memo, since each check holds the figures of its own text.
struct TSlip {
    const char* What;
    qv::TMemoLines (*Source)();
    TCheck Check;
    std::function<void(std::vector<std::string>&)> Edit; // applied to a copy of the shipped lines
    const char* Reported;                                // part of the message that must appear
};

// Replaces the first occurrence of from after the start of line index with to.
void ReplaceIn(std::vector<std::string>& lines, size_t index, std::string_view from, std::string_view to) {
    const size_t at = lines[index].find(from);
    // A fatal failure leaves only this helper, not the test: the line stays unedited and the loop
    // goes on to run the check. The "fixture" wording tells a shipped text that has changed from a
    // check that misses a slip.
    ASSERT_NE(at, std::string::npos) << "fixture: '" << from << "' not in line " << index + 1;
    lines[index].replace(at, from.size(), to);
}

size_t FirstLineWith(const std::vector<std::string>& lines, std::string_view part) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(part) != std::string::npos) {
            return i;
        }
    }
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // and 0 is returned as an index the caller can still use.
    ADD_FAILURE() << "fixture: no line holds '" << part << "'";
    return 0;
}

TEST(ScrollTextChecks, ReportEverySlip) {
    const TSlip slips[] = {
        {"an extra letter", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) { lines[5] += "x"; }, "characters is 15199, want 15198"},
        {"a capital letter", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) { lines[5][0] = 'B'; }, "'B' at line 6 column 1 is not allowed"},
        {"a second comma", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) { ReplaceIn(lines, 5, ". ", ", "); }, "count of ',' is 2, want 1"},
        {"a dropped line-end space", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) { lines[5].pop_back(); }, "line 6 runs into line 7"},
        {"a logo where a rocket belongs", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) { ReplaceIn(lines, FirstLineWith(lines, "\" \" \" \" \"  !"), "\" \"", "! \""); },
         "looks like a separator"},
        {"a wrapped line", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) {
             // The tail must be copied before resize cuts it off. It goes in at index 7, right
             // behind the shortened line, so the memo has 163 lines but the same total of
             // characters.
             const std::string tail = lines[6].substr(40);
             lines[6].resize(40);
             lines.insert(lines.begin() + 7, tail);
         },
         "line count is 163, want 162"},
        {"sharp s written out", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) { ReplaceIn(lines, FirstLineWith(lines, "\xDF"), "\xDF", "s"); },
         "count of byte 0xDF is 1, want 2"},
        {"a tab", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) { ReplaceIn(lines, 5, " ", "\t"); }, "byte 0x09 at line 6"},
        {"one space less before the text", qv::MainScrollerLines, qv::CheckMainScroller,
         [](auto& lines) { lines[0].erase(0, 1); }, "leading spaces of line 1 is 23, want 24"},
        {"a real domain", qv::URLScrollerLines, qv::CheckURLScroller,
         [](auto& lines) { ReplaceIn(lines, 1, ".example", ".com"); }, "line 2 is not under a reserved"},
        {"a heading without colon", qv::URLScrollerLines, qv::CheckURLScroller,
         [](auto& lines) { lines[8].pop_back(); }, "line 9 should be a heading"},
        {"the empty line filled", qv::URLScrollerLines, qv::CheckURLScroller,
         [](auto& lines) { lines[7] = "x.test"; }, "empty lines are none"},
        {"an extra exclamation mark", qv::GreetingsScrollerLines, qv::CheckGreetingsScroller,
         [](auto& lines) { ReplaceIn(lines, 1, ".", "!"); }, "count of '!' is 54, want 53"},
        {"nine full stops", qv::GreetingsScrollerLines, qv::CheckGreetingsScroller,
         [](auto& lines) { lines.back().erase(0, 1); }, "the last line is not a separator"},
        {"an accented letter", qv::GreetingsScrollerLines, qv::CheckGreetingsScroller,
         [](auto& lines) { ReplaceIn(lines, 1, "e", "\xE9"); }, "byte 0xE9 at line 2"},
        {"an empty line", qv::GreetingsScrollerLines, qv::CheckGreetingsScroller,
         [](auto& lines) { lines[3].clear(); }, "empty lines are 4"},
    };
    for (const TSlip& slip : slips) {
        SCOPED_TRACE(slip.What);
        const qv::TMemoLines shipped = slip.Source();
        // Each slip starts from a fresh copy that owns its strings, so edits do not add up from
        // one case to the next.
        std::vector<std::string> edited(shipped.begin(), shipped.end());
        slip.Edit(edited);
        // The views point into edited, so they can only be made after the edit, which may move or
        // reallocate the strings. From here on edited must stay unchanged until the check has run.
        const std::vector<std::string_view> views(edited.begin(), edited.end());
        const std::string report = JoinProblems(slip.Check(views));
        // Only a part of the report has to match, because one slip may break several rules at
        // once. On failure the whole report is printed.
        EXPECT_NE(report.find(slip.Reported), std::string::npos) << report;
    }
}

} // namespace
