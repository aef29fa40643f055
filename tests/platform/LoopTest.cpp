// The message loop, window timers, the frame timer and the create guard's error text.
#include <gtest/gtest.h>

#include "platform/headless/HeadlessVideo.h"
#include "platform/toolkit/DXClass.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/Trace.h"

namespace qv {
namespace {

// The loop on a virtual clock with a headless window and no form.
class LoopTest : public ::testing::Test {
  protected:
    // Order matters here: the clock and the headless video are handed over by Configure before
    // Initialize runs. The application gets only the clock's address, so the fixture stays its
    // owner.
    void SetUp() override {
        TPlatformConfig config;
        config.Clock = &Clock;
        config.Video = std::make_unique<THeadlessVideo>();
        Application().Configure(std::move(config));
        Application().Initialize();
    }
    // Runs while Clock still exists, replacing the configuration that holds its address with a
    // default one before the fixture is destroyed.
    void TearDown() override { Application().Configure({}); }
    // Runs passes until the clock reaches ms.
    void RunUntil(uint64_t ms) {
        // The loop has no time limit of its own: it ends only if the passes move the virtual clock
        // to ms or something terminates the application.
        while (Clock.NowMs() < ms && !Application().Terminated())
            Application().HandleMessage();
    }
    // GoogleTest builds a new fixture for each test, so every test gets a new clock and can expect
    // absolute times such as 100.
    TVirtualClock Clock;
    TComponent Owner{nullptr};
};

TEST_F(LoopTest, TimerFiresEveryIntervalWhileEnabled) {
    TTimer timer(&Owner);
    std::vector<uint64_t> fired;
    timer.OnTimer = [&](TObject*) { fired.push_back(Clock.NowMs()); };
    timer.SetInterval(100);
    RunUntil(350);
    // The run to 350 has room for three intervals of 100, and the fourth would fall at 400.
    EXPECT_EQ(fired, (std::vector<uint64_t>{100, 200, 300}));
    timer.SetEnabled(false);
    RunUntil(700);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(LoopTest, WritingTheSameValueKeepsTheCountdownAndANewValueRestartsIt) {
    TTimer timer(&Owner);
    std::vector<uint64_t> fired;
    timer.OnTimer = [&](TObject*) { fired.push_back(Clock.NowMs()); };
    // Moves the clock to an absolute time and handles messages until none is left. The subtraction
    // is unsigned, so successive calls must never go back in time.
    auto at = [&](uint64_t ms) {
        Clock.AdvanceUs(ms * 1000 - Clock.NowUs());
        while (Application().ProcessMessage()) {
        }
    };
    timer.SetInterval(100);
    at(60);
    timer.SetInterval(100); // the value it has: the countdown goes on
    timer.SetEnabled(true);
    at(99);
    // Had the writes at 60 restarted the countdown, the timer would be due at 160 and the check at
    // 100 would fail.
    EXPECT_TRUE(fired.empty());
    at(100);
    EXPECT_EQ(fired, (std::vector<uint64_t>{100}));
    at(150);
    timer.SetInterval(120); // a new value: the countdown starts again from 150
    at(269);
    EXPECT_EQ(fired.size(), 1u);
    at(270);
    EXPECT_EQ(fired.back(), 270u);
    timer.SetEnabled(false);
    timer.SetEnabled(true); // restarted at 270
    at(389);
    EXPECT_EQ(fired.size(), 2u);
    at(390);
    EXPECT_EQ(fired.back(), 390u);
}

TEST_F(LoopTest, QuitIsHandledAfterTheCurrentMessageAndMessagesBeforeIt) {
    std::string seen;
    struct TKeyForm : TForm {
        using TForm::TForm;
        void LoadFormData() override {}
    };
    TKeyForm* form = nullptr;
    Application().CreateForm(form);
    form->OnKeyPress = [&](TObject*, char& key) {
        seen += key;
        if (key == 'q') Application().Terminate();
    };
    // All five keys are queued before the loop starts, so c and d are already waiting when q calls
    // Terminate.
    for (char c : std::string("abqcd"))
        Application().PostKeyChar(static_cast<uint8_t>(c));
    while (!Application().Terminated())
        Application().HandleMessage();
    EXPECT_EQ(seen, "abqcd"); // keys typed before the quit request was posted are still delivered
    // The key handler refers to the local string, so the form is destroyed before that string goes
    // out of scope.
    Application().DestroyMainForm();
}

TEST_F(LoopTest, FrameTimerRunsOnIdlePassesOnlyWhileActiveWithLagOfAtLeastOne) {
    TDXTimer timer(&Owner);
    timer.Interval = 0;
    std::vector<int32_t> lags;
    timer.OnTimer = [&](TObject*, int32_t lag) {
        lags.push_back(lag);
        // The size is read after the push, so the second call makes the long frame and the third
        // entry reports it: 300 us gives a lag of 1, 16700 us gives 17.
        Clock.AdvanceUs(lags.size() == 2 ? 16700 : 300);
    };
    timer.SetEnabled(true);
    for (int i = 0; i < 3; ++i)
        Application().HandleMessage();
    EXPECT_EQ(lags, (std::vector<int32_t>{1, 1, 17}));
    Application().SetActive(false);
    // Three passes while inactive must add no call. The single pass after reactivation must add
    // exactly one, whose lag is left unchecked.
    for (int i = 0; i < 3; ++i)
        Application().HandleMessage();
    EXPECT_EQ(lags.size(), 3u);
    Application().SetActive(true);
    Application().HandleMessage();
    EXPECT_EQ(lags.size(), 4u);
}

struct TFullStopCase {
    const char* Text;
    const char* Shown;
};
class FullStopTest : public LoopTest, public ::testing::WithParamInterface<TFullStopCase> {};

TEST_P(FullStopTest, AppendsAFullStopOnlyAfterACharacterAboveTheFullStop) {
    std::vector<std::string> calls;
    SetPlatformObserver([&](std::string_view e) { calls.emplace_back(e); });
    Application().ShowException(std::runtime_error(GetParam().Text));
    // The observer refers to the local vector, so it is removed before the assertion below, which
    // can return early.
    SetPlatformObserver(nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::string("MessageBox ") + GetParam().Shown);
}

// The endings sit on both sides of the full stop (0x2E) in ASCII: the slash (0x2F) is its upper
// neighbour and gets one, the dash (0x2D) is its lower neighbour and does not.
INSTANTIATE_TEST_SUITE_P(Texts, FullStopTest,
                         ::testing::Values(TFullStopCase{"Resource X not found", "Resource X not found."},
                                           TFullStopCase{"Mode (640x480 16bit)", "Mode (640x480 16bit)"},
                                           TFullStopCase{"Already a sentence.", "Already a sentence."},
                                           TFullStopCase{"Ends in a digit 7", "Ends in a digit 7."},
                                           TFullStopCase{"Ends in a slash /", "Ends in a slash /."},
                                           TFullStopCase{"Ends in a dash -", "Ends in a dash -"}));

} // namespace
} // namespace qv
