// The mixer's cost for one second of output (a tune plus eight overlapping effect voices), beside
// libopenmpt's own cost for rendering the same tune, as fractions of one second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <numbers>
#include <ostream>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bassmod.h"
#include "platform/headless/NullAudioDevice.h"
#include "platform/toolkit/DXSounds.h"
#include "tests/platform_audio/AudioFixtures.h"

namespace qv {
namespace {

constexpr int32_t Rate = 44100;
constexpr size_t CallbackFrames = 1024; // as the device asks for them
constexpr int Voices = 8;

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A busy stand-in tune: all four channels play a note on every row.
std::vector<uint8_t> BuiltTune() {
    test::TModBuilder mod;
    mod.Samples.push_back(test::SquareSample(60));
    test::TModSample saw;
    saw.Name = "saw";
    for (int i = 0; i < 64; ++i)
        saw.Data.push_back(static_cast<int8_t>(i * 4 - 128));
    saw.LoopLength = 64;
    mod.Samples.push_back(saw);
    const uint16_t periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (int p = 0; p < 4; ++p) {
        for (int row = 0; row < test::TModBuilder::Rows; ++row)
            for (int ch = 0; ch < test::TModBuilder::Channels; ++ch)
                mod.Cell(p, row, ch) =
                    test::TModCell{static_cast<uint8_t>(1 + (ch & 1)), periods[(row + ch * 3 + p) % 8], 0, 0};
        mod.Orders.push_back(static_cast<uint8_t>(p));
    }
    return mod.Build();
}

// A stand-in effect: six seconds of a 16-bit, 22050 Hz vowel-like buzz.
std::vector<uint8_t> BuiltEffect() {
    std::vector<float> s(22050 * 6);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / 22050;
        s[i] = static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * 120 * t) *
                                  (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 700 * t)));
    }
    return test::Wave16(22050, s);
}

struct TMedia {
    std::vector<uint8_t> Tune, Effect;
    const char* TuneName = "built tune";
    const char* EffectName = "built effect";
};

const TMedia& Media() {
    static const TMedia media = [] {
        TMedia m;
        const std::filesystem::path dir = QV_MEDIA_DIR;
        if (std::filesystem::exists(dir / "MOD10.mod")) {
            m.Tune = ReadFile(dir / "MOD10.mod");
            m.TuneName = "MOD10.mod";
        } else {
            m.Tune = BuiltTune();
        }
        if (std::filesystem::exists(dir / "Commodore.wav")) {
            m.Effect = ReadFile(dir / "Commodore.wav");
            m.EffectName = "Commodore.wav";
        } else {
            m.Effect = BuiltEffect();
        }
        return m;
    }();
    return media;
}

// Each iteration renders one second of output; its wall time as a percentage of that second.
class TShareOfSecond {
  public:
    void Start() { FStart = std::chrono::steady_clock::now(); }
    void Stop() {
        FTotal += std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
        ++FCount;
    }
    void Report(benchmark::State& state) const {
        if (FCount > 0) state.counters["percent_of_1s"] = 100.0 * FTotal / static_cast<double>(FCount);
    }

  private:
    std::chrono::steady_clock::time_point FStart;
    double FTotal = 0.0;
    uint64_t FCount = 0;
};

// The whole mix, as the audio callback runs it.
void BM_MixerTuneAndEightVoices(benchmark::State& state) {
    const TMedia& media = Media();
    TAudioOutput& output = TAudioOutput::Instance();
    output.SelectSoundCard(CreateNullAudioDevice(Rate));
    const bool withTune = state.range(0) != 0;
    if (withTune) {
        BASSMOD_Init(-1, Rate, 0);
        BASSMOD_MusicLoad(1, media.Tune.data(), 0, static_cast<DWORD>(media.Tune.size()), 774);
        BASSMOD_MusicPlay();
    }
    TDXSound sound;
    TDXWaveList list;
    list.SetDXSound(&sound);
    TWaveCollectionItem& effect = list.Items.Add();
    effect.Wave = media.Effect;
    sound.Loaded();
    if (effect.DurationMs() < 1000) {
        state.SkipWithError("the effect is unreadable or shorter than one second");
        return;
    }
    std::vector<float> buffer(2 * CallbackFrames);
    TShareOfSecond share;
    for (auto _ : state) {
        // Eight voices from the start, all sounding for the whole second (the effect is longer).
        effect.Stop();
        for (int v = 0; v < Voices; ++v)
            effect.Play(false);
        share.Start();
        for (size_t done = 0; done < static_cast<size_t>(Rate); done += CallbackFrames) {
            output.Render(buffer.data(), std::min(CallbackFrames, Rate - done));
            benchmark::DoNotOptimize(buffer.data());
        }
        share.Stop();
    }
    share.Report(state);
    state.SetLabel(std::string(withTune ? media.TuneName : "no tune") + " + 8 x " + media.EffectName);
    sound.Finalize();
    BASSMOD_Free();
}
BENCHMARK(BM_MixerTuneAndEightVoices)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// libopenmpt alone on the same tune, looping, with the same ramping, in the same chunks.
void BM_OpenmptRenderAlone(benchmark::State& state) {
    const TMedia& media = Media();
    std::ostream silent(nullptr);
    openmpt::module module(media.Tune.data(), media.Tune.size(), silent);
    module.set_repeat_count(-1);
    module.set_render_param(openmpt::module::RENDER_VOLUMERAMPING_STRENGTH, -1);
    std::vector<float> buffer(2 * CallbackFrames);
    TShareOfSecond share;
    for (auto _ : state) {
        share.Start();
        for (size_t done = 0; done < static_cast<size_t>(Rate); done += CallbackFrames) {
            module.read_interleaved_stereo(Rate, std::min(CallbackFrames, Rate - done), buffer.data());
            benchmark::DoNotOptimize(buffer.data());
        }
        share.Stop();
    }
    share.Report(state);
    state.SetLabel(media.TuneName);
}
BENCHMARK(BM_OpenmptRenderAlone)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qv

BENCHMARK_MAIN();
