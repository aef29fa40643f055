// The jukebox: keys and the countdown against the tune table, and the status lines.
#include <gtest/gtest.h>

#include "app/MainForm.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/DXDraws.h"
#include "tests/support/Fixtures.h"

namespace qv::test {
namespace {

// The jukebox on its own: the display cannot start (a desktop too small), so no show runs and
// only the keys and the tune timer act, on the virtual clock.
class JukeboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the run is made and cleared after it is gone, so the program has its
        // resources for its whole life. TearDown keeps the reverse order for that reason.
        TResourceCatalogue::SetCurrent(&Fixture.Catalogue());
        Run = std::make_unique<THeadlessRun>(1, 320, 240);
        Run->Start();
        Form = Run->Program().Form();
    }
    void TearDown() override {
        Run.reset();
        TResourceCatalogue::SetCurrent(nullptr);
    }
    // Runs the loop until the clock reaches ms.
    void RunTo(uint64_t ms) {
        // Depends on Step moving the virtual clock. A step may go past `ms`, which is why the
        // tests check a little before and a little after a deadline, not on it.
        while (Run->Clock().NowMs() < ms)
            Run->Program().Step();
    }
    // Key only queues the character; the step after it handles the message, so the effect is
    // visible on return.
    void Press(char c) {
        Run->Key(c);
        Run->Program().Step();
    }
    // Counts from the start of the test, since the log is not cleared between presses.
    int Plays() const {
        return static_cast<int>(std::count(Log.Calls.begin(), Log.Calls.end(), "BASSMOD_MusicPlay"));
    }
    TScratchDir Dir;
    TFixtureCatalogue Fixture;
    TCallLog Log;
    std::unique_ptr<THeadlessRun> Run;
    // Belongs to the program inside Run, so it is valid only until Run is reset; SetUp fetches it
    // anew.
    TMainForm* Form = nullptr;
};

TEST_F(JukeboxTest, StartsWithTuneTenSelectedSilentAndTheTimerOff) {
    EXPECT_EQ(CurrentMod, 10);
    // The switch holds -1 for on and 0 for off, so the effects start switched on.
    EXPECT_EQ(SfxEnabled.Value, -1);
    EXPECT_FALSE(Form->Timer->Enabled());
    EXPECT_EQ(Plays(), 0);
    // ModList is indexed by tune number, the same 1 to 10 that CurrentMod holds, with no shift by
    // one.
    EXPECT_EQ(ModList[7].Title.size(), 61u);
    EXPECT_EQ(ModList[3].Seconds, 296);
}

TEST_F(JukeboxTest, DigitsPickTunesAndEachPlayFreesLoadsAndPlaysInThatOrder) {
    const std::pair<char, int32_t> keys[] = {{'1', 1}, {'9', 9}, {'0', 10}, {'5', 5}};
    for (auto [key, tune] : keys) {
        const size_t before = Log.Calls.size();
        Press(key);
        EXPECT_EQ(CurrentMod, tune) << key;
        // Only the calls made by this press. Comparing the whole remainder also catches an extra
        // or repeated call, not just a wrong order.
        const std::vector<std::string> calls(Log.Calls.begin() + static_cast<long>(before), Log.Calls.end());
        EXPECT_EQ(calls,
                  (std::vector<std::string>{"BASSMOD_MusicFree", "BASSMOD_MusicLoad", "BASSMOD_MusicPlay"}));
        // The table holds seconds and the timer takes milliseconds.
        EXPECT_EQ(Form->Timer->Interval(), static_cast<uint32_t>(ModList[tune].Seconds) * 1000u);
        EXPECT_TRUE(Form->Timer->Enabled());
    }
}

TEST_F(JukeboxTest, TheSameKeyRestartsTheTuneButNotTheCountdown) {
    Press('3'); // 296 s
    const uint64_t start = Run->Clock().NowMs();
    RunTo(start + 100'000);
    Press('3');
    EXPECT_EQ(Plays(), 2);
    // The second press came at 100 s. Had it restarted the countdown, tune 3 would last until 396
    // s; it must give way at 296 s, so the checks lie 100 ms on either side.
    RunTo(start + 295'900);
    EXPECT_EQ(CurrentMod, 3);
    RunTo(start + 296'100);
    EXPECT_EQ(CurrentMod, 4); // 296 s after the first press, not after the second
}

TEST_F(JukeboxTest, AnotherKeyRestartsTheCountdownWithThatTunesLength) {
    Press('3');
    const uint64_t start = Run->Clock().NowMs();
    RunTo(start + 100'000);
    Press('6'); // 128 s from here
    const uint64_t second = Run->Clock().NowMs();
    // The switch is due 128 s after the second key, 228 s after the first. A countdown left over
    // from tune 3 would run until 296 s and fail the later check.
    RunTo(second + 127'900);
    EXPECT_EQ(CurrentMod, 6);
    RunTo(second + 128'100);
    EXPECT_EQ(CurrentMod, 7);
}

TEST_F(JukeboxTest, TunesAdvanceByThemselvesTenWrappingToOne) {
    Press('9');
    std::vector<int32_t> order{CurrentMod};
    for (int i = 0; i < 3; ++i) {
        const int32_t tune = CurrentMod;
        const uint64_t now = Run->Clock().NowMs();
        // The interval is read from the table for the tune now playing, and the extra 50 ms carry
        // the clock past the timer's message.
        RunTo(now + static_cast<uint64_t>(ModList[tune].Seconds) * 1000 + 50);
        order.push_back(CurrentMod);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{9, 10, 1, 2}));
    // One play from the key and three from the timer.
    EXPECT_EQ(Plays(), 4);
}

TEST_F(JukeboxTest, LowerCaseSTogglesTheEffectsAndOtherCharactersDoNothing) {
    for (char c : std::string("SaZ\r\t!~"))
        Press(c);
    // A byte above 127 is negative where char is signed, so it must not be mistaken for a key
    // after widening.
    Press(static_cast<char>(0xA7));
    EXPECT_EQ(SfxEnabled.Value, -1);
    EXPECT_EQ(Plays(), 0);
    EXPECT_FALSE(Run->Program().Terminated());
    Press('s');
    EXPECT_EQ(SfxEnabled.Value, 0);
    SfxEnabled.Value = 5; // any non-zero value reads as true and flips to false
    Press('s');
    // Shows a logical not: inverting the bits of 5 would give -6, which still reads as true.
    EXPECT_EQ(SfxEnabled.Value, 0);
    Press('s');
    EXPECT_EQ(SfxEnabled.Value, -1);
}

TEST_F(JukeboxTest, SpaceAndEscapeEndTheProgram) {
    for (char key : {' ', '\x1b'}) {
        // The first key ends the program, so the second needs a new one. The fixture is rebuilt by
        // hand because the framework calls SetUp once per test; on the first pass this only
        // replaces an unused run.
        TearDown();
        SetUp();
        Press(key);
        EXPECT_FALSE(Run->Program().Terminated()); // the quit request is handled after this message
        Run->Program().Step();
        EXPECT_TRUE(Run->Program().Terminated()) << int(key);
    }
}

// The jukebox inside the running show.
class JukeboxInShowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Fixture.AddWaves(500);
        TResourceCatalogue::SetCurrent(&Fixture.Catalogue());
        Run = std::make_unique<THeadlessRun>();
        Run->Start();
        Form = Run->Program().Form();
    }
    void TearDown() override {
        Run.reset();
        TResourceCatalogue::SetCurrent(nullptr);
    }
    void RunUntilScene(int32_t scene) {
        // The limit turns a scene that is never reached into a failure and not an endless loop.
        // The ASSERT below leaves only this helper, and the calling test goes on, marked as
        // failed.
        for (int i = 0; i < 100000 && SceneState != scene; ++i)
            Run->Program().Step();
        ASSERT_EQ(SceneState, scene);
    }
    TScratchDir Dir;
    TFixtureCatalogue Fixture;
    TCallLog Log;
    std::unique_ptr<THeadlessRun> Run;
    TMainForm* Form = nullptr;
};

TEST_F(JukeboxInShowTest, ADigitDuringTheDecrunchPlaysAtOnceAndTuneTenReplacesItAtTheEnd) {
    Run->RunPresents(10);
    ASSERT_EQ(SceneState, StateDecrunch);
    Run->Key('2');
    Run->RunPresents(1);
    EXPECT_EQ(CurrentMod, 2);
    EXPECT_EQ(Form->Timer->Interval(), 139'000u);
    // Tune 2 would play for 139 s, but the end of the decrunch replaces it early, and the timer
    // must take tune ten's 188 s with it.
    RunUntilScene(StatePictureReveal);
    EXPECT_EQ(CurrentMod, 10);
    EXPECT_EQ(Form->Timer->Interval(), 188'000u);
    EXPECT_TRUE(Form->Timer->Enabled());
}

TEST_F(JukeboxInShowTest, KeysPressedDuringTheWaitingEffectAreHandledAfterItInTheOrderPressed) {
    RunUntilScene(StatePictureReveal);
    // Keys typed while the frame handler waits inside the effect (the picture is held, the state
    // still the one-frame slide start): posted from the clock, the only thing moving then.
    bool posted = false;
    std::vector<int32_t> seenDuringWait;
    // Called as the clock advances, also from inside the effect's wait, when the test itself has
    // no control. It records the tune each time and types the two keys once.
    Run->Clock().AddListener([&](uint64_t, uint64_t) {
        if (SceneState != StateSlideStart) return;
        seenDuringWait.push_back(CurrentMod);
        if (!posted) {
            posted = true;
            Run->Key('3');
            Run->Key('5');
        }
    });
    RunUntilScene(StateBackgroundSlide);
    ASSERT_TRUE(posted);
    EXPECT_GE(seenDuringWait.size(), 50u); // 10 ms steps through the effect's 500 ms
    // Still tune ten at each step of the wait, so the keys were queued and not acted on inside it.
    for (int32_t tune : seenDuringWait)
        EXPECT_EQ(tune, 10);
    Run->RunPresents(2);
    // Tune 5 was typed last, so ending on it shows that the order was kept.
    EXPECT_EQ(CurrentMod, 5);
    const int wait = Log.IndexOf("PlayWave+wait Commodore");
    ASSERT_GE(wait, 0);
    // Counting starts at the effect's own log entry, which leaves out earlier plays. Two plays
    // mean that each key started its tune and neither was skipped.
    int playsAfter = 0;
    for (size_t i = static_cast<size_t>(wait); i < Log.Calls.size(); ++i)
        playsAfter += Log.Calls[i] == "BASSMOD_MusicPlay";
    EXPECT_EQ(playsAfter, 2);
}

// The status lines on a back surface, in the installed Topaz face.
class StatusTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Fixture.Drop("TOPAZ");
        TResourceCatalogue::SetCurrent(&Catalogue());
        Run = std::make_unique<THeadlessRun>();
        Run->Start();
        Form = Run->Program().Form();
    }
    void TearDown() override {
        Run.reset();
        TResourceCatalogue::SetCurrent(nullptr);
    }
    // The fixture with the real font in place of its stand-in.
    const TResourceCatalogue& Catalogue() {
        // Works on a copy of the fixture's entries, and WithFont owns the result while it is
        // current. Without a built font nothing is added, and the tests skip themselves.
        std::vector<TResourceEntry> entries = Fixture.Catalogue().Entries();
        const auto topaz = TResourceCatalogue::Embedded().Find(TResourceType::RCData, "TOPAZ");
        if (topaz) entries.push_back({TResourceType::RCData, "TOPAZ", LangGerman, *topaz});
        WithFont = std::make_unique<TResourceCatalogue>(std::move(entries));
        return *WithFont;
    }
    // Returns a copy, so a picture already taken stays as it was when the next call clears and
    // redraws the same surface. The fill with 0 makes each non-zero pixel ink.
    TSurface16 Draw() {
        TSurface16& s = Form->DXDraw->Surface();
        s.Fill(0);
        Form->DrawStatusText();
        return s;
    }
    TScratchDir Dir;
    TFixtureCatalogue Fixture;
    std::unique_ptr<TResourceCatalogue> WithFont;
    std::unique_ptr<THeadlessRun> Run;
    TMainForm* Form = nullptr;
};

TEST_F(StatusTextTest, ThreeBlueLinesOfEightPixelsAtRowsZeroElevenAndTwentyTwo) {
    if (!TResourceCatalogue::Embedded().Find(TResourceType::RCData, "TOPAZ")) GTEST_SKIP() << "no font built";
    const TSurface16 s = Draw();
    int lastColumn[3] = {-1, -1, -1};
    for (int32_t y = 0; y < s.Height(); ++y)
        for (int32_t x = 0; x < s.Width(); ++x) {
            if (s.At(x, y) == 0) continue;
            ASSERT_EQ(s.At(x, y), Rgb565(0, 0, 255)) << x << "," << y;
            // The lines cover rows 0 to 7, 11 to 18 and 22 to 29; a row in a gap or below gives -1
            // and fails the next check.
            const int line = y < 8 ? 0 : (y >= 11 && y < 19) ? 1 : (y >= 22 && y < 30) ? 2 : -1;
            ASSERT_GE(line, 0) << "ink outside the three lines at row " << y;
            lastColumn[line] = std::max(lastColumn[line], x);
        }
    // 8-pixel cells: the last inked column lies in the last character's cell.
    const std::string third = "SFX: on, MUSIC: " + ModList[CurrentMod].Title;
    // Cells count from 0: the text has 29 characters, so its last ink lies in cell 28, columns 224
    // to 231.
    EXPECT_EQ(lastColumn[0] / 8, static_cast<int>(std::string("Exit with Escape or Spacebar.").size()) - 1);
    EXPECT_EQ(lastColumn[1] / 8, 60);
    EXPECT_EQ(lastColumn[2] / 8, static_cast<int>(third.size()) - 1);
    EXPECT_FALSE(Form->DXDraw->SurfaceCanvas().Acquired());
}

TEST_F(StatusTextTest, OnlyTheThirdLineChangesWithTheEffectsSwitchAndTheClearBrushKeepsTheScene) {
    if (!TResourceCatalogue::Embedded().Find(TResourceType::RCData, "TOPAZ")) GTEST_SKIP() << "no font built";
    const TSurface16 on = Draw();
    SfxEnabled = false;
    const TSurface16 off = Draw();
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 640; ++x)
            if (on.At(x, y) != off.At(x, y)) {
                ASSERT_TRUE(y >= 22 && y < 30) << x << "," << y;
            }
    // "on," becomes "off,": the line grows by one cell.
    auto width = [](const TSurface16& s) {
        // The width is in cells: ink in column 231 gives 231 / 8 + 1 = 29.
        int w = 0;
        for (int32_t y = 22; y < 30; ++y)
            for (int32_t x = 0; x < 640; ++x)
                if (s.At(x, y)) w = std::max(w, x / 8 + 1);
        return w;
    };
    EXPECT_EQ(width(off), width(on) + 1);
    TSurface16& s = Form->DXDraw->Surface();
    // A colour that is neither black nor the text's blue, so a filled text background would show.
    // The points checked lie right of the first line's text and in the gap between the first two
    // lines.
    s.Fill(0x1234);
    Form->DrawStatusText();
    EXPECT_EQ(s.At(639, 5), 0x1234);
    EXPECT_EQ(s.At(0, 9), 0x1234);
}

} // namespace
} // namespace qv::test
