// The sound report: runs the whole program on the capture's virtual clock (no pictures written),
// keeps its WAV, notes when each tune and effect starts, and prints a table of loudness, balance,
// peaks, dead air and switch steps measured from that WAV, plus the frame of each onset against the
// frame of its picture.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <string>
#include <vector>

#include "app/ShowState.h"
#include "jukebox/TuneTable.h"
#include "platform/toolkit/DXSounds.h"
#include "platform/toolkit/Trace.h"
#include "tools/capture/Capture.h"
#include "tools/common/Loudness.h"

namespace qv {
namespace {

constexpr int32_t Rate = 44100;

struct TEvent {
    std::string Name; // effect name, or "tune"
    int32_t Tune = 0;
    uint64_t Sample = 0;      // first sample of the sound
    uint64_t PictureSeen = 0; // picture number shown by the last frame taken before it
};

class TNullFrames final : public IFrameSink {
  public:
    bool Write(const TRgbFrame&) override { return true; }
    bool Close() override { return true; }
    std::string Error() const override { return {}; }
};

std::vector<int16_t> ReadPcm(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = static_cast<size_t>(in.tellg());
    std::vector<int16_t> pcm((size - TWavWriter::HeaderBytes) / 2);
    in.seekg(TWavWriter::HeaderBytes);
    in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
    return pcm;
}

class TAudio {
  public:
    explicit TAudio(std::vector<int16_t> pcm) : FPcm(std::move(pcm)) {}
    size_t Frames() const { return FPcm.size() / 2; }
    // Frames [first, first + count) as float, cut to what exists.
    std::vector<float> Window(uint64_t first, uint64_t count) const {
        first = std::min<uint64_t>(first, Frames());
        count = std::min<uint64_t>(count, Frames() - first);
        std::vector<float> out(2 * count);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = FPcm[2 * first + i] / 32768.0f;
        return out;
    }

  private:
    std::vector<int16_t> FPcm;
};

uint64_t Sec(double s) {
    return static_cast<uint64_t>(std::llround(s * Rate));
}

double EffectSeconds(const std::string& name) {
    static const std::map<std::string, double> lengths{
        {"Commodore", 6.035}, {"Woosh", 4.712}, {"Plop", 0.054}, {"Decrunch", 3.587}};
    const auto it = lengths.find(name);
    return it == lengths.end() ? 0.0 : it->second;
}

std::string Db(double v) {
    if (v <= SilentDb + 1) return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

int Run(int argc, char** argv) {
    std::vector<std::string> args;
    std::string wavPath = "soundreport.wav";
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--wav=", 0) == 0)
            wavPath = a.substr(6);
        else
            args.push_back(a);
    }
    const TParsedOptions parsed = ParseCaptureOptions(args);
    if (!parsed.Error.empty()) {
        std::fprintf(stderr, "%s\n", parsed.Error.c_str());
        return 2;
    }
    TCaptureSettings settings;
    settings.Frames = parsed.Options.Frames;
    settings.Seed = parsed.Options.Seed;
    settings.Keys = parsed.Options.Keys;

    TWavWriter wav;
    if (!wav.Open(wavPath)) return 1;
    TNullFrames frames;
    TFrameCapture capture(settings, frames, wav);
    std::vector<uint64_t> pictures; // picture number of each frame
    capture.OnFrame = [&](const TRgbFrame& f) { pictures.push_back(f.Picture); };
    std::vector<TEvent> events;
    std::map<int32_t, double> moduleSeconds;
    auto seen = [&] { return pictures.empty() ? 0 : pictures.back(); };
    SetPlatformObserver([&](std::string_view call) {
        if (call.rfind("BASSMOD_MusicPlay", 0) != 0) return;
        events.push_back({"tune", CurrentMod, capture.AudioFramesSoFar(), seen()});
        if (!moduleSeconds.count(CurrentMod)) {
            char name[32];
            std::snprintf(name, sizeof name, "MOD%02d.%s", CurrentMod, CurrentMod == 1 ? "xm" : "mod");
            std::ifstream in(name, std::ios::binary);
            try {
                openmpt::module m(in);
                moduleSeconds[CurrentMod] = m.get_duration_seconds();
            } catch (...) {
                moduleSeconds[CurrentMod] = 0.0;
            }
        }
    });
    SetWavePlayObserver([&](std::string_view name) {
        events.push_back({std::string(name), 0, capture.AudioFramesSoFar(), seen()});
    });
    const TCaptureResult result = capture.Run();
    SetPlatformObserver({});
    SetWavePlayObserver({});
    wav.Close();
    const TAudio audio(ReadPcm(wavPath));
    const uint64_t end = audio.Frames();
    std::printf("Capture: %llu frames, %.2f s of audio (%s)\n\n",
                static_cast<unsigned long long>(result.Frames), end / double(Rate), wavPath.c_str());

    // Whole capture: true peak and samples at the rails.
    {
        double peak = SilentDb;
        uint64_t railed = 0;
        const uint64_t piece = Sec(10);
        for (uint64_t at = 0; at < end; at += piece) {
            const auto w = audio.Window(at, piece + 64);
            peak = std::max(peak, TruePeakDb(w.data(), w.size() / 2));
            for (size_t i = 0; i < std::min<size_t>(w.size(), 2 * piece); ++i)
                if (std::abs(w[i]) >= 32767.0f / 32768.0f) ++railed;
        }
        std::printf("| whole capture | true peak %s dBTP | samples at full scale %llu |\n|---|---|---|\n\n",
                    Db(peak).c_str(), static_cast<unsigned long long>(railed));
    }

    // Tune segments.
    struct TSegment {
        int32_t Tune;
        uint64_t Start, End;
    };
    std::vector<TSegment> segments;
    for (const TEvent& e : events)
        if (e.Name == "tune") {
            if (!segments.empty()) segments.back().End = e.Sample;
            segments.push_back({e.Tune, e.Sample, end});
        }
    const double firstMusic = [&] {
        if (segments.empty()) return SilentDb;
        const auto w = audio.Window(segments[0].Start, Sec(60));
        return IntegratedLoudness(w.data(), w.size() / 2, Rate);
    }();

    std::printf("| effect | at s | window I LUFS | max M LUFS | max S LUFS | music S before LUFS "
                "| I - music LU | M - music LU | S - music LU |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    double worstPlop = -1e9, worstPlopAt = 0;
    int plops = 0;
    for (const TEvent& e : events) {
        if (e.Name == "tune") continue;
        const uint64_t len = std::max<uint64_t>(Sec(EffectSeconds(e.Name)), Sec(0.4));
        const auto w = audio.Window(e.Sample, len);
        const double i = IntegratedLoudness(w.data(), w.size() / 2, Rate);
        const double m = MaxMomentary(w.data(), w.size() / 2, Rate);
        const auto w3 = audio.Window(e.Sample, std::max<uint64_t>(len, Sec(3)));
        const double st = MaxShortTerm(w3.data(), w3.size() / 2, Rate);
        double ref = firstMusic;
        if (e.Name != "Decrunch" && e.Sample >= Sec(3)) {
            const auto before = audio.Window(e.Sample - Sec(3), Sec(3));
            ref = IntegratedLoudness(before.data(), before.size() / 2, Rate);
            const auto blocks = BlockLoudness(before.data(), before.size() / 2, Rate, 3.0, 0.1);
            if (!blocks.empty()) ref = blocks.back();
        }
        if (e.Name == "Plop") {
            ++plops;
            if (m - ref > worstPlop) {
                worstPlop = m - ref;
                worstPlopAt = e.Sample / double(Rate);
            }
            if (plops > 2) continue; // the first two in full, the rest summed up below
        }
        std::printf("| %s | %.2f | %s | %s | %s | %s | %+.1f | %+.1f | %+.1f |\n", e.Name.c_str(),
                    e.Sample / double(Rate), Db(i).c_str(), Db(m).c_str(), Db(st).c_str(), Db(ref).c_str(),
                    i - ref, m - ref, st - ref);
    }
    if (plops > 0)
        std::printf("| Plop, all %d | loudest over the music at %.2f s | | | | | | %+.1f | |\n", plops,
                    worstPlopAt, worstPlop);
    std::printf("\n(decrunch: reference is the first tune's first 60 s integrated; the others: the 3 s of "
                "music just before)\n\n");

    std::printf("| tune | from s | played s | first 60 s I LUFS | LRA LU | L-R dB | worst 10 s L-R dB | dead "
                "air s (ends at s) | pass s (module) | Seconds | pass - Seconds s |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const TSegment& s : segments) {
        const uint64_t len = s.End - s.Start;
        const auto first = audio.Window(s.Start, std::min<uint64_t>(len, Sec(60)));
        const auto all = audio.Window(s.Start, len);
        const size_t n = all.size() / 2;
        const double i60 = IntegratedLoudness(first.data(), first.size() / 2, Rate);
        const double lra = LoudnessRange(all.data(), n, Rate);
        const double bal = IntegratedLoudness(all.data(), n, Rate, TChannels::Left) -
                           IntegratedLoudness(all.data(), n, Rate, TChannels::Right);
        double worst = 0.0;
        {
            const auto l = BlockLoudness(all.data(), n, Rate, 10.0, 1.0, TChannels::Left);
            const auto r = BlockLoudness(all.data(), n, Rate, 10.0, 1.0, TChannels::Right);
            for (size_t k = 0; k < l.size(); ++k)
                if (l[k] > -70 && r[k] > -70 && std::abs(l[k] - r[k]) > std::abs(worst)) worst = l[k] - r[k];
        }
        const uint64_t skip = std::min<uint64_t>(n, Sec(2));
        const TSilentRun run = LongestSilence(all.data() + 2 * skip, n - skip, 1.5f / 32768.0f);
        const double dead = run.Frames / double(Rate);
        const double deadEnd = (s.Start + skip + run.Start + run.Frames) / double(Rate);
        const double pass = moduleSeconds[s.Tune];
        const int32_t seconds = TuneTable[s.Tune - 1].Seconds;
        std::printf("| %d | %.2f | %.2f | %s | %.1f | %+.1f | %+.1f | %.2f (%.2f) | %.2f | %d | %+.2f |\n",
                    s.Tune, s.Start / double(Rate), len / double(Rate), Db(i60).c_str(), lra, bal, worst,
                    dead, dead > 0 ? deadEnd : 0.0, pass, seconds, pass - seconds);
    }
    std::printf("\n");

    std::printf("| switch | at s | largest step -10..+50 ms | old tune p99.9 step | new tune p99.9 step "
                "|\n|---|---|---|---|---|\n");
    for (size_t k = 1; k < segments.size(); ++k) {
        const TSegment& prev = segments[k - 1];
        const TSegment& next = segments[k];
        const auto w = audio.Window(next.Start - Sec(0.01), Sec(0.06));
        const auto old = audio.Window(prev.Start, prev.End - prev.Start);
        const auto fresh = audio.Window(next.Start, std::min<uint64_t>(next.End - next.Start, Sec(60)));
        std::printf("| %d -> %d | %.3f | %.4f | %.4f | %.4f |\n", prev.Tune, next.Tune,
                    next.Start / double(Rate), LargestStep(w.data(), w.size() / 2),
                    StepQuantile(old.data(), old.size() / 2, 0.999),
                    StepQuantile(fresh.data(), fresh.size() / 2, 0.999));
    }
    std::printf("\n");

    std::printf("| sound | at s | sound's frame (sample / 735) | frame first showing its picture | "
                "difference |\n|---|---|---|---|---|\n");
    int plopRows = 0;
    for (const TEvent& e : events) {
        if (e.Name == "Plop" && ++plopRows > 3) continue;
        const uint64_t soundFrame = e.Sample / CaptureSamplesPerFrame;
        uint64_t pictureFrame = 0;
        // The program presents the frame of the step in which it starts a sound before that step's
        // scene move: the move shows in the picture after that one.
        while (pictureFrame < pictures.size() && pictures[pictureFrame] <= e.PictureSeen + 1)
            ++pictureFrame;
        std::printf("| %s%s | %.3f | %llu | %llu | %+lld |\n", e.Name.c_str(),
                    e.Name == "tune" ? (" " + std::to_string(e.Tune)).c_str() : "", e.Sample / double(Rate),
                    static_cast<unsigned long long>(soundFrame),
                    static_cast<unsigned long long>(pictureFrame),
                    static_cast<long long>(soundFrame) - static_cast<long long>(pictureFrame));
    }
    return 0;
}

} // namespace
} // namespace qv

int main(int argc, char** argv) {
    return qv::Run(argc, argv);
}
