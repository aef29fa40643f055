// The capture tool's command line: lengths and key times with their units and bounds, the key
// script, option forms and their errors, the choice of format and file names, and the output checks
// made before any work.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/Fixtures.h"
#include "tools/capture/CaptureOptions.h"
#include "tools/capture/Chunks.h"

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// A bare number counts as seconds, and seconds become frames at 60 a second with rounding to the
// nearest: 0.01s is 0.6 of a frame and gives 1, while 0.008s is 0.48, rounds to 0 and is refused.
// The upper bound is a day in either unit, 86400 s or 5184000 frames, and the bound itself is
// still accepted.
TEST(CaptureOptions, LengthsInSecondsAndFrames) {
    const struct {
        const char* Text;
        // Empty when the text must be refused.
        std::optional<uint64_t> Frames;
    } cases[] = {
        {"90s", 5400},
        {"90", 5400},
        {"1.5s", 90},
        {".5s", 30},
        {"2.s", 120},
        {"5400f", 5400},
        {"1f", 1},
        {"0.01s", 1},
        {"86400s", 5184000},
        {"5184000f", 5184000},
        // Less than half a frame, nothing, no number, signs and exponents, other units, too long.
        {"0.008s", {}},
        {"0s", {}},
        {"0f", {}},
        {"", {}},
        {"s", {}},
        {"f", {}},
        {"-3s", {}},
        {"+3s", {}},
        {"1e3s", {}},
        {"5x", {}},
        {"1.2.3s", {}},
        {"1.5f", {}},
        {"3 s", {}},
        {"86401s", {}},
        {"5184001f", {}},
        {"99999999999999999999f", {}},
    };
    // Comparing the optionals themselves covers both outcomes at once: an empty result equals only
    // an empty expectation, so a refused length can never pass for a number.
    for (const auto& c : cases)
        EXPECT_EQ(ParseCaptureLength(c.Text), c.Frames) << "length '" << c.Text << "'";
}

// The first colon ends the time, so "1s::" is the colon key at one second. Times are kept in whole
// microseconds, rounded down: 1f is 16666.67 and becomes 16666, 2700f is 45 s. Unlike a length, a
// time of 0 is valid. The key is a single character or one of the names space, esc and escape, in
// lower case only.
TEST(CaptureOptions, KeyScriptEntries) {
    const struct {
        const char* Text;
        bool Valid;
        // In the rows that are not valid, this and Char are fillers that the loop does not read.
        uint64_t AtUs;
        uint8_t Char;
    } cases[] = {
        {"30s:3", true, 30000000, '3'},
        {"2700f:s", true, 45000000, 's'},
        {"1f:x", true, 16666, 'x'},
        {"0:0", true, 0, '0'},
        {"45.5s:space", true, 45500000, ' '},
        {"2s: ", true, 2000000, ' '},
        {"1s:esc", true, 1000000, 27},
        {"1s:escape", true, 1000000, 27},
        {"1s::", true, 1000000, ':'},
        {"30s", false, 0, 0},
        {"30s:", false, 0, 0},
        {"30s:34", false, 0, 0},
        {"xs:3", false, 0, 0},
        {":3", false, 0, 0},
        {"-1s:3", false, 0, 0},
        {"1s:Space", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto key = ParseKeyPress(c.Text);
        ASSERT_EQ(key.has_value(), c.Valid) << "key '" << c.Text << "'";
        // A rightly refused entry holds no key, and reading through an empty optional would be
        // undefined.
        if (!key) continue;
        EXPECT_EQ(key->AtUs, c.AtUs) << c.Text;
        EXPECT_EQ(key->Char, c.Char) << c.Text;
    }
}

// Values are given attached to a short option, after an equals sign and as the next argument, and
// --key is repeated to build up a script. The seed is the largest that 32 bits hold; one more is
// refused in the test of bad command lines.
TEST(CaptureOptions, EveryOptionFormIsRead) {
    const auto parsed =
        ParseCaptureOptions({"-oout.mkv", "--length=10s", "--seed", "4294967295", "--scale=2x", "--key",
                             "3s:3", "--key=1s:s", "--key", "3s:4", "--format", "png"});
    // Stops here on failure, since the fields below mean nothing after an error.
    ASSERT_EQ(parsed.Error, "");
    const TCaptureOptions& o = parsed.Options;
    EXPECT_EQ(o.Output, "out.mkv");
    EXPECT_EQ(o.Frames, 600u);
    EXPECT_EQ(o.Seed, 4294967295u);
    EXPECT_EQ(o.Scale, 2);
    EXPECT_EQ(o.Format, TCaptureFormat::Png);
    // In time order; two keys at one time keep their command-line order.
    ASSERT_EQ(o.Keys.size(), 3u);
    // The command line gave 3s:3, 1s:s, 3s:4, so the sort by time has to be stable: otherwise '3'
    // and '4', both at 3 s, could change places.
    EXPECT_EQ(o.Keys[0].Char, 's');
    EXPECT_EQ(o.Keys[1].Char, '3');
    EXPECT_EQ(o.Keys[2].Char, '4');

    // Frames and Format stay unset rather than getting a default here, so later steps can tell
    // "not given" from a chosen value; PlanCapture then picks the format from the file name and
    // from whether there is an ffmpeg.
    const auto defaults = ParseCaptureOptions({});
    ASSERT_EQ(defaults.Error, "");
    EXPECT_FALSE(defaults.Options.Frames);
    EXPECT_FALSE(defaults.Options.Format);
    EXPECT_EQ(defaults.Options.Seed, 1u);
    EXPECT_EQ(defaults.Options.Scale, 1);
    EXPECT_TRUE(ParseCaptureOptions({"-h"}).Options.Help);
    EXPECT_TRUE(ParseCaptureOptions({"--help"}).Options.Help);
    EXPECT_FALSE(defaults.Options.Calm);
    EXPECT_TRUE(ParseCaptureOptions({"--calm"}).Options.Calm);
    EXPECT_EQ(ParseCaptureOptions({"-o", "x", "--"}).Error, "");
}

// The end of the capture is exclusive: with a length of 10 s, a key at 10 s is already too late.
// The check has to wait until the whole line is read, as the row with --key before --length shows;
// there 150f is 150 / 60 = 2.5 s, and the message gives the end in seconds. A short option is
// reported under its long name, -o as --output.
TEST(CaptureOptions, BadCommandLinesSayWhatIsWrong) {
    const struct {
        std::vector<std::string> Args;
        const char* Says;
    } cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"-x"}, "unknown option '-x'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--", "stray"}, "unexpected argument 'stray'"},
        {{"--length"}, "'--length' needs a value"},
        {{"-o"}, "'--output' needs a value"},
        {{"--output="}, "--output needs a path"},
        {{"--help=yes"}, "takes no value"},
        {{"--calm=1"}, "takes no value"},
        {{"--length", "abc"}, "bad --length 'abc'"},
        {{"--seed", "-1"}, "bad --seed '-1'"},
        {{"--seed", "4294967296"}, "bad --seed"},
        {{"--scale", "4"}, "bad --scale '4'"},
        {{"--format", "gif"}, "bad --format 'gif'"},
        {{"--key", "30s"}, "bad --key '30s'"},
        {{"--length", "10s", "--key", "10s:3"}, "the key at 10s comes after the end of the capture (10s)"},
        {{"--key", "2.5s:3", "--length", "150f"},
         "the key at 2.5s comes after the end of the capture (2.5s)"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCaptureOptions(c.Args);
        // Looks for a part of the message, so a row need only hold the words that matter and the
        // rest may be reworded.
        EXPECT_NE(parsed.Error.find(c.Says), std::string::npos)
            << "args " << ::testing::PrintToString(c.Args) << " gave '" << parsed.Error << "'";
        // The tool's users get one line for each error, so the text must not hold a line break of
        // its own.
        EXPECT_EQ(parsed.Error.find('\n'), std::string::npos) << parsed.Error;
    }
    // The other side of the exclusive end: a key just before it is accepted.
    EXPECT_EQ(ParseCaptureOptions({"--length", "10s", "--key", "9.99s:3"}).Error, "");
}

// GNU conventions through getopt_long: abbreviations, "--", options after arguments' place,
// and the new options; each row one command line and what it must give.
TEST(CaptureOptions, GnuConventionsAndTheNewOptions) {
    // With no --length, a key is measured against the full show of about 98.283 s, so 98.2s passes
    // and 98.3s does not. An abbreviation must fit one option only: --s and --fo are refused with
    // their candidates listed, while --se, --sc, --form and --forc are long enough.
    const struct {
        std::vector<std::string> Args;
        const char* Error; // "" when accepted
        // May be null in rows with an Error, because the loop moves on before it would call it;
        // calling an empty std::function throws.
        std::function<bool(const TCaptureOptions&)> Check;
    } cases[] = {
        {{"--len", "2s"}, "", [](const TCaptureOptions& o) { return o.Frames == 120u; }},
        {{"--len=2s", "--se=9"},
         "",
         [](const TCaptureOptions& o) { return o.Frames == 120u && o.Seed == 9u; }},
        {{"--sc", "2"}, "", [](const TCaptureOptions& o) { return o.Scale == 2; }},
        {{"--forc"}, "", [](const TCaptureOptions& o) { return o.Force; }},
        {{"--form", "mkv"}, "", [](const TCaptureOptions& o) { return o.Format == TCaptureFormat::Mkv; }},
        {{"--vers"}, "", [](const TCaptureOptions& o) { return o.Version; }},
        {{"--h"}, "", [](const TCaptureOptions& o) { return o.Help; }},
        {{"-V"}, "", [](const TCaptureOptions& o) { return o.Version; }},
        {{"-V", "-h"}, "", [](const TCaptureOptions& o) { return o.Version && o.Help; }},
        {{"--loudness", "-14"}, "", [](const TCaptureOptions& o) { return o.Loudness == -14.0; }},
        {{"--loud=-23.5"}, "", [](const TCaptureOptions& o) { return o.Loudness == -23.5; }},
        {{}, "", [](const TCaptureOptions& o) { return !o.Loudness && !o.FadeFrames; }},
        {{"--loudness", "0"}, "bad --loudness '0': give LUFS from -60 to -5, such as -14", nullptr},
        {{"--loudness", "-61"}, "bad --loudness '-61'", nullptr},
        {{"--loudness", "-14LUFS"}, "bad --loudness '-14LUFS'", nullptr},
        {{"--loudness", "nan"}, "bad --loudness 'nan'", nullptr},
        {{"--loudness="}, "bad --loudness ''", nullptr},
        {{"--fade", "0"}, "", [](const TCaptureOptions& o) { return o.FadeFrames == 0u; }},
        {{"--fade=1.5s"}, "", [](const TCaptureOptions& o) { return o.FadeFrames == 90u; }},
        {{"--fa", "7f"}, "", [](const TCaptureOptions& o) { return o.FadeFrames == 7u; }},
        {{"--fade", "-1s"}, "bad --fade '-1s'", nullptr},
        {{"--fade", "2m"}, "bad --fade '2m'", nullptr},
        {{"-j", "3"}, "", [](const TCaptureOptions& o) { return o.Jobs == 3u; }},
        {{"-j3", "--jobs=64"}, "", [](const TCaptureOptions& o) { return o.Jobs == 64u; }},
        {{"-o", "a.mkv", "--"}, "", [](const TCaptureOptions& o) { return o.Output == "a.mkv"; }},
        {{"--", "-o"}, "unexpected argument '-o'", nullptr},
        {{"stray", "--length", "1s"}, "unexpected argument 'stray'", nullptr},
        {{"--s", "1"}, "option '--s' is ambiguous: --seed, --scale", nullptr},
        {{"--fo", "mp4"}, "option '--fo' is ambiguous: --format, --force", nullptr},
        {{"--force=yes"}, "option '--force' takes no value", nullptr},
        {{"--vers=1"}, "option '--version' takes no value", nullptr},
        {{"--fit"}, "option '--fit' needs a value", nullptr},
        {{"-j"}, "option '--jobs' needs a value", nullptr},
        {{"--jobs", "0"}, "bad --jobs '0'", nullptr},
        {{"--jobs", "65"}, "bad --jobs '65'", nullptr},
        {{"--jobs", "99999999999999999999"}, "bad --jobs", nullptr},
        {{"--fit", "720p"}, "bad --fit '720p'", nullptr},
        {{"--fit", "4k", "--scale", "2"}, "give --scale or --fit, not both", nullptr},
        {{"--fit", "1080p"},
         "",
         [](const TCaptureOptions& o) {
             // Fit picks the largest whole scale whose picture fits the frame. The picture is
             // 640x480 at scale 1, so height decides: 1080 / 480 is 2.25 and gives 2.
             return o.Fit && o.Fit->Width == 1920 && o.Fit->Height == 1080 && o.Scale == 2;
         }},
        {{"--fit", "1440p"},
         "",
         [](const TCaptureOptions& o) {
             // 1440 / 480 is exactly 3, so the picture fills the full height.
             return o.Fit && o.Fit->Width == 2560 && o.Fit->Height == 1440 && o.Scale == 3;
         }},
        {{"--fit=4k"},
         "",
         [](const TCaptureOptions& o) {
             // 2160 / 480 is 4.5 and is rounded down to 4; 5 would need 2400 lines.
             return o.Fit && o.Fit->Width == 3840 && o.Fit->Height == 2160 && o.Scale == 4;
         }},
        {{"--fit=2160p"}, "", [](const TCaptureOptions& o) { return o.Fit && o.Fit->Scale == 4; }},
        {{"--key", "98.2s:1"}, "", [](const TCaptureOptions& o) { return o.Keys.size() == 1; }},
        {{"--key", "98.3s:1"}, "comes after the end of the capture (about 98.283s)", nullptr},
        {{"--key", "1s:~"}, "", [](const TCaptureOptions& o) { return o.Keys[0].Char == '~'; }},
        {{"--key", "1s:\x1b"}, "bad --key", nullptr},
        {{"--key", "1s:\n"}, "bad --key", nullptr},
        {{"--worker-chunks=5897:15", "--worker-dir=/w", "--worker-output=/o", "--worker-threads=2"},
         "",
         [](const TCaptureOptions& o) {
             // --worker-chunks carries two numbers, frames then workers. Both must be there and
             // the workers must not be 0, and a worker without its output is refused, as the rows
             // below show.
             return o.Worker && o.Worker->Frames == 5897u && o.Worker->Workers == 15u &&
                    o.Worker->Dir == "/w" && o.Worker->Output == "/o" && o.Worker->Threads == 2u;
         }},
        {{"--worker-chunks=5897:0", "--worker-dir=/w", "--worker-output=/o"}, "bad --worker-chunks", nullptr},
        {{"--worker-chunks=5897", "--worker-dir=/w", "--worker-output=/o"}, "bad --worker-chunks", nullptr},
        {{"--worker-chunks=100:2", "--worker-dir=/w"}, "a worker needs", nullptr},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseCaptureOptions(c.Args);
        if (*c.Error) {
            EXPECT_NE(parsed.Error.find(c.Error), std::string::npos)
                << ::testing::PrintToString(c.Args) << " gave '" << parsed.Error << "'";
            continue;
        }
        // Has to stop the test on failure: the checks read the options freely, one of them
        // Keys[0], which would be out of range if the key had been refused.
        ASSERT_EQ(parsed.Error, "") << ::testing::PrintToString(c.Args);
        EXPECT_TRUE(c.Check(parsed.Options)) << ::testing::PrintToString(c.Args);
    }
    // Parsing starts afresh each time: an earlier error leaves nothing behind.
    EXPECT_EQ(ParseCaptureOptions({"--seed", "3"}).Options.Seed, 3u);
}

// The workers' parts: they start at 0, rise, are never shorter than the least a part may be
// (unless the whole video is) nor longer than four times that, shrink towards the end and leave
// the last one short.
TEST(CaptureChunks, PartsCoverTheVideoAndShrinkTowardsItsEnd) {
    // 89 and 90 frames sit on either side of the first split: two parts of at least 45 need 90
    // frames, so 89 stays whole. No frames at all still gives one part, starting at 0.
    const struct {
        uint64_t Frames;
        unsigned Workers;
        size_t Parts; // 0: not checked
    } cases[] = {{5897, 15, 52}, {3600, 3, 0}, {400, 4, 0}, {89, 4, 1}, {90, 4, 2}, {0, 3, 1}, {5897, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Frames) + " frames, " + std::to_string(c.Workers) + " workers");
        // The last argument is the least length of a part, 45 frames, from which the bounds below
        // follow: 4 * 45 = 180 at most.
        const std::vector<uint64_t> starts = ChunkStarts(c.Frames, c.Workers, 45);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts[0], 0u);
        if (c.Parts) {
            EXPECT_EQ(starts.size(), c.Parts);
        }
        for (size_t i = 0; i < starts.size(); ++i) {
            // The list holds only starts, so the last part ends where the video does.
            const uint64_t end = i + 1 < starts.size() ? starts[i + 1] : c.Frames;
            // A lone part is exempt, since a short or empty video cannot reach the least length.
            if (starts.size() > 1) {
                EXPECT_GE(end - starts[i], 45u) << "part " << i;
                EXPECT_LE(end - starts[i], 180u) << "part " << i;
            }
            // Compares each part with the one after it, except for the last pair: the last part
            // takes what remains and may be longer than its neighbour. Adding to i, rather than
            // subtracting from size(), keeps the unsigned arithmetic from wrapping when there is
            // one part.
            if (i + 2 < starts.size()) {
                EXPECT_GE(end - starts[i], starts[i + 2] - end) << "part " << i;
            }
        }
        if (starts.size() > 1) {
            EXPECT_LT(c.Frames - starts.back(), 2 * 45u);
        }
    }
    // With a least length of 100 the cap is 400, so the first part can be an even share, 5897 / 15
    // = 393 frames. With 45, the cap of 180 would cut it short.
    EXPECT_EQ(ChunkStarts(5897, 15, 100).at(1), 5897u / 15);
}

TEST(CaptureOptions, VersionNamesTheProgramThenTheLicence) {
    const std::string v = CaptureVersion();
    // rfind from position 0 can match only at the very start, which makes it a prefix test. The
    // version number after the name is left unchecked.
    EXPECT_EQ(v.rfind("qvvororeve1-capture ", 0), 0u) << v;
    const size_t firstEnd = v.find('\n');
    // If there were no line break, npos + 1 would wrap to 0 and the whole text would be compared,
    // so the test would fail rather than throw.
    EXPECT_EQ(v.substr(firstEnd + 1),
              "Copyright (c) 2026 the QVVororEve1 authors. MIT licence (the file LICENSE).\n");
}

// An explicit --format wins over the ending of the file name, and the name is then kept as given,
// even show.mp4 for an MKV or for a folder of frames. Without either, the choice depends on ffmpeg
// being there. Its path is passed in, so the rows do not depend on the machine.
TEST(CaptureOptions, FormatAndFileNames) {
    const std::string ffmpeg = "/usr/bin/ffmpeg";
    const struct {
        std::vector<std::string> Args;
        std::string Ffmpeg;
        TCaptureFormat Format;
        std::string Target, Wav; // Target: the video file, or the frame folder
    } cases[] = {
        {{}, ffmpeg, TCaptureFormat::Mp4, "qvvororeve1.mp4", "qvvororeve1.wav"},
        {{}, "", TCaptureFormat::Png, "qvvororeve1-frames", "qvvororeve1-frames/audio.wav"},
        {{"--format", "mkv"}, ffmpeg, TCaptureFormat::Mkv, "qvvororeve1.mkv", "qvvororeve1.wav"},
        {{"-o", "out/show.mkv"}, ffmpeg, TCaptureFormat::Mkv, "out/show.mkv", "out/show.wav"},
        {{"-o", "show.mp4", "--format", "mkv"}, ffmpeg, TCaptureFormat::Mkv, "show.mp4", "show.wav"},
        {{"-o", "show"}, ffmpeg, TCaptureFormat::Mp4, "show", "show.wav"},
        {{"-o", "frames"}, "", TCaptureFormat::Png, "frames", "frames/audio.wav"},
        {{"-o", "show.mp4", "--format", "png"},
         ffmpeg,
         TCaptureFormat::Png,
         "show.mp4",
         "show.mp4/audio.wav"},
    };
    for (const auto& c : cases) {
        const auto options = ParseCaptureOptions(c.Args).Options;
        const auto planned = PlanCapture(options, c.Ffmpeg);
        ASSERT_EQ(planned.Error, "") << ::testing::PrintToString(c.Args);
        const TCapturePlan& p = planned.Plan;
        EXPECT_EQ(p.Format, c.Format) << ::testing::PrintToString(c.Args);
        // A plan names its target in one of two fields: FrameDir for PNG frames, VideoPath for a
        // video.
        EXPECT_EQ(p.Format == TCaptureFormat::Png ? p.FrameDir : p.VideoPath, c.Target);
        EXPECT_EQ(p.WavPath, c.Wav);
        // A video ends in a 2 s fade unless told otherwise; PNG frames are left as they are.
        EXPECT_EQ(FadeFramesFor(options, p.Format), p.Format == TCaptureFormat::Png ? 0u : 120u);
        auto faded = c.Args;
        // An explicit fade applies to both kinds of output: 0.5 s at 60 frames a second is 30
        // frames.
        faded.push_back("--fade=0.5s");
        EXPECT_EQ(FadeFramesFor(ParseCaptureOptions(faded).Options, p.Format), 30u);
    }

    // A video format needs ffmpeg; a video cannot be named like its own audio.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--format", "mp4"}, {"-o", "x.mkv"}})
        EXPECT_NE(PlanCapture(ParseCaptureOptions(args).Options, "").Error.find("needs ffmpeg on the PATH"),
                  std::string::npos);
    // The WAV takes the video's name with the ending .wav, so here both would be x.wav and one
    // would overwrite the other.
    EXPECT_NE(PlanCapture(ParseCaptureOptions({"-o", "x.wav", "--format", "mp4"}).Options, ffmpeg)
                  .Error.find("its own audio"),
              std::string::npos);
}

TEST(CaptureOptions, OutputsAreCheckedAndCreatedBeforeAnyWork) {
    TScratchDir dir;
    std::ofstream("file") << "x";
    fs::create_directory("old");
    std::ofstream("old/frame-000000.png") << "x";

    auto plan = [](std::vector<std::string> args) {
        return PlanCapture(ParseCaptureOptions(args).Options, "/usr/bin/ffmpeg").Plan;
    };
    auto prepare = [&](std::vector<std::string> args) {
        TCapturePlan p = plan(std::move(args));
        return PrepareOutputs(p);
    };
    const struct {
        std::vector<std::string> Args;
        const char* Says;
    } refused[] = {
        {{"-o", "missing/show.mp4"}, "no folder 'missing'"},
        {{"-o", "file/show.mp4"}, "no folder 'file'"},
        {{"-o", "old"}, "it is a folder"}, // a folder as the video file
        {{"--format", "png", "-o", "file"}, "it is a file"},
        {{"--format", "png", "-o", "missing/frames"}, "no folder 'missing'"},
        {{"--format", "png", "-o", "old"}, "already holds frames"},
    };
    // The refused plans run before the accepted ones, so that the listing after the loop can show
    // only the file made by the set-up.
    for (const auto& c : refused) {
        TCapturePlan p = plan(c.Args);
        const std::string error = PrepareOutputs(p);
        EXPECT_NE(error.find(c.Says), std::string::npos) << ::testing::PrintToString(c.Args) << ": " << error;
    }
    EXPECT_EQ(dir.Files(), (std::vector<std::string>{"file"})) << "a refused plan leaves nothing behind";

    // Accepted: the frame folder and the audio file exist afterwards, a video file not yet.
    EXPECT_EQ(prepare({"--format", "png", "-o", "frames"}), "");
    EXPECT_TRUE(fs::is_directory("frames"));
    EXPECT_TRUE(fs::exists("frames/audio.wav"));
    EXPECT_EQ(prepare({"-o", "show.mkv"}), "");
    EXPECT_TRUE(fs::exists("show.wav"));
    EXPECT_FALSE(fs::exists("show.mkv"));
    // old/.. is the scratch folder itself. It already holds files and even a subfolder with a
    // frame in it, but no frames directly, and only those count against it.
    EXPECT_EQ(prepare({"--format", "png", "-o", "old/.."}), "") << "a folder without frames is used";
}

// Inside single quotes a shell takes everything literally, so each quote in a path is written by
// closing the string, adding an escaped quote and opening it again. The slash at the end of the
// folder must be dropped before .mp4 is added, or the video would land inside the folder as a
// hidden file named .mp4.
TEST(CaptureOptions, CombineLineQuotesItsPaths) {
    TCapturePlan plan;
    plan.FrameDir = "it's here/";
    plan.WavPath = "it's here/audio.wav";
    EXPECT_EQ(CombineCommand(plan),
              "ffmpeg -framerate 60 -i 'it'\\''s here/frame-%06d.png' -i 'it'\\''s "
              "here/audio.wav' -c:v libx264 -crf 18 -pix_fmt yuv420p -c:a aac -b:a 256k "
              "'it'\\''s here.mp4'");
}

} // namespace
} // namespace qv::test
