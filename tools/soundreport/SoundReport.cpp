// The sound report: runs the whole program on the capture's virtual clock (no pictures written),
// keeps its WAV, notes when each tune and effect starts, and prints tables measured from that WAV:
// loudness, balance, peaks, dead air and switch steps, how the effects sit in the music, the frame
// of each onset against the frame of its picture, and the rules the sound is held to.
// Takes the capture's options (--length, --seed, --key) and --wav=PATH. Exit status: 0 every rule
// holds, 1 the run failed, 2 bad command line, 3 a rule does not hold.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/ShowState.h"
#include "jukebox/TuneTable.h"
#include "platform/toolkit/DXSounds.h"
#include "platform/toolkit/Trace.h"
#include "tools/capture/Capture.h"
#include "tools/common/Loudness.h"
#include "tools/soundreport/Rules.h"

namespace qv {
namespace {

// Runs one capture, then measures the WAV it wrote. During the run, observers append each tune or
// effect start to a shared event list, with the audio position and the last picture seen, while a
// frame callback records picture numbers. After the run the WAV is closed and read back, and the
// events cut it into tune segments and effect windows. Those go through the loudness functions and
// come out as tables on standard output. Positions are stereo frame counts at the fixed rate, so
// an event indexes the audio directly.
constexpr int32_t Rate = 44100;

// Effects leave Tune at 0. The list is in order of occurrence, which the segment building relies
// on.
struct TEvent {
    std::string Name; // effect name, or "tune"
    int32_t Tune = 0;
    uint64_t Sample = 0;      // first sample of the sound
    uint64_t PictureSeen = 0; // picture number shown by the last frame taken before it
};

// Reports success for every picture and drops it, so the capture runs as usual with only the WAV
// kept.
class TNullFrames final : public IFrameSink {
  public:
    bool Write(const TRgbFrame&) override { return true; }
    bool Close() override { return true; }
    std::string Error() const override { return {}; }
};

// Opening at the end makes tellg give the file size. What follows the header is read as 16-bit
// samples, left and right interleaved, two values to a frame.
std::vector<int16_t> ReadPcm(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<size_t>(in.tellg());
    std::vector<int16_t> pcm((size - TWavWriter::HeaderBytes) / 2);
    in.seekg(TWavWriter::HeaderBytes);
    in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    return pcm;
}

// Holds the whole recording as 16-bit samples and converts to float only the stretch asked for.
class TAudio {
  public:
    explicit TAudio(std::vector<int16_t> pcm) : FPcm(std::move(pcm)) {}
    size_t Frames() const { return FPcm.size() / 2; }
    // Frames [first, first + count) as float, cut to what exists.
    std::vector<float> Window(uint64_t first, uint64_t count) const {
        // Clamping the start first keeps the subtraction on the next line from wrapping. The
        // result may be shorter than asked or empty, so callers take the length from its size.
        first = std::min<uint64_t>(first, Frames());
        count = std::min<uint64_t>(count, Frames() - first);
        std::vector<float> out(2 * count);
        // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just below 1.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = FPcm[2 * first + i] / 32768.0f;
        return out;
    }

  private:
    std::vector<int16_t> FPcm;
};

// Seconds to stereo frames, rounded: 0.4 s is 17640 and 3 s is 132300.
uint64_t Sec(double s) {
    return static_cast<uint64_t>(std::llround(s * Rate));
}

double Seconds(uint64_t samples) {
    return samples / double(Rate);
}

double EffectSeconds(const std::string& name) {
    static const std::map<std::string, double> lengths{
        {"Commodore", 6.035}, {"Woosh", 4.712}, {"Plop", PlopSeconds}, {"Decrunch", 3.587}};
    const auto it = lengths.find(name);
    return it == lengths.end() ? 0.0 : it->second;
}

// The margin of 1 catches SilentDb without an exact comparison of doubles. The returned text must
// outlive the printf that uses it, which holds for a temporary inside the call.
std::string Db(double v) {
    if (v <= SilentDb + 1) return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string Format(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The command line: the capture's own options and where the WAV goes.
struct TReportOptions {
    TCaptureSettings Settings;
    std::string WavPath = "soundreport.wav";
    bool Help = false;
};

constexpr const char* Usage =
    "Usage: qvvororeve1-soundreport [--length=TIME] [--seed=N] [--key=TIME:CHAR]... [--wav=PATH]\n"
    "Runs the intro as the capture does (the same options), keeps its sound in PATH\n"
    "(default soundreport.wav) and prints the sound's figures and rules. Exit status:\n"
    "0 every rule holds, 1 the run failed, 2 bad command line, 3 a rule does not hold.\n";

std::optional<TReportOptions> ParseReportOptions(int argc, char** argv) {
    TReportOptions options;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--wav=", 0) == 0)
            options.WavPath = a.substr(6);
        else
            args.push_back(a);
    }
    const TParsedOptions parsed = ParseCaptureOptions(args);
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "%s\n", parsed.Error.c_str());
        return std::nullopt;
    }
    options.Help = parsed.Options.Help;
    options.Settings.Frames = parsed.Options.Frames;
    options.Settings.Seed = parsed.Options.Seed;
    options.Settings.Keys = parsed.Options.Keys;
    return options;
}

// One pass of the module as the player renders it, from the file the program wrote.
double ModulePassSeconds(int32_t tune) {
    char name[32];
    std::snprintf(name, sizeof name, "MOD%02d.%s", tune, tune == 1 ? "xm" : "mod");
    std::ifstream in(name, std::ios::binary);
    try {
        openmpt::module m(in);
        return m.get_duration_seconds();
    } catch (...) {
        return 0.0;
    }
}

// What one run of the program left: its sound, what started when, and the picture of each frame.
struct TRecording {
    uint64_t Frames = 0;
    std::vector<TEvent> Events;
    std::vector<uint64_t> Pictures; // picture number of each frame
    std::map<int32_t, double> PassSeconds;
    TAudio Audio{{}};
};

std::optional<TRecording> Record(const TReportOptions& options) {
    TWavWriter wav;
    if (!wav.Open(options.WavPath)) {
        std::fprintf(stderr, "soundreport: cannot write %s\n", options.WavPath.c_str());
        return std::nullopt;
    }
    TNullFrames frames;
    TFrameCapture capture(options.Settings, frames, wav);
    TRecording r;
    capture.OnFrame = [&](const TRgbFrame& f) { r.Pictures.push_back(f.Picture); };
    auto seen = [&] { return r.Pictures.empty() ? 0 : r.Pictures.back(); };
    SetPlatformObserver([&](std::string_view call) {
        if (call.rfind("BASSMOD_MusicPlay", 0) != 0) return;
        r.Events.push_back({"tune", CurrentMod, capture.AudioFramesSoFar(), seen()});
        if (!r.PassSeconds.count(CurrentMod)) r.PassSeconds[CurrentMod] = ModulePassSeconds(CurrentMod);
    });
    SetWavePlayObserver([&](std::string_view name) {
        r.Events.push_back({std::string(name), 0, capture.AudioFramesSoFar(), seen()});
    });
    const TCaptureResult result = capture.Run();
    SetPlatformObserver({});
    SetWavePlayObserver({});
    wav.Close();
    if (result.End == TCaptureEnd::StartFailed || result.End == TCaptureEnd::WriteFailed) {
        std::fprintf(stderr, "soundreport: %s\n", result.Error.c_str());
        return std::nullopt;
    }
    r.Frames = result.Frames;
    r.Audio = TAudio(ReadPcm(options.WavPath));
    return r;
}

// One tune as it played: from its start to the next tune's or the capture's end.
struct TSegment {
    int32_t Tune;
    uint64_t Start, End;
    bool Full() const { return Seconds(End - Start) + 0.5 >= TuneTable[Tune - 1].Seconds; }
};

std::vector<TSegment> TuneSegments(const std::vector<TEvent>& events, uint64_t end) {
    std::vector<TSegment> segments;
    for (const TEvent& e : events)
        if (e.Name == "tune") {
            if (!segments.empty()) segments.back().End = e.Sample;
            segments.push_back({e.Tune, e.Sample, end});
        }
    return segments;
}

// What the sections print from, and the rules they find held or broken.
struct TReport {
    const TRecording& R;
    std::string WavPath;
    std::vector<TSegment> Segments;
    std::vector<TRule> Rules;
    uint64_t End() const { return R.Audio.Frames(); }
};

void ReportCapture(TReport& report) {
    std::printf("Capture: %llu frames, %.2f s of audio (%s)\n\n",
                static_cast<unsigned long long>(report.R.Frames), Seconds(report.End()),
                report.WavPath.c_str());
}

// Whole capture: true peak and samples at the rails.
void ReportWhole(TReport& report) {
    double peak = SilentDb;
    uint64_t railed = 0;
    const uint64_t piece = Sec(10);
    for (uint64_t at = 0; at < report.End(); at += piece) {
        const auto w = report.R.Audio.Window(at, piece + 64);
        peak = std::max(peak, TruePeakDb(w.data(), w.size() / 2));
        for (size_t i = 0; i < std::min<size_t>(w.size(), 2 * piece); ++i)
            if (std::abs(w[i]) >= 32767.0f / 32768.0f) ++railed;
    }
    std::printf("| whole capture | true peak %s dBTP | samples at full scale %llu |\n|---|---|---|\n\n",
                Db(peak).c_str(), static_cast<unsigned long long>(railed));
    report.Rules.push_back(
        {"true peak", Db(peak) + " dBTP", Format("at most %.1f dBTP", MaxTruePeakDb), peak <= MaxTruePeakDb});
}

// Each effect's loudness against the music just before it (the decrunch, which comes before any
// music, against the first tune's first minute).
void ReportEffects(TReport& report) {
    const TAudio& audio = report.R.Audio;
    const double firstMusic = [&] {
        if (report.Segments.empty()) return SilentDb;
        const auto w = audio.Window(report.Segments[0].Start, Sec(60));
        return IntegratedLoudness(w.data(), w.size() / 2, Rate);
    }();
    std::printf("| effect | at s | window I LUFS | max M LUFS | max S LUFS | music S before LUFS "
                "| I - music LU | M - music LU | S - music LU |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    int plops = 0;
    for (const TEvent& e : report.R.Events) {
        if (e.Name == "tune" || (e.Name == "Plop" && ++plops > 2)) continue; // two plops in full
        const uint64_t len = std::max<uint64_t>(Sec(EffectSeconds(e.Name)), Sec(0.4));
        const auto w = audio.Window(e.Sample, len);
        const double i = IntegratedLoudness(w.data(), w.size() / 2, Rate);
        const double m = MaxMomentary(w.data(), w.size() / 2, Rate);
        const auto w3 = audio.Window(e.Sample, std::max<uint64_t>(len, Sec(3)));
        const double st = MaxShortTerm(w3.data(), w3.size() / 2, Rate);
        double ref = firstMusic;
        if (e.Name != "Decrunch" && e.Sample >= Sec(3)) {
            const auto before = audio.Window(e.Sample - Sec(3), Sec(3));
            const auto blocks = BlockLoudness(before.data(), before.size() / 2, Rate, 3.0, 0.1);
            ref = blocks.empty() ? IntegratedLoudness(before.data(), before.size() / 2, Rate) : blocks.back();
        }
        std::printf("| %s | %.2f | %s | %s | %s | %s | %+.1f | %+.1f | %+.1f |\n", e.Name.c_str(),
                    Seconds(e.Sample), Db(i).c_str(), Db(m).c_str(), Db(st).c_str(), Db(ref).c_str(), i - ref,
                    m - ref, st - ref);
    }
    std::printf("\n(decrunch: reference is the first tune's first 60 s integrated; the others: the 3 s of "
                "music just before)\n\n");
}

// Every plop's RMS over its length against the music's over the half second around it.
void ReportPlops(TReport& report) {
    std::vector<double> over;
    double worst = SilentDb, worstAt = 0.0;
    const uint64_t plop = Sec(PlopSeconds), around = Sec(PlopAroundSeconds);
    for (const TEvent& e : report.R.Events) {
        if (e.Name != "Plop") continue;
        const uint64_t middle = e.Sample + plop / 2;
        const uint64_t first = middle >= around / 2 ? middle - around / 2 : 0;
        const auto w = report.R.Audio.Window(first, around);
        const double db = PlopOverMusicDb(w.data(), w.size() / 2, e.Sample - first, plop);
        over.push_back(db);
        if (db > worst) worst = db, worstAt = Seconds(e.Sample);
    }
    if (over.empty()) return;
    std::vector<double> sorted = over;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[static_cast<size_t>(q * (sorted.size() - 1))]; };
    const double share = ShareAtMost(over, MaxPlopOverMusicDb);
    std::printf("| plops | median dB over the music | 95th percentile | loudest (at s) | within %+.0f dB |\n"
                "|---|---|---|---|---|\n",
                MaxPlopOverMusicDb);
    std::printf("| %zu | %s | %s | %s (%.2f) | %.1f %% |\n\n", over.size(), Db(at(0.5)).c_str(),
                Db(at(0.95)).c_str(), Db(worst).c_str(), worstAt, 100.0 * share);
    std::printf("| plop over the limit, at s | tune | dB over the music |\n|---|---|---|\n");
    size_t k = 0;
    for (const TEvent& e : report.R.Events) {
        if (e.Name != "Plop") continue;
        const double db = over[k++];
        if (db <= MaxPlopOverMusicDb) continue;
        int32_t tune = 0;
        for (const TSegment& segment : report.Segments)
            if (segment.Start <= e.Sample) tune = segment.Tune;
        std::printf("| %.2f | %d | %s |\n", Seconds(e.Sample), tune, Db(db).c_str());
    }
    std::printf("\n");
    report.Rules.push_back({"plops over the music",
                            Format("%.1f %% within ", 100.0 * share) + Format("%+.0f dB", MaxPlopOverMusicDb),
                            Format("at least %.0f %%", 100.0 * MinPlopShare), share >= MinPlopShare});
}

// One tune as it played: loudness, range, balance and dead air.
struct TTuneFigures {
    double FirstMinute = SilentDb;              // integrated loudness of its first 60 s, LUFS
    double Range = 0.0, FirstMinuteRange = 0.0; // LU
    double Balance = 0.0, WorstBalance = 0.0;   // left minus right over it and over the worst 10 s, dB
    double Dead = 0.0, DeadEnd = 0.0;           // longest near-silence after its first 2 s, and its end, s
};

TTuneFigures MeasureTune(const TAudio& audio, const TSegment& s) {
    TTuneFigures f;
    const uint64_t len = s.End - s.Start;
    const auto first = audio.Window(s.Start, std::min<uint64_t>(len, Sec(60)));
    const auto all = audio.Window(s.Start, len);
    const size_t n = all.size() / 2;
    f.FirstMinute = IntegratedLoudness(first.data(), first.size() / 2, Rate);
    f.Range = LoudnessRange(all.data(), n, Rate);
    f.FirstMinuteRange = LoudnessRange(first.data(), first.size() / 2, Rate);
    f.Balance = IntegratedLoudness(all.data(), n, Rate, TChannels::Left) -
                IntegratedLoudness(all.data(), n, Rate, TChannels::Right);
    const auto l = BlockLoudness(all.data(), n, Rate, 10.0, 1.0, TChannels::Left);
    const auto r = BlockLoudness(all.data(), n, Rate, 10.0, 1.0, TChannels::Right);
    for (size_t k = 0; k < l.size(); ++k)
        if (l[k] > -70 && r[k] > -70 && std::abs(l[k] - r[k]) > std::abs(f.WorstBalance))
            f.WorstBalance = l[k] - r[k];
    const uint64_t skip = std::min<uint64_t>(n, Sec(2));
    const TSilentRun run = LongestSilence(all.data() + 2 * skip, n - skip, 1.5f / 32768.0f);
    f.Dead = Seconds(run.Frames);
    f.DeadEnd = run.Frames ? Seconds(s.Start + skip + run.Start + run.Frames) : 0.0;
    return f;
}

// Each tune as it played, against the module's own pass; the range rules take a tune played in
// full, and a first minute played in full.
void ReportTunes(TReport& report) {
    std::printf(
        "| tune | from s | played s | first 60 s I LUFS | LRA LU | first 60 s LRA LU | L-R dB | worst 10 s "
        "L-R dB | dead air s (ends at s) | pass s (module) | Seconds | pass - Seconds s |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const TSegment& s : report.Segments) {
        const TTuneFigures f = MeasureTune(report.R.Audio, s);
        const double pass = report.R.PassSeconds.at(s.Tune);
        const int32_t seconds = TuneTable[s.Tune - 1].Seconds;
        const bool minute = s.End - s.Start >= Sec(60);
        std::printf(
            "| %d | %.2f | %.2f | %s | %.1f%s | %.1f%s | %+.1f | %+.1f | %.2f (%.2f) | %.2f | %d | %+.2f |\n",
            s.Tune, Seconds(s.Start), Seconds(s.End - s.Start), Db(f.FirstMinute).c_str(), f.Range,
            s.Full() ? "" : " (part)", f.FirstMinuteRange, minute ? "" : " (part)", f.Balance, f.WorstBalance,
            f.Dead, f.DeadEnd, pass, seconds, pass - seconds);
        const std::string tune = "tune " + std::to_string(s.Tune) + Format(" at %.0f s", Seconds(s.Start));
        if (s.Full())
            report.Rules.push_back({tune + ": loudness range", Format("%.1f LU", f.Range),
                                    Format("at least %.0f LU", MinTuneRange), f.Range >= MinTuneRange});
        if (minute)
            report.Rules.push_back(
                {tune + ": first minute's loudness range", Format("%.1f LU", f.FirstMinuteRange),
                 Format("at least %.0f LU", MinFirstMinuteRange), f.FirstMinuteRange >= MinFirstMinuteRange});
    }
    std::printf(
        "\n(part: the tune or its first minute was not played in full; the range rules leave it out)\n\n");
}

// Every change: the largest step at it against both tunes' own steps, and how much the old tune's
// last moments repeat its opening. Only a tune that ran its play length can have looped back; cut
// short by a key, its last moments may well repeat its opening's music, as tunes do, and that is
// no replay.
void ReportSwitches(TReport& report) {
    std::printf("| switch | at s | largest step -10..+50 ms | old tune p99.9 step | new tune p99.9 step | "
                "old tune's opening replayed (likeness) |\n|---|---|---|---|---|---|\n");
    const TAudio& audio = report.R.Audio;
    for (size_t k = 1; k < report.Segments.size(); ++k) {
        const TSegment& prev = report.Segments[k - 1];
        const TSegment& next = report.Segments[k];
        const auto w = audio.Window(next.Start - Sec(0.01), Sec(0.06));
        const auto old = audio.Window(prev.Start, prev.End - prev.Start);
        const auto fresh = audio.Window(next.Start, std::min<uint64_t>(next.End - next.Start, Sec(60)));
        const float step = LargestStep(w.data(), w.size() / 2);
        const float oldOwn = StepQuantile(old.data(), old.size() / 2, 0.999);
        const float freshOwn = StepQuantile(fresh.data(), fresh.size() / 2, 0.999);
        const float own = std::max(oldOwn, freshOwn);
        const uint64_t tail = std::min<uint64_t>(Sec(ReplaySeconds), prev.End - prev.Start);
        const auto last = audio.Window(prev.End - tail, tail);
        const auto opening = audio.Window(prev.Start, tail);
        const double likeness = ReplayLikeness(last.data(), last.size() / 2, opening.data(),
                                               opening.size() / 2, Sec(ShortestReplaySeconds));
        std::printf("| %d -> %d%s | %.3f | %.4f | %.4f | %.4f | %.2f |\n", prev.Tune, next.Tune,
                    prev.Full() ? "" : " (key)", Seconds(next.Start), step, oldOwn, freshOwn, likeness);
        const std::string change = std::to_string(prev.Tune) + " -> " + std::to_string(next.Tune) +
                                   Format(" at %.1f s", Seconds(next.Start));
        if (prev.Full())
            report.Rules.push_back({change + ": opening replayed", Format("likeness %.2f", likeness),
                                    Format("below %.2f", MaxReplayLikeness), likeness < MaxReplayLikeness});
        report.Rules.push_back(
            {change + ": step", Format("%.4f", step), Format("at most the music's %.4f", own), step <= own});
    }
    std::printf(
        "\n(key: the old tune was cut short by a key, so its likeness to its opening is no replay)\n\n");
}

// Each sound's first frame against the first frame that shows its picture.
void ReportOnsets(TReport& report) {
    std::printf("| sound | at s | sound's frame (sample / 735) | frame first showing its picture | "
                "difference |\n|---|---|---|---|---|\n");
    const auto& pictures = report.R.Pictures;
    int plopRows = 0;
    for (const TEvent& e : report.R.Events) {
        if (e.Name == "Plop" && ++plopRows > 3) continue;
        const uint64_t soundFrame = e.Sample / CaptureSamplesPerFrame;
        uint64_t pictureFrame = 0;
        // The program presents the frame of the step in which it starts a sound before that step's
        // scene move: the move shows in the picture after that one.
        while (pictureFrame < pictures.size() && pictures[pictureFrame] <= e.PictureSeen + 1)
            ++pictureFrame;
        std::printf("| %s%s | %.3f | %llu | %llu | %+lld |\n", e.Name.c_str(),
                    e.Name == "tune" ? (" " + std::to_string(e.Tune)).c_str() : "", Seconds(e.Sample),
                    static_cast<unsigned long long>(soundFrame),
                    static_cast<unsigned long long>(pictureFrame),
                    static_cast<long long>(soundFrame) - static_cast<long long>(pictureFrame));
    }
    std::printf("\n");
}

void ReportRules(TReport& report) {
    std::printf("| rule | measured | limit | holds |\n|---|---|---|---|\n");
    size_t broken = 0;
    for (const TRule& rule : report.Rules) {
        std::printf("| %s | %s | %s | %s |\n", rule.Name.c_str(), rule.Figure.c_str(), rule.Limit.c_str(),
                    rule.Holds ? "yes" : "NO");
        broken += rule.Holds ? 0 : 1;
    }
    std::printf("\nRules: %zu of %zu hold\n", report.Rules.size() - broken, report.Rules.size());
}

using TSection = void (*)(TReport&);
constexpr TSection Sections[] = {ReportCapture, ReportWhole,    ReportEffects, ReportPlops,
                                 ReportTunes,   ReportSwitches, ReportOnsets,  ReportRules};

int Run(int argc, char** argv) {
    const auto options = ParseReportOptions(argc, argv);
    if (!options) return 2;
    if (options->Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    const auto recording = Record(*options);
    if (!recording) return 1;
    TReport report{
        *recording, options->WavPath, TuneSegments(recording->Events, recording->Audio.Frames()), {}};
    for (TSection section : Sections)
        section(report);
    const bool holds =
        std::all_of(report.Rules.begin(), report.Rules.end(), [](const TRule& r) { return r.Holds; });
    return holds ? 0 : 3;
}

} // namespace
} // namespace qv

int main(int argc, char** argv) {
    return qv::Run(argc, argv);
}
