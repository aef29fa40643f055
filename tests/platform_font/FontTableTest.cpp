// Installing, looking up and removing font files, the fallback face and the change notification.
#include <gtest/gtest.h>

#include "platform/font/RasterFont.h"
#include "tests/platform_font/FontTableFixture.h"
#include "tests/platform_font/TestFon.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::FontTable;

// Builds tiny font files, installs them through AddFile and checks what Find and FindInstalled
// return, what listeners receive and how RemoveFile undoes an install. The cases use the fixture's
// own table, except the last, which goes through the platform calls to the process-wide table and
// removes its font again. Face varies the name and point size of the tiny face, so that one file
// can hold several sizes.
test::TTestFace Face(const std::string& name, uint16_t points) {
    test::TTestFace f = test::TinyFace();
    f.Name = name;
    f.Points = points;
    return f;
}

TEST_F(FontTable, InstallsLooksUpCaseInsensitivelyAndRemoves) {
    const std::string file = Write("tiny.fon", test::WriteFon({test::TinyFace()}));
    EXPECT_EQ(Table.AddFile(file), 1);
    EXPECT_EQ(Table.InstalledFaceCount(), 1);
    const std::shared_ptr<const TRasterFace> face = Table.FindInstalled("tINY");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->FaceName, "Tiny");
    // The face has 7 points; being the only size of that name, it also answers a request for 10.
    // The pointers are compared, so it must be the same object.
    EXPECT_EQ(Table.Find("TINY", 10), face);
    EXPECT_FALSE(Table.FindInstalled("Tin"));

    EXPECT_TRUE(Table.RemoveFile(file));
    EXPECT_EQ(Table.InstalledFaceCount(), 0);
    EXPECT_FALSE(Table.FindInstalled("Tiny"));
    // Where FindInstalled returns null, Find hands out the substitute.
    EXPECT_EQ(Table.Find("Tiny"), SubstituteFace());
    EXPECT_FALSE(Table.RemoveFile(file)) << "nothing left to remove";
}

TEST_F(FontTable, AFaceThatIsNotInstalledFallsBackToTheSubstitute) {
    Table.AddFile(Write("tiny.fon", test::WriteFon({test::TinyFace()})));
    const std::shared_ptr<const TRasterFace> face = Table.Find("Topaz", 10);
    ASSERT_EQ(face, SubstituteFace());
    EXPECT_NE(face->FaceName, "Topaz");
    const TTextExtent e = MeasureRasterText(*face, "Exit");
    EXPECT_EQ(e.Width, 4 * 6) << "the substitute is 6 pixels wide, so a fallback is visible";
    EXPECT_EQ(e.Height, 10);
}

TEST_F(FontTable, RefusesAnythingButAReadableFontFile) {
    const std::vector<uint8_t> good = test::WriteFon({test::TinyFace()});
    std::vector<uint8_t> bad = good;
    // Breaks the first byte of the MZ signature and leaves the rest of the file intact.
    bad[0] = 'X';
    std::vector<uint8_t> atLimit = good, overLimit = good;
    // 4u << 20 is 4194304 bytes. The zeros follow the last resource, so the font stays readable,
    // and the two sizes, one byte apart, pin the limit as inclusive.
    atLimit.resize(4u << 20, 0);
    overLimit.resize((4u << 20) + 1, 0);
    fs::create_directories(Dir / "folder.fon");

    struct TCase {
        const char* Name;
        std::string File;
        int32_t Added;
    };
    const TCase cases[] = {
        {"missing file", (Dir / "missing.fon").string(), 0},
        {"a directory", (Dir / "folder.fon").string(), 0},
        {"empty file", Write("empty.fon", {}), 0},
        {"malformed font", Write("bad.fon", bad), 0},
        {"4 MiB, trailing zeros", Write("limit.fon", atLimit), 1},
        {"one byte over 4 MiB", Write("over.fon", overLimit), 0},
    };
    std::vector<TFontEvent> events;
    Table.AddListener([&](const TFontEvent& e) { events.push_back(e); });
    for (const TCase& c : cases) {
        EXPECT_EQ(Table.AddFile(c.File), c.Added) << c.Name;
        ASSERT_FALSE(events.empty());
        // A refused file is announced too, as an Added event whose Result is 0.
        EXPECT_EQ(events.back().Kind, TFontEvent::Added) << c.Name;
        EXPECT_EQ(events.back().Result, c.Added) << c.Name;
        // Only a successful install needs undoing; the count is then back at 0 before the next
        // case.
        if (c.Added) Table.RemoveFile(c.File);
        EXPECT_EQ(Table.InstalledFaceCount(), 0) << c.Name;
    }
}

TEST_F(FontTable, EachInstallNeedsItsOwnRemoval) {
    const std::string file = Write("tiny.fon", test::WriteFon({test::TinyFace()}));
    EXPECT_EQ(Table.AddFile(file), 1);
    EXPECT_EQ(Table.AddFile(file), 1);
    // Two installs of one file count separately, so the first removal must leave the face
    // available.
    EXPECT_TRUE(Table.RemoveFile(file));
    EXPECT_TRUE(Table.FindInstalled("Tiny"));
    EXPECT_TRUE(Table.RemoveFile(file));
    EXPECT_FALSE(Table.FindInstalled("Tiny"));
}

TEST_F(FontTable, RemovalNamesTheFileByAnySpellingOfItsPath) {
    Write("tiny.fon", test::WriteFon({test::TinyFace()}));
    const fs::path before = fs::current_path();
    // Relative names resolve against the current directory, which belongs to the whole process.
    // The checks up to its restoration are EXPECT, so a failed one cannot skip that step.
    fs::current_path(Dir);
    EXPECT_EQ(Table.AddFile("tiny.fon"), 1);
    EXPECT_EQ(Table.AddFile("./tiny.fon"), 1);
    fs::current_path(before);
    // The directory has changed back since the install, so this matches only if the table resolved
    // the relative name when the file was added.
    EXPECT_TRUE(Table.RemoveFile((Dir / "tiny.fon").string()));
    EXPECT_TRUE(Table.RemoveFile((Dir / "." / "tiny.fon").string()));
    EXPECT_FALSE(Table.RemoveFile((Dir / "other.fon").string()));
}

TEST_F(FontTable, InstalledFacesOutliveChangesToTheFileAndTheirRemoval) {
    const std::string file = Write("tiny.fon", test::WriteFon({test::TinyFace()}));
    ASSERT_EQ(Table.AddFile(file), 1);
    Write("tiny.fon", std::vector<uint8_t>(100, 0xAB)); // another process rewrites the file
    std::shared_ptr<const TRasterFace> held = Table.FindInstalled("Tiny");
    ASSERT_TRUE(held);
    EXPECT_TRUE(Table.RemoveFile(file)) << "removal does not read the file";
    EXPECT_EQ(held->FaceName, "Tiny");
    // 'A' to 'D' are 3, 2, 10 and 1 pixels wide, 16 together. The shared pointer keeps the face
    // alive after the table drops it.
    EXPECT_EQ(MeasureRasterText(*held, "ABCD").Width, 16) << "a face in use stays usable";
}

TEST_F(FontTable, ChoosesTheNearestPointSizeAndPrefersTheLatestInstall) {
    const std::string sizes =
        Write("sizes.fon", test::WriteFon({Face("Tiny", 8), Face("Other", 10), Face("Tiny", 12)}));
    // AddFile returns the number of faces in the file, not of files.
    ASSERT_EQ(Table.AddFile(sizes), 3);
    struct TCase {
        int32_t Asked, Got;
    };
    // Asked for 9, Tiny at 8 is 1 point away and at 12 is 3 away, so 8 wins; Other at 10 is just
    // as near but has the wrong name. Zero and negative sizes give the first Tiny in the file.
    for (const TCase c : {TCase{7, 8}, {9, 8}, {11, 12}, {100, 12}, {0, 8}, {-5, 8}})
        EXPECT_EQ(Table.Find("tiny", c.Asked)->PointSize, c.Got) << "asked " << c.Asked;

    test::TTestFace newer = Face("Tiny", 12);
    // The first character tells this face from the older 12-point one. DefaultChar must move
    // along, because the file stores it relative to FirstChar: 'b' - 'a' is 1, inside the four
    // glyphs.
    newer.FirstChar = 'a';
    newer.DefaultChar = 'b';
    ASSERT_EQ(Table.AddFile(Write("newer.fon", test::WriteFon({newer}))), 1);
    EXPECT_EQ(Table.Find("Tiny", 12)->FirstChar, 'a');
    // Nearness goes before recency: 8 is closer to 9 than the newer 12.
    EXPECT_EQ(Table.Find("Tiny", 9)->PointSize, 8);
    EXPECT_EQ(Table.Find("Tiny")->FirstChar, 'a') << "no size asked: the latest install";
}

TEST_F(FontTable, ListenersSeeInstallsRemovalsAndBroadcasts) {
    const std::string file = Write("tiny.fon", test::WriteFon({test::TinyFace()}));
    std::vector<std::string> seen;
    const int32_t id = Table.AddListener([&](const TFontEvent& e) {
        // Indexed by the event kind, so the order must follow the enumerator values.
        const char* kinds[] = {"added", "removed", "broadcast"};
        seen.push_back(std::string(kinds[e.Kind]) + " " + fs::path(e.FileName).filename().string() + " " +
                       std::to_string(e.Result));
    });
    // Declared ahead of the listener, which captures it by reference and reads the id only when
    // the first event arrives, after AddListener has returned.
    int32_t selfRemoving = 0;
    int32_t calls = 0;
    selfRemoving = Table.AddListener([&](const TFontEvent&) {
        ++calls;
        // The listener leaves the table from inside its own notification; calls staying at 1 shows
        // that this takes effect for the later events.
        Table.RemoveListener(selfRemoving);
    });

    Table.AddFile(file);
    Table.AddFile((Dir / "missing.fon").string());
    Table.BroadcastFontChange();
    Table.RemoveFile(file);
    Table.RemoveFile(file);
    Table.BroadcastFontChange();
    // A broadcast carries no file name, hence the two spaces. The second removal finds nothing,
    // yet is still reported, with result 0.
    EXPECT_EQ(seen, (std::vector<std::string>{"added tiny.fon 1", "added missing.fon 0", "broadcast  0",
                                              "removed tiny.fon 1", "removed tiny.fon 0", "broadcast  0"}));
    // Of the six events only the two broadcasts raise this counter.
    EXPECT_EQ(Table.FontChangeCount(), 2u);
    EXPECT_EQ(calls, 1);

    Table.RemoveListener(id);
    Table.BroadcastFontChange();
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(Table.FontChangeCount(), 3u);
}

TEST_F(FontTable, ThePlatformCallsWorkOnTheProcessTable) {
    const std::string file = Write("tiny.fon", test::WriteFon({test::TinyFace()}));
    TFontTable& process = TFontTable::Instance();
    // The process table outlives this test, so the counter is compared with its value at the start
    // and not with a fixed number.
    const uint64_t changes = process.FontChangeCount();
    EXPECT_EQ(AddFontResourceA(file.c_str()), 1);
    EXPECT_TRUE(process.FindInstalled("Tiny"));
    BroadcastFontChange();
    EXPECT_EQ(process.FontChangeCount(), changes + 1);
    EXPECT_TRUE(RemoveFontResourceA(file.c_str()));
    EXPECT_FALSE(process.FindInstalled("Tiny"));
    EXPECT_FALSE(RemoveFontResourceA(file.c_str()));
    // A null name is answered with 0 or false.
    EXPECT_EQ(AddFontResourceA(nullptr), 0);
    EXPECT_FALSE(RemoveFontResourceA(nullptr));
}

} // namespace
} // namespace qv
