// Sound device and wave list: voices, reuse, growth, the waiting play, focus, and the mix itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/audio/AudioClockPump.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/toolkit/Clock.h"
#include "platform/toolkit/DXSounds.h"
#include "tests/platform_audio/AudioFixtures.h"
#include "tests/platform_audio/ManualOutput.h"

namespace qv {
namespace {

using namespace qv::test;

// A sound device with one wave list; each test adds the effects it needs.
class DXSoundTest : public ManualOutputTest {
  protected:
    // The image is stored but not decoded until the device opens, so call this before
    // Sound.Loaded(). Tests keep the returned reference while they add further items, so Items
    // must not move the ones it already holds.
    TWaveCollectionItem& AddWave(const std::string& name, std::vector<uint8_t> image) {
        TWaveCollectionItem& item = List.Items.Add();
        item.Name = name;
        item.Wave = std::move(image);
        return item;
    }
    // The device has to let go of the shared output first, because the base class then expects its
    // user count to be zero. Finalize also runs here for tests that never opened the device or
    // already closed it, so it must accept both.
    void TearDown() override {
        Sound.Finalize();
        ManualOutputTest::TearDown();
    }
    DXSoundTest() { List.SetDXSound(&Sound); }
    TDXSound Sound;
    // Declared after Sound and therefore destroyed before it, so the list never outlives the
    // device it is linked to.
    TDXWaveList List;
};

// A short tone whose every frame is known: 1000 frames of a 441 Hz sine at 44100 Hz.
std::vector<float> ToneSamples() {
    // One period is 44100 / 441 = 100 frames, so the tone holds ten whole periods. At amplitude
    // 0.25 two overlapping voices reach at most 0.5, and the tests expect such sums to pass
    // through the mixer unchanged.
    return Sine(441.0, 44100, 1000, 0.25);
}

TEST_F(DXSoundTest, OpensWhenTheFormDataHasLoadedAndBuildsMasters) {
    TWaveCollectionItem& plop = AddWave("Plop", Wave8(11025, Sine(500.0, 11025, 595, 0.5)));
    EXPECT_FALSE(Sound.Initialized());
    EXPECT_FALSE(plop.Ready());
    Sound.Loaded();
    ASSERT_TRUE(Sound.Initialized());
    EXPECT_EQ(Sound.Rate(), 44100);
    EXPECT_TRUE(plop.Ready());
    EXPECT_EQ(plop.DurationMs(), 54u); // 2380 frames at 44100 Hz, 53.97 ms rounded up
    EXPECT_EQ(List.Items.Find("Plop"), &plop);
    EXPECT_EQ(List.Items.Find("Woosh"), nullptr);
    Sound.Finalize();
    EXPECT_FALSE(Sound.Initialized());
    EXPECT_FALSE(plop.Ready());
    // Finalize must give back the use of the shared output that Loaded took, otherwise the next
    // test could not start from a closed output.
    EXPECT_EQ(TAudioOutput::Instance().Users(), 0);
}

TEST_F(DXSoundTest, AutoInitializeFalseLeavesTheDeviceClosed) {
    // The flag has to be set before Loaded, which is the call that reads it.
    Sound.AutoInitialize = false;
    Sound.Loaded();
    EXPECT_FALSE(Sound.Initialized());
}

TEST_F(DXSoundTest, AVoicePlaysItsEffectOnceFromFrameZeroInBothChannels) {
    const auto tone = ToneSamples();
    TWaveCollectionItem& item = AddWave("Tone", Wave16(44100, tone));
    Sound.Loaded();
    item.Play(false);
    const auto out = Pull(1200);
    for (size_t i = 0; i < 1000; ++i) {
        // The tolerance is one step of a 16-bit sample, since the tone went through a 16-bit
        // image. At equal rates nothing else may change it.
        ASSERT_NEAR(out[2 * i], tone[i], 1.0 / 32768) << i;
        ASSERT_EQ(out[2 * i + 1], out[2 * i]) << i;
    }
    // The 200 frames pulled beyond the effect must be exact zeros: a voice may not loop or leave a
    // tail.
    for (size_t i = 1000; i < 1200; ++i)
        ASSERT_EQ(out[2 * i], 0.0f) << i;
    EXPECT_EQ(item.PlayingCount(), 0u);
}

TEST_F(DXSoundTest, TwoOverlappingPlaysBothSoundInFull) {
    const auto tone = ToneSamples();
    TWaveCollectionItem& item = AddWave("Tone", Wave16(44100, tone));
    Sound.Loaded();
    item.Play(false);
    auto out = Pull(300);
    item.Play(false); // the first voice is still playing: a second one starts
    // Both counts change as soon as Play returns, before any further frame is rendered.
    EXPECT_EQ(item.VoiceCount(), 2u);
    EXPECT_EQ(item.PlayingCount(), 2u);
    const auto rest = Pull(1100);
    // Joining the two pulls makes index i count from the first play. The second voice then covers
    // frames 300 to 1299, so frame 400 should hold tone[400] + tone[100].
    out.insert(out.end(), rest.begin(), rest.end());
    for (size_t i = 0; i < 1400; ++i) {
        const double expect = (i < 1000 ? tone[i] : 0.0) + (i >= 300 && i < 1300 ? tone[i - 300] : 0.0);
        // Each of the two voices brings its own 16-bit rounding, hence twice the tolerance of a
        // single one.
        ASSERT_NEAR(out[2 * i], expect, 2.0 / 32768) << i;
    }
    EXPECT_EQ(item.PlayingCount(), 0u);
}

TEST_F(DXSoundTest, IdleVoicesAreReusedAndTheListGrowsOnlyToTheMostAtOnce) {
    TWaveCollectionItem& item = AddWave("Tone", Wave16(44100, ToneSamples()));
    Sound.Loaded();
    item.Play(false);
    Pull(1000); // played out
    item.Play(false);
    EXPECT_EQ(item.VoiceCount(), 1u) << "the finished voice is reused";

    // The reused voice is still busy because nothing was pulled since its play, so both of these
    // plays have to add a voice: 1 + 2 = 3.
    item.Play(false);
    item.Play(false);
    EXPECT_EQ(item.VoiceCount(), 3u);
    // All three voices started with no pull between them, so these 1000 frames finish them
    // together and leave three idle ones.
    Pull(1000);
    for (int i = 0; i < 3; ++i)
        item.Play(false);
    EXPECT_EQ(item.VoiceCount(), 3u) << "three at once again fit in the three voices";
    EXPECT_EQ(item.PlayingCount(), 3u);
    item.Play(false);
    EXPECT_EQ(item.VoiceCount(), 4u) << "a fourth at once needs a fourth voice";
}

TEST_F(DXSoundTest, APlayPicksTheFirstIdleVoiceAndRestartsItFromTheStart) {
    const auto tone = ToneSamples();
    TWaveCollectionItem& item = AddWave("Tone", Wave16(44100, tone));
    Sound.Loaded();
    item.Play(false);
    Pull(500);
    item.Play(false); // voice 2, 500 frames behind voice 1
    Pull(500);        // voice 1 ends exactly here
    EXPECT_EQ(item.PlayingCount(), 1u);
    item.Play(false); // takes voice 1 again
    EXPECT_EQ(item.VoiceCount(), 2u);
    const auto out = Pull(1000);
    for (size_t i = 0; i < 1000; ++i) {
        // Voice 1 runs from its start while voice 2 still has its last 500 frames to go: frame 100
        // is tone[100] + tone[600]. Had the play restarted the busy voice 2 instead, that second
        // half would be missing.
        const double expect = tone[i] + (i < 500 ? tone[i + 500] : 0.0);
        ASSERT_NEAR(out[2 * i], expect, 2.0 / 32768) << i;
    }
}

TEST_F(DXSoundTest, AtAPositiveCapTheOldestVoiceIsTakenOver) {
    const auto tone = ToneSamples();
    TWaveCollectionItem& item = AddWave("Tone", Wave16(44100, tone));
    item.MaxPlayingCount = 2;
    Sound.Loaded();
    item.Play(false);
    Pull(100);
    item.Play(false);
    Pull(100);
    item.Play(false); // both busy: the first voice restarts from 0 and moves to the end
    EXPECT_EQ(item.VoiceCount(), 2u);
    const auto out = Pull(1000);
    for (size_t i = 0; i < 1000; ++i) {
        // By now the first voice had played 200 frames and the second 100. The restart cuts the
        // rest of the first, so only the second's remaining 900 frames lie under the new play:
        // frame 50 is tone[50] + tone[150].
        const double expect = tone[i] + (i < 900 ? tone[i + 100] : 0.0);
        ASSERT_NEAR(out[2 * i], expect, 2.0 / 32768) << i;
    }
}

TEST_F(DXSoundTest, AVoiceStopsExactlyAfterTheResampledLength) {
    struct TCase {
        int32_t OutputRate, WaveRate;
        size_t Frames, Expected;
    };
    const TCase cases[] = {{44100, 11025, 595, 2380}, {48000, 11025, 595, 2590}, {48000, 22050, 1001, 2179}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.WaveRate << " -> " << c.OutputRate);
        TDXSound sound;
        TDXWaveList list;
        list.SetDXSound(&sound);
        TWaveCollectionItem& item = list.Items.Add();
        item.Wave = Wave8(static_cast<uint32_t>(c.WaveRate), Constant(0.5f, c.Frames));
        ASSERT_TRUE(TAudioOutput::Instance().SelectSoundCard(CreateNullAudioDevice(c.OutputRate)));
        sound.Loaded();
        ASSERT_EQ(sound.Rate(), c.OutputRate);
        item.Play(false);
        Pull(c.Expected - 1);
        EXPECT_EQ(item.PlayingCount(), 1u) << "one frame is left";
        Pull(1);
        EXPECT_EQ(item.PlayingCount(), 0u);
    }
}

TEST_F(DXSoundTest, EffectsKeepTheirPitchAtAnyOutputRate) {
    for (int32_t rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(TAudioOutput::Instance().SelectSoundCard(CreateNullAudioDevice(rate)));
        TDXSound sound;
        TDXWaveList list;
        list.SetDXSound(&sound);
        TWaveCollectionItem& item = list.Items.Add();
        item.Wave = Wave16(11025, Sine(1000.0, 11025, 11025, 0.5)); // one second at 1000 Hz
        sound.Loaded();
        item.Play(false);
        const auto left = Channel(Pull(static_cast<size_t>(rate)), 0);
        EXPECT_NEAR(ZeroCrossingHz(left, left.size() / 10, left.size() * 9 / 10, rate), 1000.0, 0.1);
    }
}

TEST_F(DXSoundTest, SumsAreLimitedOnlyOnceAtTheEnd) {
    // +0.6, +0.6, +0.3, -0.6, -0.6 add up to 0.3 in float. Summed in either order with a limit on
    // the way, two equal signs come first and the result is about -0.2 or 0.5.
    TWaveCollectionItem& up = AddWave("Up", Wave16(44100, Constant(0.6f, 2000)));
    // Mid and Down are half as long as Up, so from frame 1000 on only the two Up voices remain and
    // the sum steps from 0.3 to 1.2.
    TWaveCollectionItem& mid = AddWave("Mid", Wave16(44100, Constant(0.3f, 1000)));
    TWaveCollectionItem& down = AddWave("Down", Wave16(44100, Constant(-0.6f, 1000)));
    Sound.Loaded();
    up.Play(false);
    up.Play(false);
    mid.Play(false);
    down.Play(false);
    down.Play(false);
    const auto out = Pull(2000);
    for (size_t i = 0; i < 1000; ++i)
        ASSERT_NEAR(out[2 * i], 0.3f, 1e-3f) << i;
    // 1.2 is held below the ceiling at one steady level: a steady sum does not pump.
    const float held = out[2 * 1000];
    EXPECT_LT(held, TMixer::LimitCeiling);
    EXPECT_GT(held, TMixer::LimitKnee);
    for (size_t i = 1000; i < 2000; ++i)
        ASSERT_EQ(out[2 * i], held) << i;
    // This also covers the jump at frame 1000, where the limiter has to act from the first loud
    // frame, not just once the level is steady.
    EXPECT_LE(Peak(out), TMixer::LimitCeiling);
}

TEST_F(DXSoundTest, WithoutFocusTheEffectsAreMutedButPlayOnTime) {
    const auto tone = ToneSamples();
    TWaveCollectionItem& item = AddWave("Tone", Wave16(44100, tone));
    Sound.Loaded();
    // Focus is lost before the play, so this also shows that a play started while muted gets a
    // running voice.
    Sound.SetFocused(false);
    item.Play(false);
    EXPECT_EQ(Peak(Pull(600)), 0.0);
    Sound.SetFocused(true);
    // 600 frames passed while muted, so these 400 are the rest of the 1000-frame tone.
    const auto out = Pull(400);
    EXPECT_NEAR(out[0], tone[600], 1.0 / 32768) << "the voice went on while muted";
    Pull(1);
    EXPECT_EQ(item.PlayingCount(), 0u);
}

TEST_F(DXSoundTest, ADeviceFailureIsAbsorbedAndEveryPlayReturnsAtOnce) {
    TDXSound sound;
    TDXWaveList list;
    list.SetDXSound(&sound);
    TVirtualClock clock;
    list.SetClock(&clock);
    TWaveCollectionItem& item = list.Items.Add();
    item.Wave = Wave16(22050, Sine(300.0, 22050, 22050));
    ASSERT_TRUE(TAudioOutput::Instance().SelectSoundCard(CreateSdlAudioDevice()));
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    sound.Loaded(); // no audio driver: opening fails, quietly
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(sound.Initialized());
    EXPECT_EQ(TAudioOutput::Instance().Users(), 0);
    item.Play(true);
    item.Play(false);
    EXPECT_EQ(clock.NowUs(), 0u) << "the waiting play did not wait";
    EXPECT_EQ(item.VoiceCount(), 0u);
}

TEST_F(DXSoundTest, AnUnreadableWaveStaysSilent) {
    // Six bytes are too few even for the 12-byte RIFF header, so no master can be built. The
    // device itself still opens, and the pull at the end renders silence.
    TWaveCollectionItem& item = AddWave("Broken", {'R', 'I', 'F', 'F', 1, 2});
    Sound.Loaded();
    EXPECT_FALSE(item.Ready());
    item.Play(true);
    EXPECT_EQ(item.VoiceCount(), 0u);
    EXPECT_EQ(Peak(Pull(100)), 0.0);
}

// The waiting play on a virtual clock: its 10 ms sleeps advance the clock, the pump renders the
// elapsed audio, and the voice ends after the effect's length.
TEST_F(DXSoundTest, AWaitingPlayEndsAfterTheEffectsLengthOnAVirtualClock) {
    // 133076 frames at 22050 Hz: 6035.19 ms, 266152 frames at the output's 44100 Hz.
    TWaveCollectionItem& item = AddWave("Commodore", Wave16(22050, Sine(220.0, 22050, 133076, 0.3)));
    TVirtualClock clock;
    List.SetClock(&clock);
    std::vector<float> heard;
    // The sink receives n frames of interleaved stereo, which is 2 * n floats.
    TAudioClockPump pump(TAudioOutput::Instance(),
                         [&](const float* s, size_t n) { heard.insert(heard.end(), s, s + 2 * n); });
    pump.Attach(clock);
    Sound.Loaded();

    // Nothing is pulled by hand in this test. Each sleep inside Play advances the clock, the
    // attached pump renders that stretch, and this lets the voice run out and the wait end. The
    // pump must therefore be attached before this call.
    item.Play(true);
    const uint64_t waitedUs = clock.NowUs();
    // The voice ends at 6035.19 ms, between two polls. Together with the 10 ms steps checked
    // below, these bounds leave a single possible wait, 6040 ms.
    EXPECT_GE(waitedUs, 6035190u);
    EXPECT_LE(waitedUs, 6035190u + 10000u);
    EXPECT_EQ(waitedUs % 10000u, 0u) << "the wait sleeps in 10 ms steps";
    EXPECT_EQ(item.PlayingCount(), 0u);
    // All of it was heard, and nothing after it.
    const auto left = Channel(heard, 0);
    // The pump must render exactly the time waited: 6.04 s at 44100 Hz is 266364 frames, 212 more
    // than the effect has.
    EXPECT_EQ(left.size(), waitedUs * 44100 / 1000000);
    // The effect must still sound close to its end. The last 100 frames are left out of the
    // measurement, and from frame 266152 on the output must be exactly silent.
    EXPECT_GT(Rms(left, 266152 - 2000, 266152 - 100), 0.1);
    EXPECT_EQ(Rms(left, 266152, left.size()), 0.0);
}

TEST_F(DXSoundTest, AWaitThatNobodyRendersEndsAfterTheLengthPlusTheMargin) {
    TWaveCollectionItem& item = AddWave("Plop", Wave8(11025, Sine(500.0, 11025, 595)));
    TVirtualClock clock;
    List.SetClock(&clock);
    Sound.Loaded(); // the null card, but no one pulls: the voice never plays out
    item.Play(true);
    const uint64_t waitedMs = clock.NowMs();
    EXPECT_GT(waitedMs, item.DurationMs() + TWaveCollectionItem::WaitMarginMs);
    EXPECT_LE(waitedMs,
              item.DurationMs() + TWaveCollectionItem::WaitMarginMs + 2 * TWaveCollectionItem::PollMs);
    EXPECT_EQ(item.PlayingCount(), 1u);
}

TEST_F(DXSoundTest, AWaitEndsWhenTheDeviceClosesDuringIt) {
    // 110250 frames at 11025 Hz last ten seconds, so a wait of 50 ms can only come from the
    // closing.
    TWaveCollectionItem& item = AddWave("Long", Wave8(11025, Sine(500.0, 11025, 110250)));
    TVirtualClock clock;
    List.SetClock(&clock);
    // The listener runs inside Play's own sleep, so the device closes underneath the waiting call.
    // It fires again on any later advance, which calls Finalize on a closed device.
    clock.AddListener([&](uint64_t, uint64_t to) {
        if (to >= 50000) Sound.Finalize();
    });
    Sound.Loaded();
    item.Play(true);
    EXPECT_EQ(clock.NowMs(), 50u);
}

TEST_F(DXSoundTest, AWaveListLinkedLateOrDestroyedFirstIsSafe) {
    // Held by pointer so that the test can destroy the list while the device is still open, the
    // reverse of the fixture's order.
    auto late = std::make_unique<TDXWaveList>();
    TWaveCollectionItem& item = late->Items.Add();
    item.Wave = Wave16(44100, ToneSamples());
    Sound.Loaded();
    late->SetDXSound(&Sound); // linked after opening: its master is built at once
    EXPECT_TRUE(item.Ready());
    item.Play(false);
    late.reset(); // the list goes while its voice plays; the device keeps the voice until it closes
    EXPECT_GT(Peak(Pull(500)), 0.1);
    Sound.Finalize();
}

TEST_F(DXSoundTest, ManualRenderProducesExactlyTheFramesAskedFor) {
    TWaveCollectionItem& item = AddWave("Tone", Wave16(44100, ToneSamples()));
    Sound.Loaded();
    item.Play(false);
    // The tone runs out within the 1024-frame request, after 1 + 735 frames. The later requests
    // must still deliver their full count, as silence.
    for (size_t frames : {size_t{0}, size_t{1}, size_t{735}, size_t{1024}, size_t{1025}, size_t{5000}}) {
        // One extra frame holds a value far outside the range of audio, so a write past the end
        // shows. It also keeps the buffer non-empty when zero frames are asked for.
        std::vector<float> buffer(2 * frames + 2, 123.0f);
        EXPECT_EQ(TAudioOutput::Instance().Render(buffer.data(), frames), frames);
        EXPECT_EQ(buffer[2 * frames], 123.0f) << "nothing written past " << frames << " frames";
        EXPECT_EQ(buffer[2 * frames + 1], 123.0f);
    }
}

// The card is the entry's choice: without one nothing opens and the effects stay silent; the null
// card opens at its own rate whatever is asked, pulls nothing itself, and no window system's report
// of a removed device can close it.
TEST(AudioOutputCard, WithoutACardNothingOpensAndTheNullCardOpensAtItsOwnRate) {
    TAudioOutput& output = TAudioOutput::Instance();
    ASSERT_EQ(output.Users(), 0);
    ASSERT_TRUE(output.SelectSoundCard(nullptr));
    EXPECT_FALSE(output.Acquire(44100));
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(output.Rate(), 0);
    float silence[4] = {1, 1, 1, 1};
    EXPECT_EQ(output.Render(silence, 2), 0u);
    EXPECT_EQ(silence[3], 0.0f);

    ASSERT_TRUE(output.SelectSoundCard(CreateNullAudioDevice(22050)));
    EXPECT_TRUE(output.PulledByOwner());
    ASSERT_TRUE(output.Acquire(48000));
    EXPECT_EQ(output.Rate(), 22050);
    EXPECT_EQ(output.Mixer().Rate(), 22050);
    EXPECT_EQ(output.GrantedBufferFrames(), 0) << "the owner pulls any count";
    EXPECT_FALSE(output.SelectSoundCard(CreateSdlAudioDevice())) << "refused while open";
    output.DeviceRemoved(output.DeviceId());
    EXPECT_FALSE(output.Lost());
    std::vector<float> out(2 * 300, 1.0f);
    EXPECT_EQ(output.Render(out.data(), 300), 300u);
    EXPECT_EQ(out.back(), 0.0f) << "nothing attached: silence";
    output.Release();
    EXPECT_FALSE(output.IsOpen());
    output.SelectSoundCard(CreateSdlAudioDevice());
}

TEST(AudioClockPump, RendersTheFramesOfTheElapsedTimeExactly) {
    ASSERT_TRUE(TAudioOutput::Instance().SelectSoundCard(CreateNullAudioDevice(44100)));
    TVirtualClock clock;
    uint64_t frames = 0;
    std::vector<size_t> pieces;
    TAudioClockPump pump(TAudioOutput::Instance(), [&](const float*, size_t n) {
        frames += n;
        pieces.push_back(n);
    });
    pump.Attach(clock);
    // Sixty frames of a 60 Hz show, each 16667 or 16666 us so that they add up to one second.
    uint64_t shownUs = 0;
    for (int f = 1; f <= 60; ++f) {
        const uint64_t nextUs = static_cast<uint64_t>(f) * 1000000 / 60;
        clock.AdvanceUs(nextUs - shownUs);
        shownUs = nextUs;
    }
    EXPECT_EQ(frames, 44100u);
    EXPECT_EQ(pump.FramesRendered(), 44100u);
    for (size_t n : pieces)
        EXPECT_TRUE(n == 735 || n == 734 || n == 736) << n;
    TAudioOutput::Instance().SelectSoundCard(CreateSdlAudioDevice());
}

TEST(AudioClockPump, APumpMayGoBeforeItsClock) {
    ASSERT_TRUE(TAudioOutput::Instance().SelectSoundCard(CreateNullAudioDevice(44100)));
    TVirtualClock clock;
    uint64_t frames = 0;
    {
        TAudioClockPump pump(TAudioOutput::Instance(), [&](const float*, size_t n) { frames += n; });
        pump.Attach(clock);
        clock.AdvanceUs(10000);
    }
    const uint64_t rendersBefore = TAudioOutput::Instance().Mixer().RenderCount();
    clock.AdvanceUs(10000); // the clock's listener outlives the pump and does nothing
    EXPECT_EQ(frames, 441u);
    EXPECT_EQ(TAudioOutput::Instance().Mixer().RenderCount(), rendersBefore);
    TAudioOutput::Instance().SelectSoundCard(CreateSdlAudioDevice());
}

} // namespace
} // namespace qv
