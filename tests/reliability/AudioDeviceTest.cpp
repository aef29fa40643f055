// The sound device going away while the show runs: SDL reports it through its event queue, the
// audio layer closes the device, and the show goes on silently; keys and tunes still work and no
// play waits. A device that stops rendering without a word does not hang the waiting play either.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cstdlib>
#include <functional>

#include "app/MainForm.h"
#include "platform/audio/AudioOutput.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/headless/NullAudioDevice.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSounds.h"
#include "tests/support/Fixtures.h"

namespace qv::test {
namespace {

// Loop passes until the condition holds, at most maxPasses.
bool StepUntil(TProgram& program, const std::function<bool()>& done, uint64_t maxPasses = 2'000'000) {
    for (uint64_t pass = 0; pass < maxPasses && !program.Terminated(); ++pass) {
        if (done()) return true;
        program.Step();
    }
    return done();
}

int FinishNormally(TProgram& program) {
    Application().Terminate();
    while (!program.Terminated())
        program.Step();
    return program.Finish();
}

bool InMainSceneWithScrollers() {
    return SceneState == StateMain && static_cast<bool>(ScrollersActive);
}

// The real audio device path on SDL's dummy audio driver, which renders on a thread of its own.
class AudioDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_VIDEODRIVER");
    }
    TScratchDir Dir;
    TVirtualClock Clock;
};

TEST_F(AudioDeviceTest, RemovedWhilePlayingTheShowRunsOnSilentlyAndNoPlayWaits) {
    auto headless = std::make_unique<THeadlessVideo>();
    THeadlessVideo& video = *headless;
    TPlatformConfig config;
    config.Clock = &Clock;
    config.Video = std::move(headless);
    config.SoundCard = CreateSdlAudioDevice();
    config.RandomSeed = 1;
    TProgram program(std::move(config));
    program.Start();
    TAudioOutput& output = TAudioOutput::Instance();
    ASSERT_NE(output.DeviceId(), 0u) << "no dummy audio device";
    ASSERT_TRUE(StepUntil(program, InMainSceneWithScrollers));
    TMainForm& form = *MainForm;
    ASSERT_TRUE(form.DXSound->Initialized());
    const uint32_t device = output.DeviceId();

    // Another device going away changes nothing.
    video.Pending.push_back({TInputEvent::TKind::AudioDeviceRemoved, 0, device + 1});
    program.Step();
    EXPECT_FALSE(output.Lost());
    EXPECT_EQ(output.DeviceId(), device);

    video.Pending.push_back({TInputEvent::TKind::AudioDeviceRemoved, 0, device});
    program.Step();
    EXPECT_TRUE(output.Lost());
    EXPECT_EQ(output.DeviceId(), 0u);
    EXPECT_FALSE(form.DXSound->Initialized());
    const uint64_t renders = output.Mixer().RenderCount();

    // Keys and tunes go on; the show keeps presenting the main scene.
    Application().PostKeyChar('4');
    Application().PostKeyChar('s');
    const uint64_t presents = video.PresentCount;
    ASSERT_TRUE(StepUntil(program, [&] { return video.PresentCount >= presents + 600; }));
    EXPECT_EQ(SceneState, StateMain);
    EXPECT_EQ(CurrentMod, 4);
    EXPECT_FALSE(static_cast<bool>(SfxEnabled));

    // The waiting effect returns at once, as without any sound device.
    const uint64_t before = Clock.NowMs();
    form.DXWaveList->Items[0].Play(true);
    EXPECT_EQ(Clock.NowMs(), before);
    EXPECT_EQ(output.Mixer().RenderCount(), renders) << "nothing renders once the device is closed";

    EXPECT_EQ(FinishNormally(program), 0);
    EXPECT_FALSE(output.IsOpen());
    EXPECT_FALSE(output.Lost()) << "the next opening starts afresh";
    EXPECT_TRUE(Dir.Files().empty());
}

TEST_F(AudioDeviceTest, TheRemovalReachesTheAudioLayerThroughSdlsEventQueue) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    TPlatformConfig config; // SDL's window system and audio device, on the virtual clock
    config.Clock = &Clock;
    config.Video = CreateSdlVideo();
    config.SoundCard = CreateSdlAudioDevice();
    config.RandomSeed = 1;
    TProgram program(std::move(config));
    program.Start();
    TAudioOutput& output = TAudioOutput::Instance();
    const uint32_t device = output.DeviceId();
    ASSERT_NE(device, 0u) << "no dummy audio device";
    ASSERT_TRUE(MainForm->DXDraw->Initialized());
    for (int pass = 0; pass < 20; ++pass)
        program.Step();

    auto removed = [](uint32_t which, bool capture) {
        SDL_Event e{};
        e.type = SDL_AUDIODEVICEREMOVED;
        e.adevice.which = which;
        e.adevice.iscapture = capture ? 1 : 0;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    };
    removed(device, true); // a recording device of the same number is another device
    program.Step();
    EXPECT_FALSE(output.Lost());
    removed(device, false);
    program.Step();
    EXPECT_TRUE(output.Lost());
    EXPECT_FALSE(MainForm->DXSound->Initialized());

    for (int pass = 0; pass < 20; ++pass)
        program.Step();
    EXPECT_FALSE(program.Terminated());
    EXPECT_EQ(FinishNormally(program), 0);
    EXPECT_TRUE(Dir.Files().empty());
}

// The waiting play of the opening (the spoken effect) against an output that renders on the
// virtual clock, one that nobody renders at all (a device that stopped without a word), and no
// audio device.
struct TWaitCase {
    const char* Name;
    bool NobodyRenders;
    const char* AudioDriver; // SDL's audio device through this driver; nullptr: the null sound card
    uint32_t MinOverLengthMs, MaxOverLengthMs; // the wait beyond the effect's length
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const TWaitCase& c, std::ostream* os) {
    *os << c.Name;
}

class WaitingPlay : public ::testing::TestWithParam<TWaitCase> {};

TEST_P(WaitingPlay, EndsWithTheVoiceOrAtItsBoundAndTheShowGoesOn) {
    const TWaitCase& c = GetParam();
    TScratchDir dir;
    TVirtualClock clock;
    auto headless = std::make_unique<THeadlessVideo>();
    THeadlessVideo& video = *headless;
    std::vector<std::pair<int32_t, uint64_t>> presents; // scene state, virtual ms
    video.OnPresent = [&](const TSurface16&) { presents.emplace_back(SceneState, clock.NowMs()); };
    TPlatformConfig config;
    config.Clock = &clock;
    config.Video = std::move(headless);
    config.RandomSeed = 1;
    config.SoundCard = c.AudioDriver == nullptr ? CreateNullAudioDevice() : CreateSdlAudioDevice();
    config.PullsAudio = c.NobodyRenders;
    if (c.AudioDriver) setenv("SDL_AUDIODRIVER", c.AudioDriver, 1);
    TProgram program(std::move(config));
    program.Start();
    ASSERT_TRUE(StepUntil(program, [] { return SceneState == StateLogoZoom; }));
    const TWaveCollectionItem& spoken = MainForm->DXWaveList->Items[0];
    EXPECT_EQ(spoken.Ready(), c.AudioDriver == nullptr);
    const uint32_t length = spoken.DurationMs(); // 0 without a device

    // The picture presented before the wait, and the first slide image after it.
    auto slide = std::find_if(presents.begin(), presents.end(),
                              [](const auto& p) { return p.first == StateSlideStart; });
    ASSERT_NE(slide, presents.end());
    ASSERT_NE(slide + 1, presents.end());
    EXPECT_EQ((slide + 1)->first, StateBackgroundSlide);
    const uint64_t waited = (slide + 1)->second - slide->second;
    EXPECT_GE(waited, length + c.MinOverLengthMs);
    EXPECT_LE(waited, length + c.MaxOverLengthMs);
    EXPECT_EQ(FinishNormally(program), 0);
    unsetenv("SDL_AUDIODRIVER");
}

// A wait ends at the first 10 ms look after its end; the next present may then wait for its frame
// slot (17 ms at 60 Hz). Unrendered, the wait gives up WaitMarginMs after the effect's length.
constexpr uint32_t Poll = TWaveCollectionItem::PollMs, Margin = TWaveCollectionItem::WaitMarginMs;
constexpr uint32_t FrameSlot = 17;

INSTANTIATE_TEST_SUITE_P(
    Outputs, WaitingPlay,
    ::testing::Values(TWaitCase{"Rendered", false, nullptr, 0, Poll + FrameSlot + 1},
                      TWaitCase{"NobodyRenders", true, nullptr, Margin, Margin + Poll + FrameSlot + 1},
                      TWaitCase{"NoAudioDevice", false, "no-such-driver", 0, FrameSlot + 1}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace qv::test
