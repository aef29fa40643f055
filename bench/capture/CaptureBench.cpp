// Capture speed in frames per second: the program alone on the virtual clock (frames converted and
// dropped), with the PNG sequence, and with the ffmpeg encoders when ffmpeg is on the PATH; and the
// PNG encoding of one frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "tools/capture/Capture.h"

namespace {

namespace fs = std::filesystem;

// The frames of a run: the decrunch, the reveal, the wait, the slide and the start of the zoom.
constexpr uint64_t RunFrames = 1800;

class TNullSink final : public qv::IFrameSink {
  public:
    bool Write(const qv::TRgbFrame& frame) override {
        benchmark::DoNotOptimize(frame.Rgb[frame.Width * 3 * (frame.Height / 2)]);
        return true;
    }
    bool Close() override { return true; }
    std::string Error() const override { return {}; }
};

// A scratch folder that is the working directory while it lives.
class TScratch {
  public:
    TScratch() : FOld(fs::current_path()) {
        FPath = fs::temp_directory_path() / ("qv-capture-bench-" + std::to_string(std::random_device{}()));
        fs::create_directories(FPath);
        fs::current_path(FPath);
    }
    ~TScratch() {
        fs::current_path(FOld);
        fs::remove_all(FPath);
    }
    fs::path Path() const { return FPath; }

  private:
    fs::path FPath, FOld;
};

void RunCapture(benchmark::State& state, qv::IFrameSink& sink, const fs::path& dir, int32_t scale) {
    qv::TWavWriter wav;
    wav.Open((dir / "audio.wav").string());
    qv::TCaptureSettings settings;
    settings.Frames = RunFrames;
    settings.Scale = scale;
    qv::TFrameCapture capture(settings, sink, wav);
    const qv::TCaptureResult result = capture.Run();
    if (result.Frames != RunFrames) state.SkipWithError("the capture ended early");
}

void SetFrameCounters(benchmark::State& state) {
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(RunFrames * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_CaptureWithoutEncoding(benchmark::State& state) {
    TScratch scratch;
    for (auto _ : state) {
        TNullSink sink;
        RunCapture(state, sink, scratch.Path(), static_cast<int32_t>(state.range(0)));
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_CaptureWithoutEncoding)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CapturePngSequence(benchmark::State& state) {
    TScratch scratch;
    for (auto _ : state) {
        const fs::path frames = scratch.Path() / "frames";
        fs::remove_all(frames);
        fs::create_directory(frames);
        qv::TPngSequence sink(frames.string(), static_cast<unsigned>(state.range(0)));
        RunCapture(state, sink, scratch.Path(), 1);
        sink.Close();
    }
    SetFrameCounters(state);
}
BENCHMARK(BM_CapturePngSequence)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureFfmpeg(benchmark::State& state, qv::TCaptureFormat format) {
    const std::string ffmpeg = qv::FindProgramOnPath("ffmpeg", std::getenv("PATH"));
    if (ffmpeg.empty()) {
        state.SkipWithError("ffmpeg is not on the PATH");
        return;
    }
    TScratch scratch;
    for (auto _ : state) {
        qv::TEncoderSetup setup;
        setup.Ffmpeg = ffmpeg;
        setup.Format = format;
        setup.Path = (scratch.Path() / "picture").string();
        setup.LogPath = (scratch.Path() / "ffmpeg.log").string();
        qv::TFfmpegEncoder sink(setup);
        if (!sink.Start()) state.SkipWithError("ffmpeg did not start");
        RunCapture(state, sink, scratch.Path(), 1);
        if (!sink.Close()) state.SkipWithError("ffmpeg failed");
    }
    SetFrameCounters(state);
}
BENCHMARK_CAPTURE(BM_CaptureFfmpeg, mp4_h264, qv::TCaptureFormat::Mp4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_CaptureFfmpeg, mkv_ffv1, qv::TCaptureFormat::Mkv)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Real frames, as the PNG writer sees them: decrunch bars (frame 100), the picture half revealed
// (frame 460) and the main scene with balls, letters and strips (frame 2500).
void BM_EncodeFramePng(benchmark::State& state) {
    static std::map<uint64_t, std::vector<uint8_t>> frames;
    if (frames.empty()) {
        TScratch scratch;
        qv::TWavWriter wav;
        wav.Open((scratch.Path() / "audio.wav").string());
        TNullSink sink;
        qv::TCaptureSettings settings;
        settings.Frames = 2501;
        qv::TFrameCapture capture(settings, sink, wav);
        capture.OnFrame = [](const qv::TRgbFrame& f) {
            if (f.Index == 100 || f.Index == 460 || f.Index == 2500)
                frames[f.Index].assign(f.Rgb, f.Rgb + size_t{640} * 480 * 3);
        };
        capture.Run();
    }
    const auto& rgb = frames[static_cast<uint64_t>(state.range(0))];
    if (rgb.empty()) {
        state.SkipWithError("no such frame");
        return;
    }
    const qv::TRgbFrame frame{0, 1, 640, 480, 1, rgb.data()};
    size_t bytes = 0;
    for (auto _ : state) {
        auto png = qv::EncodeFramePng(frame, static_cast<int>(state.range(1)));
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeFramePng)->ArgsProduct({{100, 460, 2500}, {1, 3, 6}})->Unit(benchmark::kMillisecond);

// Converting one presented picture into a frame for the sink: RGB (PNG, FFV1) or Y'CbCr 4:2:0
// (H.264), at scales 1 and 3; the picture a gradient with a sprinkle of other colours.
void BM_ConvertPicture(benchmark::State& state) {
    const bool yuv = state.range(0) != 0;
    const auto scale = static_cast<int32_t>(state.range(1));
    qv::TSurface16 picture(640, 480);
    std::mt19937 random(7);
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            picture.At(x, y) = (x + y) % 17 == 0 ? static_cast<uint16_t>(random())
                                                 : qv::Rgb565(static_cast<uint8_t>(x * 255 / 639), 40,
                                                              static_cast<uint8_t>(y * 255 / 479));
    std::vector<uint8_t> out;
    for (auto _ : state) {
        if (yuv)
            qv::FramePictureYuv420(picture, scale, 640 * scale, 480 * scale, out);
        else
            qv::ScalePicture(picture, scale, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(yuv ? "yuv420" : "rgb");
}
BENCHMARK(BM_ConvertPicture)->ArgsProduct({{0, 1}, {1, 3}})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
