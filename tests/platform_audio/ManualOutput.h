// Fixture: the shared output on the null sound card, pulled by the test, and closed again after each
// test (then back on SDL's card, which the device tests run on).
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bassmod.h"
#include "platform/headless/NullAudioDevice.h"
#include "platform/sdl/SdlBackend.h"

namespace qv::test {

class ManualOutputTest : public ::testing::Test {
  protected:
    void OpenManual(int32_t rate) {
        ASSERT_EQ(TAudioOutput::Instance().Users(), 0) << "an earlier test left the output open";
        ASSERT_TRUE(TAudioOutput::Instance().SelectSoundCard(CreateNullAudioDevice(rate)));
    }
    void SetUp() override { OpenManual(44100); }
    void TearDown() override {
        SetBassmodObserver({}); // it may refer to the test's locals, which are gone by now
        BASSMOD_Free();
        EXPECT_EQ(TAudioOutput::Instance().Users(), 0);
        TAudioOutput::Instance().SelectSoundCard(CreateSdlAudioDevice());
    }
    // The next frames of the output, interleaved stereo.
    static std::vector<float> Pull(size_t frames) {
        std::vector<float> out(2 * frames);
        EXPECT_EQ(TAudioOutput::Instance().Render(out.data(), frames), frames);
        return out;
    }
    static int32_t Rate() { return TAudioOutput::Instance().Rate(); }
};

} // namespace qv::test
