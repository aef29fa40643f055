// The capture tool as a user runs it: exit status 2 and one line for bad input before any work,
// help, the PNG sequence and its combine line without ffmpeg, MKV and MP4 files through ffmpeg
// (lossless MKV compared pixel for pixel and sample for sample), and Ctrl+C in the middle.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/capture/CaptureTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tools/capture/Capture.h"
#include "tools/capture/Chunks.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Everything in the directory, folders included, with the files inside folders.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(e.path(), root).string());
    // Directory iteration has no set order, so the names are sorted here; callers compare the
    // result with lists that are in sorted order too.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the program's path, or an empty string when the PATH has none; the tests that need ffmpeg
// skip themselves on the empty string.
std::string Ffmpeg() {
    return FindProgramOnPath("ffmpeg", std::getenv("PATH"));
}

TEST(CaptureTool, BadInputEndsWithStatus2AndOneLineBeforeAnyWork) {
    // The relative names below, and those given to the tool, must land in the folder that Tree
    // lists, so these tests need the scratch folder to be the current directory while it lives.
    TScratchDir dir;
    std::ofstream("file") << "x";
    fs::create_directory("old");
    std::ofstream("old/frame-000000.png") << "x";
    // Taken after the three entries are made, so a run that adds, removes or renames anything
    // shows up as a difference. File contents are not compared.
    const std::vector<std::string> before = Tree(dir.Path());
    // The cases go from unknown options and missing values, through values that do not parse or
    // fit together (a key at 20s in a show of 10s), to outputs that cannot be used: a missing
    // parent folder, a file where a folder is needed, and a folder that already holds a frame.
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate"},
        {"-x"},
        {"stray"},
        {"--length"},
        {"--length", "abc"},
        {"--length", "0s"},
        {"--length", "-5s"},
        {"--key", "30s"},
        {"--key", "30s:34"},
        {"--key", "later:3"},
        {"--length", "10s", "--key", "20s:3"},
        {"--scale", "4"},
        {"--format", "gif"},
        {"--seed", "x"},
        {"--format", "png", "-o", "missing/frames"},
        {"--format", "png", "-o", "file/frames"},
        {"--format", "png", "-o", "file"},
        {"--format", "png", "-o", "old"},
        {"-o", "/nonexistent-folder/show.mkv"},
    };
    for (const auto& args : cases) {
        const TToolRun run = RunTool(args);
        EXPECT_EQ(run.ExitCode, 2) << ::testing::PrintToString(args);
        const auto lines = Lines(run.Err);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(args) << ": " << run.Err;
        // rfind with position 0 can match only at the start, so this asks whether the line begins
        // with the tool's name.
        EXPECT_EQ(lines[0].rfind("qvvororeve1-capture: ", 0), 0u) << lines[0];
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(Tree(dir.Path()), before) << ::testing::PrintToString(args) << " left files behind";
    }
    // Without ffmpeg a video format cannot be written: said before any work, too.
    const TToolRun run = RunTool({"--format", "mkv"}, dir.Path().string() + "/nowhere");
    // The PATH of this run is one folder that does not exist, so ffmpeg cannot be found even on a
    // machine that has it.
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find("needs ffmpeg"), std::string::npos) << run.Err;
    EXPECT_EQ(Tree(dir.Path()), before);
}

// The last name searched for holds the short and the long form together, so it also fixes how the
// help text writes that pair.
TEST(CaptureTool, HelpNamesEveryOption) {
    TScratchDir dir;
    const TToolRun run = RunTool({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    for (const char* option : {"--output", "--length", "--seed", "--scale", "--key", "--format", "--loudness",
                               "--fade", "--force", "--help", "-V, --version"})
        EXPECT_NE(run.Out.find(option), std::string::npos) << option;
    EXPECT_EQ(dir.Files(), std::vector<std::string>{});
}

// With no format given and no ffmpeg to be found, the tool falls back to a folder of pictures and
// sound. Two seconds at 60 frames a second are 120 pictures, frame 0 to frame 119.
TEST(CaptureTool, WithoutFfmpegWritesPngsAndAWaveAndSaysHowToCombineThem) {
    TScratchDir dir;
    const TToolRun run = RunTool({"--length", "2s"}, dir.Path().string() + "/nowhere");
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "") << "quiet when standard error is not a terminal";
    const auto lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 1u) << run.Out;
    EXPECT_NE(lines[0].find("ffmpeg -framerate 60 -i 'qvvororeve1-frames/frame-%06d.png' -i "
                            "'qvvororeve1-frames/audio.wav'"),
              std::string::npos)
        << lines[0];
    // Tree lists folders as well as files, so the frames folder itself is expected beside its
    // contents.
    std::vector<std::string> expected{"qvvororeve1-frames", "qvvororeve1-frames/audio.wav"};
    for (uint64_t f = 0; f < 120; ++f)
        expected.push_back("qvvororeve1-frames/" + FrameFileName(f));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(dir.Path()), expected);
    const auto wave = ReadWave("qvvororeve1-frames/audio.wav");
    ASSERT_TRUE(wave);
    // One picture lasts 44100 / 60 = 735 sample pairs, so 120 pictures need 88200 pairs, exactly
    // two seconds.
    EXPECT_EQ(wave->Frames(), 120u * 735);
}

// The capture of the same seconds in process, for comparison with what ffmpeg made.
TRecordingSink CaptureInProcess(uint64_t frames, int32_t scale, std::set<uint64_t> keep, TWave& audio) {
    // The wave goes to a scratch folder of its own. Callers may already have one, and the MP4 test
    // goes on to open its video by relative name, so leaving this function must bring the earlier
    // current directory back.
    TScratchDir dir;
    TWavWriter wav;
    wav.Open("audio.wav");
    TRecordingSink sink;
    // Pixels are kept only for the frames asked for; a scale 2 frame alone takes 1280 x 960 x 3 =
    // 3686400 bytes.
    sink.Keep = std::move(keep);
    TCaptureSettings s;
    s.Frames = frames;
    s.Scale = scale;
    TFrameCapture capture(s, sink, wav);
    capture.Run();
    // The wave is closed before it is read back, as ReadWave accepts only a file whose sizes agree
    // with its contents.
    wav.Close();
    // When the wave cannot be read, audio stays as the caller passed it. The MKV test passes an
    // empty one, so its size check then fails instead of comparing nothing.
    if (auto w = ReadWave("audio.wav")) audio = *w;
    return sink;
}

TEST(CaptureTool, MkvIsLosslessToThePixelAndTheSample) {
    const std::string ffmpeg = Ffmpeg();
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    TWave reference;
    // Three pictures stand for the whole show: an early one, one further on and the last, since
    // 150 frames are numbered 0 to 149.
    TRecordingSink frames = CaptureInProcess(150, 2, {4, 100, 149}, reference);

    TScratchDir dir;
    // Length and scale repeat those of the reference, and the fade is set to 0 because the
    // reference sets nothing but frame count and scale; otherwise an exact comparison could fail
    // for reasons other than the encoding.
    const TToolRun run = RunTool({"-o", "show.mkv", "--length", "150f", "--scale", "2", "--fade=0"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out + run.Err, "");
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"show.mkv", "show.wav"}));

    const std::string probe =
        RunShell("ffprobe -v error -count_frames -show_entries "
                 "stream=codec_name,width,height,pix_fmt,nb_read_frames,sample_rate,channels "
                 "-of compact=p=0 show.mkv");
    const auto streams = Lines(probe);
    ASSERT_EQ(streams.size(), 2u) << probe;
    EXPECT_NE(streams[0].find("codec_name=ffv1|width=1280|height=960|pix_fmt=bgr0"), std::string::npos)
        << probe;
    EXPECT_NE(streams[0].find("nb_read_frames=150"), std::string::npos) << probe;
    EXPECT_NE(streams[1].find("codec_name=flac|sample_rate=44100|channels=2"), std::string::npos) << probe;

    for (const uint64_t f : frames.Keep) {
        int status = 0;
        // The select filter counts decoded frames from 0, as the sink does. The backslash keeps
        // the comma from ending the filter, and the single quotes keep the shell from reading the
        // parentheses.
        const std::string rgb =
            RunShell(ffmpeg + " -v error -i show.mkv -vf 'select=eq(n\\," + std::to_string(f) +
                         ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                     &status);
        ASSERT_EQ(status, 0);
        // Indexing the map gives an empty vector for a frame that was not captured, and the size
        // check below then stops the test.
        const auto& want = frames.Kept[f];
        ASSERT_EQ(rgb.size(), want.size()) << "frame " << f;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), reinterpret_cast<const uint8_t*>(rgb.data())))
            << "frame " << f;
    }
    const std::string pcm = RunShell(ffmpeg + " -v error -i show.mkv -map 0:a -f s16le -");
    // Two bytes a sample: 150 frames x 735 pairs x 2 channels = 220500 samples, or 441000 bytes.
    // The sizes must match first, since memcmp reads that many bytes from both sides.
    ASSERT_EQ(pcm.size(), reference.Samples.size() * 2);
    EXPECT_EQ(std::memcmp(pcm.data(), reference.Samples.data(), pcm.size()), 0);
    const auto wave = ReadWave("show.wav");
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->Samples, reference.Samples);
}

TEST(CaptureTool, Mp4HasH264AndAacOfTheWholeLength) {
    const std::string ffmpeg = Ffmpeg();
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    TScratchDir dir;
    const TToolRun run = RunTool({"--length", "2s", "--fade=0"}); // mp4 by default when ffmpeg is there
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Tree(dir.Path()), (std::vector<std::string>{"qvvororeve1.mp4", "qvvororeve1.wav"}));
    const std::string probe = RunShell(
        "ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,pix_fmt,color_range,"
        "color_space,color_transfer,color_primaries,nb_read_frames,sample_rate,channels -of compact=p=0 "
        "qvvororeve1.mp4");
    const auto streams = Lines(probe);
    ASSERT_EQ(streams.size(), 2u) << probe;
    EXPECT_NE(streams[0].find("codec_name=h264|width=640|height=480|pix_fmt=yuv420p"), std::string::npos)
        << probe;
    EXPECT_NE(streams[0].find("nb_read_frames=120"), std::string::npos) << probe;
    EXPECT_NE(streams[1].find("codec_name=aac|sample_rate=44100|channels=2"), std::string::npos) << probe;
    const std::string duration = RunShell(
        "ffprobe -v error -select_streams a -show_entries stream=duration -of csv=p=0 qvvororeve1.mp4");
    // AAC codes sound in blocks of 1024 samples, about 0.023 s at 44.1 kHz, so the tolerance lets
    // the length be off by one block but not by two.
    EXPECT_NEAR(std::atof(duration.c_str()), 2.0, 0.03) << duration;

    // BT.709 studio range as tagged: the last frame, the decrunch's saturated bars (new ones every
    // frame, H.264's hardest case), decoded by those tags comes back within the encoder's loss of
    // the captured pixels: a mean error about 6 of 255 (read as BT.601, or as full range, over 10).
    EXPECT_NE(probe.find("color_range=tv|color_space=bt709|color_transfer=bt709|color_primaries=bt709"),
              std::string::npos)
        << RunShell("ffprobe -v error -show_streams qvvororeve1.mp4");
    TWave audio;
    const TRecordingSink reference = CaptureInProcess(120, 1, {119}, audio);
    // The matrix and range are named in the filter so that the conversion to RGB follows the tags
    // checked above rather than the scaler's defaults.
    const std::string decoded = RunShell(
        ffmpeg + " -v error -i qvvororeve1.mp4 -vf 'select=eq(n\\,119),scale=in_color_matrix=bt709:"
                 "in_range=tv:flags=accurate_rnd+full_chroma_int,format=rgb24' -frames:v 1 -f rawvideo -");
    const std::vector<uint8_t>& want = reference.Kept.at(119);
    ASSERT_EQ(decoded.size(), want.size());
    uint64_t error = 0;
    // The decoded bytes sit in a string, whose char may be signed: 200 would read as -56 without
    // the cast. Both operands then widen to int, so the difference can go below zero before abs.
    for (size_t i = 0; i < want.size(); ++i)
        error += static_cast<uint64_t>(std::abs(static_cast<uint8_t>(decoded[i]) - want[i]));
    // The mean is taken over colour bytes, not pixels: 640 x 480 x 3 = 921600 of them. The limit
    // lies between the loss expected of the encoder and the error of a wrong matrix or range.
    EXPECT_LT(static_cast<double>(error) / static_cast<double>(want.size()), 8.0);
}

// One hash per decoded picture, in order. framemd5 writes comma-separated lines after a header
// marked with #, and the sixth field is the hash; dropping the others leaves timing out of the
// comparison.
std::string FrameHashes(const std::string& ffmpeg, const std::string& file) {
    return RunShell(ffmpeg + " -v error -i " + file + " -map 0:v -f framemd5 - | grep -v '^#' | cut -d, -f6");
}

// Hashes the decoded samples rather than the file, so differences in how the container packs the
// sound do not count.
std::string SoundHash(const std::string& ffmpeg, const std::string& file) {
    return RunShell(ffmpeg + " -v error -i " + file + " -map 0:a -f s16le - | md5sum");
}

// With count_frames, ffprobe decodes the streams and counts what comes out, so nb_read_frames does
// not rest on a number in the header. The file name goes into the command unquoted and must hold
// nothing special to the shell.
std::string Probe(const std::string& file, const std::string& what) {
    return RunShell("ffprobe -v error -count_frames " + what + " -of compact=p=0 " + file);
}

// Workers each encode parts; joined, they are the one worker's video: the same decoded pictures
// for the lossless MKV, the same frame count, frame times and sound for MP4, also when a quit key
// ends the show in the middle of a part. Both carry the title, artist and date.
TEST(CaptureTool, WorkersMakeTheVideoOfOneWorker) {
    const std::string ffmpeg = Ffmpeg();
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    TScratchDir dir;
    // Frames is the length expected in the end, not the one asked for: the third case asks for 20
    // s, but its key at 5 s ends the show after 5 x 60 = 300 frames.
    const struct {
        const char* Name;
        std::vector<std::string> Args;
        const char* Extension;
        uint64_t Frames;
    } cases[] = {
        {"mkv", {"--length", "400f"}, ".mkv", 400},
        {"mp4", {"--length", "400f"}, ".mp4", 400},
        {"mkv ended by esc", {"--length", "20s", "--key", "5s:esc"}, ".mkv", 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Index 0 holds the results of one worker, index 1 those of four.
        std::string hashes[2], sound[2], times[2];
        for (int j = 0; j < 2; ++j) {
            const std::string out = std::string("v") + std::to_string(j) + c.Extension;
            std::vector<std::string> args = c.Args;
            // The first case's videos are there already when the third makes its own.
            args.insert(args.end(), {"-o", out, "--jobs", j == 0 ? "1" : "4", "--force"});
            const TToolRun run = RunTool(args);
            ASSERT_EQ(run.ExitCode, 0) << run.Err;
            const std::string count = Probe(out, "-select_streams v -show_entries stream=nb_read_frames");
            EXPECT_EQ(count, "nb_read_frames=" + std::to_string(c.Frames) + "\n");
            // Matroska's tag names are upper case, MP4's lower.
            std::string tags = Probe(out, "-show_entries format_tags");
            // Values are lowered along with the names, so the texts searched for must be in lower
            // case. The lambda takes an unsigned char because tolower is undefined for negative
            // values other than EOF.
            std::transform(tags.begin(), tags.end(), tags.begin(),
                           [](unsigned char ch) { return std::tolower(ch); });
            EXPECT_NE(tags.find("title=qvvororeve1"), std::string::npos) << tags;
            EXPECT_NE(tags.find("artist="), std::string::npos) << tags;
            EXPECT_NE(tags.find("date=20"), std::string::npos) << tags;
            hashes[j] = FrameHashes(ffmpeg, out);
            // Packets come in decoding order, which in H.264 can differ from showing order, hence
            // the sort. uniq puts a count before each time, so a frame doubled at a part's seam
            // would show as 2 and a lost one as a missing line.
            times[j] =
                RunShell("ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 " +
                         out + " | sort -n | uniq -c");
            sound[j] = SoundHash(ffmpeg, out);
            const auto wave = ReadWave(std::string("v") + std::to_string(j) + ".wav");
            ASSERT_TRUE(wave);
            EXPECT_EQ(wave->Frames(), c.Frames * 735);
            // The MKV and MP4 cases share these wave names, and the list of files at the end
            // expects videos only.
            fs::remove(std::string("v") + std::to_string(j) + ".wav");
        }
        // MP4 pictures are left out: H.264 is lossy here, and an encoder that starts afresh at
        // each part may spend its bits differently, so equal pixels cannot be asked for.
        if (std::string(c.Extension) == ".mkv") {
            EXPECT_EQ(hashes[0], hashes[1]);
        }
        EXPECT_EQ(sound[0], sound[1]);
        EXPECT_EQ(times[0], times[1]) << "every frame once, 1/60 s after the one before";
    }
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"v0.mkv", "v0.mp4", "v1.mkv", "v1.mp4"}))
        << "no segments or show files are left";
}

// --fit: a 16:9 frame with the picture at the largest whole scale, centred on black.
TEST(CaptureTool, FitCentresThePictureOnBlack) {
    TWave audio;
    // 640x480 fits into 1920x1080 twice; three times would be 1440 lines high. The reference is
    // therefore taken at scale 2, and frame 4 is the last of five.
    const TRecordingSink reference = CaptureInProcess(5, 2, {4}, audio);
    TScratchDir dir;
    const TToolRun run = RunTool({"--format", "png", "-o", "frames", "--length", "5f", "--fit", "1080p"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto png = ReadPng("frames/" + FrameFileName(4));
    ASSERT_TRUE(png);
    ASSERT_EQ(png->Width, 1920);
    ASSERT_EQ(png->Height, 1080);
    const std::vector<uint8_t>& picture = reference.Kept.at(4); // 1280x960
    // Wrong pixels are counted and checked once, since a check per pixel could print up to 1920 x
    // 1080 failures.
    size_t wrong = 0;
    for (int32_t y = 0; y < 1080; ++y)
        for (int32_t x = 0; x < 1920; ++x) {
            const uint8_t* got = png->Rgb.data() + (static_cast<size_t>(y) * 1920 + x) * 3;
            // The borders share the spare room equally: (1920 - 1280) / 2 = 320 columns at each
            // side and (1080 - 960) / 2 = 60 lines above and below. Pixel (320, 60) is thus the
            // first of the reference picture.
            const bool inside = x >= 320 && x < 1600 && y >= 60 && y < 1020;
            const uint8_t black[3] = {0, 0, 0};
            const uint8_t* want =
                inside ? picture.data() + (static_cast<size_t>(y - 60) * 1280 + (x - 320)) * 3 : black;
            wrong += !std::equal(got, got + 3, want);
        }
    EXPECT_EQ(wrong, 0u);
}

TEST(CaptureTool, VersionPrintsTheProgramsNameVersionAndLicence) {
    TScratchDir dir;
    const TToolRun run = RunTool({"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out.rfind("qvvororeve1-capture ", 0), 0u) << run.Out;
    const auto lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 2u) << run.Out;
    EXPECT_NE(lines[1].find("MIT licence"), std::string::npos) << run.Out;
}

// Ctrl+C while the workers encode: the video keeps the frames from the first on, with exactly
// their sound, and the WAV the same.
TEST(CaptureTool, InterruptedVideoKeepsTheFramesFromTheStartWithTheirSound) {
    const std::string ffmpeg = Ffmpeg();
    if (ffmpeg.empty()) GTEST_SKIP() << "ffmpeg is not on the PATH";
    TScratchDir dir;
    TToolProcess tool({"-o", "cut.mkv", "--length", "60s", "--jobs", "3"});
    ASSERT_TRUE(tool.Started());
    // The sound is made ahead of the picture; the signal comes once the workers have finished
    // their first part (its frame count is written in the folder beside the video).
    const uint64_t firstPart = ChunkStarts(3600, 3, MinChunkFrames).at(1);
    // The folder's name is matched by its beginning only, as its ending is not known here. If the
    // current folder cannot be opened, the iterator starts at its end and the answer is false.
    auto firstPartDone = [] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(".", ec))
            if (entry.path().filename().string().rfind(".cut.mkv.capture-", 0) == 0 &&
                fs::exists(entry.path() / "chunk-0000.frames", ec))
                return true;
        return false;
    };
    // Polling nothing for 5 ms is a plain sleep; 60000 rounds give the workers at least five
    // minutes before the test gives up.
    for (int i = 0; i < 60000 && !firstPartDone(); ++i)
        poll(nullptr, 0, 5);
    // The loop also ends when its rounds run out, so the condition is asked again before the
    // signal is sent.
    ASSERT_TRUE(firstPartDone());
    tool.Signal(SIGINT);
    ASSERT_TRUE(tool.WaitFor(60));
    // 128 + 2, the shell's custom for a program ended by SIGINT. ExitCode would be -1 had the
    // signal killed the tool, so this also shows that it ended by itself.
    EXPECT_EQ(tool.ExitCode(), 130) << tool.Err();
    EXPECT_NE(tool.Err().find("interrupted after"), std::string::npos) << tool.Err();
    const auto wave = ReadWave("cut.wav");
    ASSERT_TRUE(wave);
    const uint64_t frames = wave->Frames() / 735;
    // The division above rounds down, so this catches sound that stops inside a frame: 1000 pairs
    // would give 1 frame, and 735 is not 1000.
    EXPECT_EQ(wave->Frames(), frames * 735);
    // A part that was finished before the signal must not be lost; how much more is kept depends
    // on timing, so only the lower bound is fixed.
    EXPECT_GE(frames, firstPart);
    EXPECT_EQ(Probe("cut.mkv", "-select_streams v -show_entries stream=nb_read_frames"),
              "nb_read_frames=" + std::to_string(frames) + "\n");
    const std::string pcm = RunShell(ffmpeg + " -v error -i cut.mkv -map 0:a -f s16le -");
    ASSERT_EQ(pcm.size(), wave->Samples.size() * 2);
    EXPECT_EQ(std::memcmp(pcm.data(), wave->Samples.data(), pcm.size()), 0);
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"cut.mkv", "cut.wav"}));
}

// Ctrl+C as the terminal sends it, once frame 100 is on disk; inotify tells when, without waiting
// on a clock.
TEST(CaptureTool, InterruptKeepsWhatWasCapturedAndCleansUp) {
    TScratchDir dir;
    // The folder must exist for inotify to watch it, and the watch is set before the fork so that
    // no frame can be written unseen. The tool has to accept a folder that exists but is empty.
    fs::create_directory("frames");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The event comes when a file opened for writing is closed, not when it is created, so a name
    // seen here belongs to a picture already written out.
    ASSERT_GE(inotify_add_watch(watch, "frames", IN_CLOSE_WRITE), 0);

    // The messages go outside the scratch folder, whose files are checked at the end; the process
    // number keeps test processes running side by side apart.
    const std::string errPath =
        (fs::temp_directory_path() / ("qv-capture-int-" + std::to_string(getpid()))).string();
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves through _exit on failure, so it neither runs the test program's exit
    // handlers nor flushes its copied output buffers a second time. execl returns only when the
    // tool could not be started.
    if (pid == 0) {
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr))
            _exit(126);
        execl(QV_CAPTURE_TOOL, QV_CAPTURE_TOOL, "--format", "png", "-o", "frames", "--length", "600s",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // Readable when the child has ended: a tool that stops early ends the wait too.
    const int child = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    ASSERT_GE(child, 0);
    const std::string target = FrameFileName(100);
    bool seen = false;
    alignas(inotify_event) char buffer[4096];
    while (!seen) {
        // Waits without a time limit on both: a new file event or the end of the child, so a tool
        // that fails early cannot hang the test.
        pollfd fds[2] = {{watch, POLLIN, 0}, {child, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno == EINTR) continue;
        // File events are looked at first, so those still queued when the child ends are read
        // before the loop gives up.
        if (!(fds[0].revents & POLLIN)) break;
        const ssize_t n = read(watch, buffer, sizeof buffer);
        if (n <= 0) break;
        // One read can return several events of different lengths: each is a fixed header followed
        // by len bytes of padded name. Stepping by the header alone would land inside a name.
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len && target == e->name) seen = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    close(watch);
    close(child);
    ASSERT_TRUE(seen) << "the capture ended before frame 100";
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // The tool must catch the signal and exit by itself; a process killed by it would leave no
    // exit status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);

    const auto err = ReadFileBytes(errPath);
    fs::remove(errPath);
    const std::string message(err.begin(), err.end());
    EXPECT_NE(message.find("interrupted after"), std::string::npos) << message;

    uint64_t pngs = 0;
    for (const auto& e : fs::directory_iterator("frames"))
        pngs += e.path().extension() == ".png";
    // Frame 100 was seen, and numbering starts at 0, so at least 101 pictures must be there.
    ASSERT_GT(pngs, 100u);
    // With as many pictures as the count and each number below it present, there is no gap and no
    // picture beyond the last.
    for (uint64_t f = 0; f < pngs; ++f)
        ASSERT_TRUE(fs::exists("frames/" + FrameFileName(f))) << f;
    // The last picture is the one the signal could have cut short, so it is decoded in full.
    EXPECT_TRUE(ReadPng("frames/" + FrameFileName(pngs - 1)));
    std::string why;
    const auto wave = ReadWave("frames/audio.wav", &why);
    ASSERT_TRUE(wave) << why;
    // The sound is cut to the pictures kept: 101 of them would need 101 x 735 = 74235 pairs,
    // though 600 s had been asked for.
    EXPECT_EQ(wave->Frames(), pngs * 735);
    EXPECT_EQ(dir.Files(), std::vector<std::string>{}) << "the intro's files are removed";
}

} // namespace
} // namespace qv::test
