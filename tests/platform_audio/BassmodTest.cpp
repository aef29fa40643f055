// Module player: loading, playing, looping, stopping and freeing a tiny module, the flag bits, the
// call observer, and the device cases (dummy driver, no driver).
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/audio/Bassmod.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/toolkit/DXSounds.h"
#include "tests/platform_audio/AudioFixtures.h"
#include "tests/platform_audio/ManualOutput.h"

namespace qv {
namespace {

using namespace qv::test;

// Checks the BASSMOD_ functions by their return values and by the sound they produce, using small
// modules built in memory. BassmodTest pulls the mix by hand through Pull(), so samples can be
// compared by level, pitch or exact equality. BassmodDeviceTest lets SDL's dummy driver pull on
// its own thread, so its tests look at return values, output state and render counts. The player
// and TDXSound share one TAudioOutput, whose Users() count tells who still holds it. A test goes
// through Init, MusicLoad and MusicPlay, and needs BASSMOD_Free before the next Init can succeed.
constexpr DWORD ProgramFlags = 774; // 2 + 4 + 256 + 512, as the jukebox loads its tunes

// Replaces an older file of the same name. The stream is flushed and closed on return, so the
// caller can load the path at once.
std::string WriteTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

class BassmodTest : public ManualOutputTest {
  protected:
    // Loads a module from memory with the given flags and starts it.
    void PlayFromMemory(const std::vector<uint8_t>& module, DWORD flags) {
        // A failed ASSERT leaves just this helper and not the calling test, which then goes on
        // with whatever state was reached.
        ASSERT_EQ(BASSMOD_Init(-1, 44100, 0), 1);
        ASSERT_EQ(BASSMOD_MusicLoad(1, module.data(), 0, static_cast<DWORD>(module.size()), flags), 1);
        ASSERT_EQ(BASSMOD_MusicPlay(), 1);
    }
    // Counts frames, not floats: 0.5 s at 44100 Hz is 22050 frames, for which Pull() returns 44100
    // interleaved floats. Indexes into such a result need twice this value.
    static size_t Frames(double seconds) { return static_cast<size_t>(seconds * Rate()); }
};

TEST_F(BassmodTest, WithoutInitEveryCallIsHarmlessAndSilent) {
    const auto module = TinyMod();
    const std::string path = WriteTempFile("noinit.mod", module);
    // Both the file and the memory image are valid modules, so the missing Init is what makes
    // these loads return 0.
    EXPECT_EQ(BASSMOD_MusicLoad(0, path.c_str(), 0, 0, ProgramFlags), 0);
    EXPECT_EQ(BASSMOD_MusicLoad(1, module.data(), 0, static_cast<DWORD>(module.size()), ProgramFlags), 0);
    EXPECT_EQ(BASSMOD_MusicPlay(), 0);
    EXPECT_EQ(BASSMOD_MusicStop(), 0);
    BASSMOD_MusicFree();
    // Freeing twice with no Init before it must leave the user count at 0, not below it.
    BASSMOD_Free();
    BASSMOD_Free();
    EXPECT_EQ(TAudioOutput::Instance().Users(), 0);
    EXPECT_EQ(Peak(Pull(4410)), 0.0);
}

TEST_F(BassmodTest, LoadsAFilePlaysFromTheStartStopsAndFrees) {
    const std::string path = WriteTempFile("tiny.mod", TinyMod());
    ASSERT_EQ(BASSMOD_Init(-1, 44100, 0), 1);
    EXPECT_EQ(TAudioOutput::Instance().Users(), 1);
    ASSERT_EQ(BASSMOD_MusicLoad(0, path.c_str(), 0, 0, ProgramFlags), 1);
    EXPECT_EQ(Peak(Pull(2000)), 0.0) << "loaded but not yet playing";

    ASSERT_EQ(BASSMOD_MusicPlay(), 1);
    const auto first = Pull(Frames(0.5));
    EXPECT_GT(Rms(Channel(first, 0)), 0.05);

    EXPECT_EQ(BASSMOD_MusicStop(), 1);
    EXPECT_GT(Peak(Pull(Frames(0.01))), 0.0) << "a stop fades out, it does not cut";
    // The 10 ms pulled just before hold the whole fade, so from here on the samples must be
    // exactly zero.
    EXPECT_EQ(Peak(Pull(2000)), 0.0) << "stopped";

    ASSERT_EQ(BASSMOD_MusicPlay(), 1);
    // The silent frames pulled above let the old fade run out. Nothing of the earlier play is
    // mixed in, and the two runs can be compared bit for bit.
    const auto again = Pull(Frames(0.5));
    EXPECT_EQ(again, first) << "a play starts the module from its beginning";

    BASSMOD_MusicFree();
    EXPECT_GT(Peak(Pull(Frames(0.01))), 0.0) << "a playing module that is freed fades out";
    EXPECT_EQ(Peak(Pull(2000)), 0.0) << "freed";
    // The output is still initialised here; play and stop return 0 because no module is loaded any
    // more.
    EXPECT_EQ(BASSMOD_MusicPlay(), 0);
    EXPECT_EQ(BASSMOD_MusicStop(), 0);
    BASSMOD_MusicFree(); // nothing loaded: nothing happens

    BASSMOD_Free();
    EXPECT_EQ(TAudioOutput::Instance().Users(), 0);
}

TEST_F(BassmodTest, LoadsFromMemoryAtAnOffsetAndFromAFileRegion) {
    // The module lies between 100 bytes of one filler and 50 of another, so a load that ignored
    // the offset would meet 0xAA where the title should begin.
    std::vector<uint8_t> bytes(100, 0xAA);
    const auto module = TinyMod();
    bytes.insert(bytes.end(), module.begin(), module.end());
    bytes.resize(bytes.size() + 50, 0x55);
    const std::string path = WriteTempFile("region.bin", bytes);
    ASSERT_EQ(BASSMOD_Init(-1, 0, 0), 1);
    EXPECT_EQ(Rate(), 44100);

    ASSERT_EQ(BASSMOD_MusicLoad(1, bytes.data(), 100, static_cast<DWORD>(module.size()), ProgramFlags), 1);
    ASSERT_EQ(BASSMOD_MusicPlay(), 1);
    const auto fromMemory = Pull(Frames(0.3));
    EXPECT_GT(Rms(Channel(fromMemory, 0)), 0.05);

    ASSERT_EQ(BASSMOD_MusicLoad(0, path.c_str(), 100, static_cast<DWORD>(module.size()), ProgramFlags), 1);
    ASSERT_EQ(BASSMOD_MusicPlay(), 1);
    // The first 10 ms also carry the fade-out of the module the load replaced.
    const auto fromFile = Pull(Frames(0.3));
    // 10 ms is 441 frames at 44100 Hz, so 882 interleaved floats are skipped. After them both runs
    // must match float for float.
    const size_t fade = 2 * Frames(0.01);
    EXPECT_TRUE(std::equal(fromFile.begin() + fade, fromFile.end(), fromMemory.begin() + fade));
}

TEST_F(BassmodTest, RefusesWhatIsNotAModuleAndLeavesNothingLoaded) {
    const auto module = TinyMod();
    const std::string good = WriteTempFile("good.mod", module);
    const std::string junk = WriteTempFile("junk.mod", std::vector<uint8_t>(3000, 0x11));
    const std::string empty = WriteTempFile("empty.mod", {});
    const auto size = static_cast<DWORD>(module.size());
    struct TCase {
        const char* Name;
        BOOL Mem;
        const void* File;
        DWORD Offset, Length;
    };
    // For a file, length 0 is accepted, as the good load below shows; for memory it is refused.
    // Offset 10 with the full size asks for a region that ends 10 bytes past the file.
    const TCase cases[] = {
        {"missing file", 0, "no/such/file.mod", 0, 0},
        {"empty file", 0, empty.c_str(), 0, 0},
        {"not a module", 0, junk.c_str(), 0, 0},
        {"offset past the end", 0, good.c_str(), size + 1, 0},
        {"length past the end", 0, good.c_str(), 10, size},
        {"memory without a length", 1, module.data(), 0, 0},
        {"no name", 0, nullptr, 0, 0},
    };
    ASSERT_EQ(BASSMOD_Init(-1, 44100, 0), 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A good module goes in first in each round. Without it, the refused play below could not
        // tell a module that was freed from one that was never there.
        ASSERT_EQ(BASSMOD_MusicLoad(0, good.c_str(), 0, 0, ProgramFlags), 1);
        EXPECT_EQ(BASSMOD_MusicLoad(c.Mem, c.File, c.Offset, c.Length, ProgramFlags), 0);
        EXPECT_EQ(BASSMOD_MusicPlay(), 0) << "the module loaded before was freed";
        EXPECT_EQ(Peak(Pull(1000)), 0.0);
    }
}

TEST_F(BassmodTest, TheLoopFlagRepeatsTheModuleOtherwiseItEnds) {
    for (DWORD flags :
         {DWORD{0}, DWORD{2}, BassmodLoop, BassmodLoop | BassmodStopNotesOnPosition, ProgramFlags}) {
        SCOPED_TRACE(flags);
        PlayFromMemory(TinyMod(), flags);
        // Three passes of 0.96 s, 2.88 s in all, so the third is reached only if the module has
        // started over twice.
        const auto left = Channel(Pull(Frames(3 * TinyModPassSeconds)), 0);
        // The note sounds through the whole pass; after the pass it is either there again or gone.
        EXPECT_GT(Rms(left, Frames(0.1), Frames(0.9)), 0.05);
        // Looks at 2.02 s to 2.82 s, inside the third pass and 0.1 s clear of its start. Without
        // the loop flag the level there must be exactly zero.
        const double third =
            Rms(left, Frames(2 * TinyModPassSeconds + 0.1), Frames(2 * TinyModPassSeconds + 0.9));
        if (flags & BassmodLoop)
            EXPECT_GT(third, 0.05);
        else
            EXPECT_EQ(third, 0.0);
        // The next round calls Init again, which would return 0 while this one is still in force.
        BASSMOD_Free();
    }
}

TEST_F(BassmodTest, StopNotesOnPositionCutsTheNoteRingingIntoTheLoop) {
    // A held note starts on the last row (0.9 s): looping seamlessly it rings on into the next pass;
    // with bit 256 the return to the start cuts it, and the next pass is silent until that row.
    const auto module = TinyMod(/*channel*/ 0, /*row*/ 15);
    const size_t loopAt = Frames(TinyModPassSeconds);
    for (DWORD flags : {BassmodLoop, BassmodLoop | BassmodStopNotesOnPosition}) {
        SCOPED_TRACE(flags);
        PlayFromMemory(module, flags);
        const auto left = Channel(Pull(Frames(2 * TinyModPassSeconds)), 0);
        // Row 15 starts at 15 * 0.06 = 0.9 s, so the window up to 0.85 s must be fully silent.
        EXPECT_EQ(Rms(left, 0, Frames(0.85)), 0.0);
        EXPECT_GT(Rms(left, Frames(0.91), loopAt), 0.05);
        // Starts 100 frames (about 2.3 ms) after the return, so a brief tail of the cut does not
        // count. It ends near 1.46 s, before row 15 comes round again at 1.86 s, so any sound here
        // has rung over from the first pass.
        const double afterLoop = Rms(left, loopAt + 100, loopAt + Frames(0.5));
        if (flags & BassmodStopNotesOnPosition)
            EXPECT_LT(afterLoop, 0.001);
        else
            EXPECT_GT(afterLoop, 0.05);
        BASSMOD_Free();
    }
}

TEST_F(BassmodTest, SurroundWidensTheImageWithoutRaisingPeaks) {
    // A note on the first channel, which sits left of the centre.
    const size_t frames = Frames(0.5);
    PlayFromMemory(TinyMod(0, 0), BassmodLoop);
    const auto plain = Pull(frames);
    BASSMOD_Free();
    PlayFromMemory(TinyMod(0, 0), BassmodLoop | BassmodSurround);
    const auto wide = Pull(frames);

    // Mid lowered to 0.8, side kept: (L, R) becomes (0.9 L - 0.1 R, 0.9 R - 0.1 L).
    double plainSide = 0, plainMid = 0, wideSide = 0, wideMid = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double l = plain[2 * i], r = plain[2 * i + 1];
        // With mid (L + R) / 2 and side (L - R) / 2, the left output is 0.8 * mid + side = 0.9 L -
        // 0.1 R. For L = 1 and R = 0 the pair becomes 0.9 and -0.1.
        ASSERT_NEAR(wide[2 * i], 0.9 * l - 0.1 * r, 1e-6) << i;
        ASSERT_NEAR(wide[2 * i + 1], 0.9 * r - 0.1 * l, 1e-6) << i;
        // The weights 0.9 and 0.1 add up to 1, so neither output can exceed the louder input; 1e-6
        // allows for rounding.
        ASSERT_LE(std::max(std::fabs(wide[2 * i]), std::fabs(wide[2 * i + 1])),
                  std::max(std::fabs(l), std::fabs(r)) + 1e-6)
            << i;
        // Sums (L - R) and (L + R) squared without the halves of side and mid, because that common
        // factor cancels in the ratio below.
        plainSide += (l - r) * (l - r);
        plainMid += (l + r) * (l + r);
        wideSide += (wide[2 * i] - wide[2 * i + 1]) * (wide[2 * i] - wide[2 * i + 1]);
        wideMid += (wide[2 * i] + wide[2 * i + 1]) * (wide[2 * i] + wide[2 * i + 1]);
    }
    // Has to stop the test, since plainSide / plainMid is a divisor in the next check.
    ASSERT_GT(plainSide, 0.0) << "the note is off the centre";
    // Energy goes with the square of the level: mid falls to 0.64 of its energy while side keeps
    // its own, so side over mid grows by 1 / 0.64 = 1.5625.
    EXPECT_NEAR((wideSide / wideMid) / (plainSide / plainMid), 1.0 / (0.8 * 0.8), 1e-3);
}

TEST_F(BassmodTest, SensitiveRampingSoftensTheNoteOnset) {
    // Without ramping the note starts at full level in its first frames; with it, the level rises.
    double onset[2] = {};
    for (int ramp = 0; ramp < 2; ++ramp) {
        PlayFromMemory(TinyMod(), ramp ? BassmodRampSensitive : 0);
        const auto left = Channel(Pull(Frames(0.2)), 0);
        // Eight frames lie well inside the first half cycle of the square, about 85 frames long,
        // so an unramped note is level across them. Dividing by the later steady level takes
        // volume and panning out of the result.
        onset[ramp] = Rms(left, 0, 8) / Rms(left, Frames(0.1), Frames(0.2));
        BASSMOD_Free();
    }
    EXPECT_GT(onset[0], 0.9);
    EXPECT_LT(onset[1], 0.5);
}

TEST_F(BassmodTest, TheModuleKeepsItsPitchAtAnyOutputRate) {
    // The square sample at period 428: 7093789.2 / (2 * 428) / 32 = 258.97 Hz.
    for (int32_t rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        // Swaps the fixture's output for one at this round's rate. The framework calls TearDown()
        // once more after the test, for the output of the last round.
        TearDown();
        OpenManual(rate);
        PlayFromMemory(TinyMod(), BassmodLoop);
        const auto left = Channel(Pull(static_cast<size_t>(rate)), 0);
        // Measures from 0.1 s to 0.9 s of the one second pulled, inside the first 0.96 s pass, so
        // the return to the start does not disturb the crossings.
        EXPECT_NEAR(ZeroCrossingHz(left, left.size() / 10, left.size() * 9 / 10, rate), 258.97, 0.5);
        BASSMOD_Free();
    }
}

// The device pulls in buffers of whatever size it grants; the mix is the same in any of them.
TEST_F(BassmodTest, TheMixIsTheSameInAnyBufferSize) {
    const auto module = TinyMod();
    std::vector<std::vector<float>> runs;
    // A 20 ms tick is 882 frames at 44100 Hz, and 97 does not divide it, so with the smallest
    // piece ticks begin in the middle of a buffer.
    for (size_t piece : {size_t{4096}, size_t{TAudioOutput::DeviceBufferFrames}, size_t{97}}) {
        PlayFromMemory(module, ProgramFlags);
        std::vector<float> run;
        while (run.size() < 2 * Frames(0.5)) {
            const auto more = Pull(piece);
            run.insert(run.end(), more.begin(), more.end());
        }
        // Whole pieces overshoot: six of 4096 make 24576 frames where 22050 are wanted. The runs
        // must be cut to one length before they can be equal.
        run.resize(2 * Frames(0.5));
        runs.push_back(run);
        BASSMOD_Free();
    }
    EXPECT_GT(Rms(Channel(runs[0], 0)), 0.05);
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[2], runs[0]);
}

TEST_F(BassmodTest, TheObserverHearsEveryCallInOrder) {
    std::vector<std::string> calls;
    // Copies each name into a string, so the list does not depend on how long the viewed text
    // lives.
    SetBassmodObserver([&](std::string_view call) { calls.emplace_back(call); });
    const auto module = TinyMod();
    BASSMOD_MusicStop(); // before Init: heard all the same
    BASSMOD_Init(-1, 44100, 0);
    BASSMOD_MusicFree();
    BASSMOD_MusicLoad(1, module.data(), 0, static_cast<DWORD>(module.size()), ProgramFlags);
    BASSMOD_MusicPlay();
    BASSMOD_MusicStop();
    BASSMOD_MusicFree();
    BASSMOD_Free();
    // The list must match exactly: calls that fail or find nothing to do are in it, and a load or
    // free that reported an inner call as well would add an entry.
    EXPECT_EQ(calls, (std::vector<std::string>{"BASSMOD_MusicStop", "BASSMOD_Init", "BASSMOD_MusicFree",
                                               "BASSMOD_MusicLoad", "BASSMOD_MusicPlay", "BASSMOD_MusicStop",
                                               "BASSMOD_MusicFree", "BASSMOD_Free"}));
}

TEST_F(BassmodTest, InitTwiceKeepsOneReferenceAndTheSoundDeviceSharesTheOutput) {
    ASSERT_EQ(BASSMOD_Init(-1, 44100, 0), 1);
    // The refused second Init must leave the first one working and take no further reference, or
    // the single BASSMOD_Free below would not be enough.
    EXPECT_EQ(BASSMOD_Init(-1, 44100, 0), 0);
    EXPECT_EQ(TAudioOutput::Instance().Users(), 1);
    {
        // The inner block ends this object's life before the last check, and its destructor must
        // give back the second reference.
        TDXSound sound;
        sound.Loaded();
        EXPECT_TRUE(sound.Initialized());
        EXPECT_EQ(TAudioOutput::Instance().Users(), 2);
        BASSMOD_Free();
        EXPECT_TRUE(TAudioOutput::Instance().IsOpen()) << "the sound device still holds it";
    }
    EXPECT_EQ(TAudioOutput::Instance().Users(), 0);
}

TEST_F(BassmodTest, TheMusicPlaysOnWhileTheEffectsAreMuted) {
    TDXSound sound;
    // Declared after the sound device it points to, so it is destroyed first, while that device
    // still exists.
    TDXWaveList list;
    list.SetDXSound(&sound);
    TWaveCollectionItem& tone = list.Items.Add();
    tone.Wave = Wave16(44100, Sine(3000.0, 44100, 13230, 0.4)); // 0.3 s
    sound.Loaded();
    const auto module = TinyMod();
    const size_t frames = Frames(0.3);

    PlayFromMemory(module, ProgramFlags);
    // The reference for both later runs. Each of them loads and starts the same module anew, so
    // the music must come out with the same samples.
    const auto musicOnly = Pull(frames);
    BASSMOD_Free();

    sound.SetFocused(false);
    PlayFromMemory(module, ProgramFlags);
    tone.Play(false);
    // Compares for exact equality: a muted effect may not change even the last bit of the mix.
    EXPECT_EQ(Pull(frames), musicOnly) << "unfocused: the music as before, the effect unheard";
    BASSMOD_Free();

    sound.SetFocused(true);
    PlayFromMemory(module, ProgramFlags);
    tone.Play(false);
    const auto both = Pull(frames);
    for (size_t i = 0; i < frames; ++i) {
        // The wave was made at 44100 Hz, the rate asked of Init, so sample i of the tone belongs
        // to frame i. The tolerance of 1e-3 is far above the 16-bit step of about 0.00003.
        const float expect =
            musicOnly[2 * i] + 0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * 3000.0 * i / 44100));
        ASSERT_NEAR(both[2 * i], expect, 1e-3) << i;
    }
    BASSMOD_Free();
}

// Device mode, on SDL's dummy driver (it pulls the mixer on its own thread at real-time pace).
class BassmodDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The card is chosen while nobody uses the output, so a reference left behind by an
        // earlier test has to stop this one here.
        ASSERT_EQ(TAudioOutput::Instance().Users(), 0);
        ASSERT_TRUE(TAudioOutput::Instance().SelectSoundCard(CreateSdlAudioDevice()));
        // SDL reads this variable when its audio is initialised, so it must be set before a test
        // calls Init.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        BASSMOD_Free();
        // Puts the dummy driver back after the test that names a driver which does not exist.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        EXPECT_EQ(TAudioOutput::Instance().Users(), 0);
    }
};

TEST_F(BassmodDeviceTest, OpensTheDeviceAtTheRateItGrantsAndClosesItOnFree) {
    for (DWORD asked : {DWORD{44100}, DWORD{48000}}) {
        SCOPED_TRACE(asked);
        ASSERT_EQ(BASSMOD_Init(-1, asked, 0), 1);
        ASSERT_TRUE(TAudioOutput::Instance().IsOpen());
        const int32_t granted = TAudioOutput::Instance().Rate();
        EXPECT_EQ(granted, static_cast<int32_t>(asked)) << "the dummy driver grants what is asked";
        EXPECT_EQ(TAudioOutput::Instance().Mixer().Rate(), granted);
        // A present reaches the speaker within the buffer playing and the one queued after it:
        // under one frame of the show at 60 Hz.
        const int frames = TAudioOutput::Instance().GrantedBufferFrames();
        EXPECT_EQ(frames, TAudioOutput::DeviceBufferFrames) << "the dummy driver grants what is asked";
        // Two buffers must be shorter than 1/60 s: at 44100 Hz that is 735 frames, so a buffer may
        // hold at most 367.
        EXPECT_LT(2.0 * frames / granted, 1.0 / 60);
        {
            // The sound device joins the open output and makes its masters at the granted rate.
            TDXSound sound;
            TDXWaveList list;
            list.SetDXSound(&sound);
            TWaveCollectionItem& plop = list.Items.Add();
            plop.Wave = Wave8(11025, Sine(500.0, 11025, 595));
            sound.Loaded();
            EXPECT_EQ(sound.Rate(), granted);
            // 595 samples at 11025 Hz last 53.97 ms, which is expected as 54, rounded and not cut
            // off.
            EXPECT_EQ(plop.DurationMs(), 54u);
        }
        // Filled with ones so that a zero afterwards proves Render() wrote silence. Four stereo
        // frames are eight floats, and buffer[7] is the last of them.
        float buffer[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(TAudioOutput::Instance().Render(buffer, 4), 0u) << "the device pulls by itself";
        EXPECT_EQ(buffer[7], 0.0f);
        // The sound device went with its block above, so this gives back the last reference and
        // the output must close.
        BASSMOD_Free();
        EXPECT_FALSE(TAudioOutput::Instance().IsOpen());
        EXPECT_EQ(TAudioOutput::Instance().Rate(), 0);
        EXPECT_EQ(TAudioOutput::Instance().GrantedBufferFrames(), 0);
    }
}

TEST_F(BassmodDeviceTest, ModulesComeAndGoWhileTheCallbackRuns) {
    // Load, play and free in quick succession while the audio thread renders: a module must never
    // be freed under the callback (the sanitizer build watches this).
    const auto module = TinyMod();
    TDXSound sound;
    TDXWaveList list;
    list.SetDXSound(&sound);
    TWaveCollectionItem& tone = list.Items.Add();
    tone.Wave = Wave8(11025, Sine(700.0, 11025, 2000));
    sound.Loaded();
    ASSERT_EQ(BASSMOD_Init(-1, 44100, 0), 1);
    const TMixer& mixer = TAudioOutput::Instance().Mixer();
    const uint64_t rendersBefore = mixer.RenderCount();
    // Until the callback has run a few times (about 23 ms each), at most a fixed number of rounds.
    for (int i = 0; i < 20000 && mixer.RenderCount() < rendersBefore + 8; ++i) {
        // Does nothing in the first round. In later rounds it takes away a module that the audio
        // thread may be mixing at that moment.
        BASSMOD_MusicFree();
        ASSERT_EQ(BASSMOD_MusicLoad(1, module.data(), 0, static_cast<DWORD>(module.size()), ProgramFlags), 1);
        ASSERT_EQ(BASSMOD_MusicPlay(), 1);
        tone.Play(false);
    }
    // Asks for just one more render, not eight, because the loop may also end by reaching its
    // limit of rounds.
    EXPECT_GT(mixer.RenderCount(), rendersBefore) << "the callback ran meanwhile";
    BASSMOD_MusicStop();
    BASSMOD_MusicFree();
    BASSMOD_Free();
    EXPECT_TRUE(TAudioOutput::Instance().IsOpen()) << "the sound device holds it";
    // Gives back the sound device's hold explicitly, so the closing can be checked while the
    // object is still in scope.
    sound.Finalize();
    EXPECT_FALSE(TAudioOutput::Instance().IsOpen());
}

TEST_F(BassmodDeviceTest, WithoutAnyAudioDriverThePlayerStaysSilentAndHarmless) {
    // Must come before Init, and replaces the dummy driver chosen in SetUp().
    SDL_setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    const auto module = TinyMod();
    EXPECT_EQ(BASSMOD_Init(-1, 44100, 0), 0);
    EXPECT_FALSE(TAudioOutput::Instance().IsOpen());
    EXPECT_EQ(BASSMOD_MusicLoad(1, module.data(), 0, static_cast<DWORD>(module.size()), ProgramFlags), 0);
    EXPECT_EQ(BASSMOD_MusicPlay(), 0);
    BASSMOD_MusicStop();
    BASSMOD_MusicFree();
    // The failed Init took no reference, so this has none to give back and the count must still be
    // 0.
    BASSMOD_Free();
    EXPECT_EQ(TAudioOutput::Instance().Users(), 0);
}

} // namespace
} // namespace qv
