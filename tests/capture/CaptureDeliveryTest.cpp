// A capture as it is delivered: the video and its WAV as a pair that is replaced only on request,
// --help and --version that fail on a full standard output, the sound brought to a loudness under
// a true-peak ceiling, and the fade of picture and sound at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "tests/capture/CaptureTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/SoundLevel.h"
#include "tools/common/Loudness.h"
#include "tools/common/Process.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

std::string Ffmpeg() {
    return FindProgramOnPath("ffmpeg", std::getenv("PATH"));
}

// The second run of the same command names both files and changes nothing; with only one of the
// pair there, the same; --force replaces both.
TEST(CaptureDelivery, AnExistingVideoOrWavStopsTheCaptureUnlessForced) {
    if (Ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    TScratchDir dir;
    const std::vector<std::string> command{"-o", "show.mkv", "--length", "10f", "--jobs", "1"};
    const TToolRun first = RunTool(command);
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const struct {
        const char* Remove; // of the pair before the run, or nothing
        const char* Says;
    } cases[] = {
        {nullptr, "'show.mkv' and 'show.wav' are written together and both exist; move them away, or give "
                  "--force to replace both"},
        {"show.wav", "'show.mkv' and 'show.wav' are written together and 'show.mkv' exists; move it away, or "
                     "give --force to replace both"},
        {"show.mkv", "'show.mkv' and 'show.wav' are written together and 'show.wav' exists; move it away, or "
                     "give --force to replace both"},
    };
    for (const auto& c : cases) {
        TScratchDir inner;
        fs::copy_file(dir.Path() / "show.mkv", "show.mkv");
        fs::copy_file(dir.Path() / "show.wav", "show.wav");
        if (c.Remove) fs::remove(c.Remove);
        const auto before = Snapshot(inner.Path());
        const TToolRun again = RunTool(command);
        EXPECT_EQ(again.ExitCode, 2) << again.Err;
        EXPECT_EQ(Lines(again.Err), std::vector<std::string>{std::string("qvvororeve1-capture: ") + c.Says});
        EXPECT_EQ(Snapshot(inner.Path()), before) << (c.Remove ? c.Remove : "both");
    }

    const std::string oldVideo = ReadFileText("show.mkv");
    std::vector<std::string> forced = {"-o", "show.mkv", "--length", "20f", "--jobs", "1", "--force"};
    const TToolRun replaced = RunTool(forced);
    ASSERT_EQ(replaced.ExitCode, 0) << replaced.Err;
    EXPECT_NE(ReadFileText("show.mkv"), oldVideo);
    const auto wave = ReadWave("show.wav");
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Frames(), 20u * 735);
    EXPECT_EQ(RunShell("ffprobe -v error -count_frames -show_entries stream=nb_read_frames -select_streams v "
                       "-of csv=p=0 show.mkv"),
              "20\n");
}

TEST(CaptureDelivery, HelpAndVersionFailOnAFullStandardOutput) {
    TScratchDir dir;
    for (const char* option : {"--help", "-h", "--version", "-V"}) {
        int status = 0;
        const std::string err =
            RunShell(std::string("'") + QV_CAPTURE_TOOL + "' " + option + " 2>&1 >/dev/full", &status);
        EXPECT_EQ(status, 1) << option;
        EXPECT_EQ(err, "qvvororeve1-capture: cannot write to standard output: No space left on device\n")
            << option;
    }
    EXPECT_EQ(RunTool({"-V"}).Out, RunTool({"--version"}).Out);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
}

// Interleaved stereo of `seconds` at 44.1 kHz, both channels sample(t).
template <class F> std::vector<float> Sound(double seconds, F sample) {
    std::vector<float> out(2 * static_cast<size_t>(seconds * 44100));
    for (size_t i = 0; i < out.size() / 2; ++i)
        out[2 * i] = out[2 * i + 1] = static_cast<float>(sample(static_cast<double>(i) / 44100));
    return out;
}

// Quiet sound is raised, loud sound lowered; peaks that the gain would take over the ceiling (and
// peaks between the samples, which the samples do not show) are limited; silence stays silence.
TEST(CaptureDelivery, LevelledSoundMeetsItsLoudnessUnderTheCeiling) {
    const double pi = std::numbers::pi;
    const struct {
        const char* Name;
        std::vector<float> Input;
        bool Limits;
    } cases[] = {
        {"quiet tone", Sound(5, [&](double t) { return 0.02 * std::sin(2 * pi * 440 * t); }), false},
        {"loud tone", Sound(5, [&](double t) { return 0.9 * std::sin(2 * pi * 440 * t); }), false},
        // Sparse clicks over a quiet bed: the bed's loudness needs a gain that takes the clicks far
        // over the ceiling.
        {"clicks",
         Sound(6,
               [&](double t) {
                   const double bed = 0.03 * std::sin(2 * pi * 220 * t);
                   return std::fmod(t, 0.5) < 0.002 ? 0.8 * std::sin(2 * pi * 1000 * t) + bed : bed;
               }),
         true},
        // The same with bursts of a quarter of the rate at 45 degrees, every sample of them at 0.707
        // of their true peak: limiting the samples alone would leave it 3 dB over.
        {"between samples",
         Sound(6,
               [&](double t) {
                   const double bed = 0.03 * std::sin(2 * pi * 220 * t);
                   return std::fmod(t, 0.5) < 0.002 ? 0.5 * std::sin(2 * pi * 11025 * t + pi / 4) + bed : bed;
               }),
         true},
    };
    for (const auto& c : cases) {
        std::vector<float> sound = c.Input;
        const TSoundLevel level = LevelSound(sound, -14.0);
        EXPECT_NEAR(IntegratedLoudness(sound.data(), sound.size() / 2, 44100), -14.0, 0.1) << c.Name;
        EXPECT_LE(TruePeakDb(sound.data(), sound.size() / 2), SoundCeilingDbtp) << c.Name;
        EXPECT_EQ(level.Limited, c.Limits) << c.Name;
    }
    std::vector<float> silence(2 * 44100, 0.0f);
    const TSoundLevel level = LevelSound(silence, -14.0);
    EXPECT_EQ(level.GainDb, 0.0);
    EXPECT_EQ(silence, std::vector<float>(2 * 44100, 0.0f));
}

struct TEbur128 {
    double Lufs = 0, PeakDbtp = 0;
};

std::optional<TEbur128> Measure(const std::string& file) {
    const std::string out = RunShell("ffmpeg -hide_banner -nostats -i " + file +
                                     " -af ebur128=peak=true:framelog=verbose -f null - 2>&1");
    const size_t summary = out.rfind("Summary:");
    if (summary == std::string::npos) return std::nullopt;
    const size_t i = out.find("I:", summary), peak = out.find("Peak:", summary);
    if (i == std::string::npos || peak == std::string::npos) return std::nullopt;
    return TEbur128{std::strtod(out.c_str() + i + 2, nullptr), std::strtod(out.c_str() + peak + 5, nullptr)};
}

// The sound as the show makes it is well under the loudness of video sites; --loudness=-14 brings
// the WAV and the video's AAC track to it, both under -1 dBTP, by ffmpeg's own meter.
TEST(CaptureDelivery, LoudnessIsMetInTheWavAndTheVideo) {
    TScratchDir dir;
    // PNG frames: their WAV, by the project's meter.
    const TToolRun png = RunTool({"--format", "png", "-o", "frames", "--length", "10s", "--loudness", "-16"});
    ASSERT_EQ(png.ExitCode, 0) << png.Err;
    const auto pngWave = ReadWave("frames/audio.wav");
    ASSERT_TRUE(pngWave);
    ASSERT_EQ(pngWave->Frames(), 10u * 44100);
    std::vector<float> pngSound(pngWave->Samples.size());
    for (size_t i = 0; i < pngSound.size(); ++i)
        pngSound[i] = pngWave->Samples[i] / 32767.0f;
    EXPECT_NEAR(IntegratedLoudness(pngSound.data(), pngWave->Frames(), 44100), -16.0, 0.1);
    EXPECT_LE(TruePeakDb(pngSound.data(), pngWave->Frames()), SoundCeilingDbtp);

    if (Ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    const TToolRun run = RunTool({"-o", "loud.mp4", "--length", "30s", "--loudness=-14", "--jobs", "4"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    for (const char* file : {"loud.wav", "loud.mp4"}) {
        const auto m = Measure(file);
        ASSERT_TRUE(m) << file;
        EXPECT_NEAR(m->Lufs, -14.0, 0.5) << file;
        EXPECT_LE(m->PeakDbtp, -1.0) << file;
    }
    const auto wave = ReadWave("loud.wav");
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Frames(), 30u * 44100);
}

// The last frame of a fade is black and its last samples silent; up to the fade, picture and sound
// are those of the capture without it. PNG frames are not faded unless asked; a video is.
TEST(CaptureDelivery, FadeEndsInBlackAndSilence) {
    TScratchDir dir;
    ASSERT_EQ(RunTool({"--format", "png", "-o", "plain", "--length", "2s"}).ExitCode, 0);
    ASSERT_EQ(RunTool({"--format", "png", "-o", "faded", "--length", "2s", "--fade", "1s"}).ExitCode, 0);
    const auto plain = ReadWave("plain/audio.wav"), faded = ReadWave("faded/audio.wav");
    ASSERT_TRUE(plain && faded);
    ASSERT_EQ(faded->Frames(), 120u * 735);
    const size_t fadeAt = 2 * 60 * 735, end = faded->Samples.size();
    EXPECT_TRUE(std::equal(plain->Samples.begin(), plain->Samples.begin() + fadeAt, faded->Samples.begin()));
    EXPECT_EQ(faded->Samples[end - 1], 0);
    EXPECT_EQ(faded->Samples[end - 2], 0);
    double plainLast = 0, fadedLast = 0; // the fade's last frame
    for (size_t i = end - 2 * 735; i < end; ++i) {
        plainLast = std::max(plainLast, std::abs(static_cast<double>(plain->Samples[i])));
        fadedLast = std::max(fadedLast, std::abs(static_cast<double>(faded->Samples[i])));
    }
    EXPECT_GT(plainLast, 1000);
    EXPECT_LE(fadedLast, plainLast / 60 + 1);
    const auto frame = [](const char* dirName, int n) {
        return ReadPng(std::string(dirName) + "/" + FrameFileName(n));
    };
    for (int n : {30, 59}) {
        const auto a = frame("plain", n), b = frame("faded", n);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->Rgb, b->Rgb) << n;
    }
    const auto plainEnd = frame("plain", 119), fadedEnd = frame("faded", 119), fadedMid = frame("faded", 89);
    ASSERT_TRUE(plainEnd && fadedEnd && fadedMid);
    EXPECT_NE(*std::max_element(plainEnd->Rgb.begin(), plainEnd->Rgb.end()), 0);
    EXPECT_EQ(*std::max_element(fadedEnd->Rgb.begin(), fadedEnd->Rgb.end()), 0);
    EXPECT_NE(*std::max_element(fadedMid->Rgb.begin(), fadedMid->Rgb.end()), 0);

    if (Ffmpeg().empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    // A video fades its last 2 s unless told: its last frame, decoded, is black (within H.264's loss
    // for the workers' MP4), and its WAV ends in silence.
    const struct {
        const char* Output;
        const char* Jobs;
        int Frames;
        unsigned char Tolerance;
    } videos[] = {{"alone.mkv", "1", 180, 0}, {"workers.mp4", "3", 300, 2}};
    for (const auto& v : videos) {
        ASSERT_EQ(
            RunTool({"-o", v.Output, "--length", std::to_string(v.Frames) + "f", "--jobs", v.Jobs}).ExitCode,
            0);
        const std::string last =
            RunShell("ffmpeg -v error -i " + std::string(v.Output) + " -vf 'select=eq(n\\," +
                     std::to_string(v.Frames - 1) + ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
        ASSERT_EQ(last.size(), 640u * 480 * 3) << v.Output;
        EXPECT_TRUE(std::all_of(last.begin(), last.end(), [&](char c) {
            return static_cast<unsigned char>(c) <= v.Tolerance;
        })) << v.Output;
        const auto wave = ReadWave(fs::path(v.Output).replace_extension(".wav").string());
        ASSERT_TRUE(wave);
        EXPECT_EQ(wave->Samples.back(), 0) << v.Output;
    }
}

} // namespace
} // namespace qv::test
