// The intro through a sound server, and the latencies from its trace and the recording.
#include "tests/soundserver/LatencyProbe.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bassmod.h"
#include "platform/headless/NullAudioDevice.h"
#include "platform/toolkit/DXSounds.h"
#include "tests/soundserver/SoundServer.h"

namespace qv::test {

namespace fs = std::filesystem;

// ---- the intro on that display ----

TIntroEnvironment ThroughServer(const TXvfb& x, const std::vector<std::string>& serverEnvironment,
                                const std::vector<std::string>& extra) {
    // Entries are NAME=value strings. SDL is held to the X display of x and to PulseAudio, and the
    // present trace is switched on because the measurement is read from it.
    TIntroEnvironment e;
    e.Set = serverEnvironment;
    e.Set.push_back("DISPLAY=" + x.Display);
    e.Set.push_back("SDL_AUDIODRIVER=pulseaudio");
    e.Set.push_back("QV_TRACE_TIMING=presents");
    e.Set.insert(e.Set.end(), extra.begin(), extra.end());
    // Inherited values of these could move the window off that display, or change the sink or the
    // buffering and with it the latency being measured.
    e.Unset = {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "PULSE_SINK", "PULSE_LATENCY_MSEC", "SDL_AUDIO_SAMPLES"};
    return e;
}

// ---- the trace ----

double TIntroTrace::PresentAfter(double ms) const {
    // Needs Presents in ascending order. A present at exactly ms does not count: with presents at
    // 10 and 20, ms 10 gives 20 and ms 20 gives -1.
    const auto it = std::upper_bound(Presents.begin(), Presents.end(), ms);
    return it == Presents.end() ? -1 : *it;
}

// Takes the two kinds of qv-timing line and skips the rest, so other program output may be mixed
// in. Times stay in milliseconds as printed.
TIntroTrace ParseTrace(const std::string& output) {
    TIntroTrace trace;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "qv-timing: ";
        if (line.rfind(prefix, 0) != 0) continue;
        std::istringstream in(line.substr(prefix.size()));
        std::string first;
        in >> first;
        // The count comes before the time: "present 30 512.5" stores 512.5.
        if (first == "present") {
            unsigned long long n = 0;
            double ms = 0;
            if (in >> n >> ms) trace.Presents.push_back(ms);
            continue;
        }
        // "<ms> ms <call> [argument]"
        std::istringstream call(line.substr(prefix.size()));
        double ms = 0;
        std::string unit, name, argument;
        if (!(call >> ms >> unit >> name) || unit != "ms") continue;
        call >> argument;
        // A repeated Decrunch overwrites the earlier time, while every music start is kept in
        // order; MeasureIntroLatency relies on that order.
        if (name == "PlayWave" && argument == "Decrunch") trace.DecrunchPlayed = ms;
        if (name == "BASSMOD_MusicPlay") trace.MusicPlays.push_back(ms);
    }
    return trace;
}

// ---- the match ----

TMatch FindCopy(const std::vector<float>& recording, const std::vector<float>& ref, double from, double to) {
    // Normalised cross-correlation: ref is tried at each start from from to to, in samples. The
    // untouched default match comes back when ref is empty, silent or longer than the recording,
    // or when the range is empty.
    TMatch best;
    const size_t n = ref.size();
    if (n == 0 || recording.size() < n) return best;
    const auto first = static_cast<size_t>(std::max(0.0, std::floor(from)));
    // The last start still leaves room for all of ref: 1000 recorded samples and a ref of 400
    // allow starts up to 600.
    const size_t last = std::min(static_cast<size_t>(std::max(0.0, std::ceil(to))), recording.size() - n);
    if (first > last) return best;
    double refEnergy = 0;
    for (float v : ref)
        refEnergy += static_cast<double>(v) * v;
    if (refEnergy <= 0) return best;
    double energy = 0; // of the recording's window at the current start
    for (size_t i = 0; i < n; ++i)
        energy += static_cast<double>(recording[first + i]) * recording[first + i];
    for (size_t start = first; start <= last; ++start) {
        if (start > first) {
            const double out = recording[start - 1], in = recording[start + n - 1];
            // Sliding the window by one sample drops one square and adds one, which avoids summing
            // all n again. Rounding could leave a tiny negative sum, which the square root below
            // must not get.
            energy = std::max(0.0, energy - out * out + in * in);
        }
        // In a silent window the division would blow up rounding noise into a score.
        if (energy > 1e-12) {
            double dot = 0;
            const float* r = recording.data() + start;
            for (size_t i = 0; i < n; ++i)
                dot += static_cast<double>(r[i]) * ref[i];
            // Dividing by both energies takes the level out: a copy at half level has dot 0.5 E
            // and window energy 0.25 E, so it still scores 1. Of equal scores the earliest start
            // is kept.
            const double score = dot / std::sqrt(energy * refEnergy);
            if (score > best.Score) best = {static_cast<double>(start), score};
        }
    }
    return best;
}

// Gives the index of the first sample above 0.001 of full scale (-60 dB), or -1 if there is none.
// A negative from counts as 0.
double FirstSound(const std::vector<float>& samples, double from) {
    for (auto i = static_cast<size_t>(std::max(0.0, from)); i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 1e-3f) return static_cast<double>(i);
    return -1;
}

// ---- the references ----

namespace {

constexpr size_t ReferenceFrames = SinkRate * 4 / 10; // 400 ms

// Renders directly from the process's own audio output, so whatever is to be heard must already be
// playing. Left and right are averaged: 0.2 and 0.4 give 0.3.
std::vector<float> PullMono(size_t frames) {
    std::vector<float> stereo(2 * frames), mono(frames);
    TAudioOutput::Instance().Render(stereo.data(), frames);
    for (size_t i = 0; i < frames; ++i)
        mono[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> MediaFile(const std::string& name) {
    std::ifstream in(fs::path(QV_MEDIA_DIR) / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

const std::vector<float>& DecrunchReference() {
    // Rendered once, on the first call, and then kept. The null device runs at SinkRate so that
    // reference and recording can be compared sample by sample. The sound is finalized only after
    // the pull, which needs it playing.
    static const std::vector<float> ref = [] {
        TAudioOutput::Instance().SelectSoundCard(CreateNullAudioDevice(SinkRate));
        TDXSound sound;
        TDXWaveList list;
        list.SetDXSound(&sound);
        TWaveCollectionItem& item = list.Items.Add();
        item.Name = "Decrunch";
        item.Wave = MediaFile("Decrunch.wav");
        sound.Loaded();
        item.Play(false);
        std::vector<float> out = PullMono(ReferenceFrames);
        sound.Finalize();
        return out;
    }();
    return ref;
}

const std::vector<float>& TuneReference(int n) {
    static std::map<int, std::vector<float>> refs;
    // One entry per tune number. References into a std::map survive later insertions, so a
    // returned one stays valid when another tune is added.
    auto& ref = refs[n];
    if (ref.empty()) {
        TAudioOutput::Instance().SelectSoundCard(CreateNullAudioDevice(SinkRate));
        BASSMOD_Init(-1, SinkRate, 0);
        char name[16];
        // Tune 1 is MOD01.xm; any other number takes the mod extension, such as MOD04.mod for 4.
        std::snprintf(name, sizeof name, "MOD%02d.%s", n, n == 1 ? "xm" : "mod");
        const std::string path = (fs::path(QV_MEDIA_DIR) / name).string();
        BASSMOD_MusicLoad(0, path.c_str(), 0, 0,
                          BassmodRampSensitive | BassmodLoop | BassmodStopNotesOnPosition | BassmodSurround);
        BASSMOD_MusicPlay();
        ref = PullMono(ReferenceFrames);
        BASSMOD_Free();
    }
    return ref;
}

// ---- one run ----

namespace {

size_t CountOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character on, so overlapping finds count too.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Waits until the output holds what at least count times, at most timeoutMs.
bool WaitForCount(TIntroProcess& intro, const std::string& what, size_t count, int timeoutMs) {
    // The whole output is counted anew each round, so lines that arrived before the call count as
    // well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (CountOf(intro.Output(), what) < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        intro.WaitForOutput("\n\x01", 50); // reads what is there for up to 50 ms
    }
    return true;
}

// The lines of pactl's listing that name a latency, joined.
std::string LatencyLines(const std::string& listing) {
    std::istringstream in(listing);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.find("Latency") != std::string::npos) {
            // The line is known to hold "Latency", so a non-blank character is always found and
            // the erase stops there.
            line.erase(0, line.find_first_not_of(" \t"));
            out += (out.empty() ? "" : "; ") + line;
        }
    return out;
}

} // namespace

TLatencyRun MeasureIntroLatency(const fs::path& dir, const std::vector<std::string>& extra) {
    TLatencyRun run;
    auto fail = [&](const std::string& why, const std::string& output = {}) {
        // Returns a copy of run, so values measured before the failure, such as ClickMs, go out
        // with the error.
        run.Error = why + (output.empty() ? "" : "\n" + output);
        return run;
    };
    // The references first: they use the process's own audio output, which nothing else here does.
    const std::vector<float>& decrunchRef = DecrunchReference();
    const std::vector<float>& tuneRef = TuneReference(ChangeTune);

    // The order of these locals matters: they are destroyed in reverse on every return, so the
    // intro goes before its display, and the recorder before the server it records.
    TPulseServer server(dir / "pulse");
    if (!server.Start()) return fail("the sound server did not start", server.Log());
    TMonitorRecorder recorder(server);
    if (!recorder.Start()) return fail("the monitor cannot be recorded");
    run.ClickMs = ClickLoopbackMs(server, recorder);
    if (run.ClickMs < 0) return fail("the click was not heard");

    TXvfb x;
    if (x.Display.empty()) return fail("Xvfb did not start");
    fs::create_directories(dir / "run");
    TIntroProcess intro(dir / "run", ThroughServer(x, server.ClientEnvironment(), extra));
    const int64_t startNs = ProcessStartNs(intro.Pid());
    if (startNs < 0) return fail("the intro did not start");
    // The space after 30 keeps "present 300" from matching.
    if (!intro.WaitForOutput("qv-timing: present 30 ", IntroTimeoutMs))
        return fail("no presents", intro.Output());
    // The key reaches the window once it has the focus: pressed again only if it was not heard.
    bool changed = false;
    for (int attempt = 0; attempt < 3 && !changed; ++attempt) {
        x.Run("xdotool search --name '^QVVororEve1$' windowfocus key " + std::string(ChangeKey));
        changed = WaitForCount(intro, "BASSMOD_MusicPlay", 1, 1000);
    }
    if (!changed) return fail("the key changed no tune", intro.Output());
    // The decrunch's end starts the first tune: the change's tune plays until then.
    if (!WaitForCount(intro, "BASSMOD_MusicPlay", 2, 20'000))
        return fail("the decrunch did not end", intro.Output());
    // Asked while the intro still runs, since its sink input disappears with it.
    run.Granted = LatencyLines(server.Pactl("list sink-inputs")) +
                  "; sink: " + LatencyLines(server.Pactl("list sinks"));
    const TIntroTrace trace = ParseTrace(intro.Output());
    intro.Signal(SIGTERM);
    if (!intro.WaitForExit()) return fail("the intro did not end", intro.Output());
    if (trace.DecrunchPlayed < 0 || trace.Presents.empty() || trace.MusicPlays.size() < 2)
        return fail("the trace lacks its lines", intro.Output());

    // Trace times count from the process's start; this puts them on the recorder's clock. 2.5 ms
    // becomes startNs + 2,500,000.
    auto toNs = [&](double ms) { return startNs + static_cast<int64_t>(ms * 1e6); };
    const double keyPlay = trace.MusicPlays[0], nextPlay = trace.MusicPlays[1];
    // The 200 ms cover the tune search below: its latest start is 300 ms after keyPlay and its
    // piece is at most the gap less 100 ms, so it ends no later than 200 ms after nextPlay.
    if (!recorder.WaitUntilCovered(toNs(nextPlay) + 200'000'000, 10'000))
        return fail("the recording ended early");
    const std::vector<float> recording = recorder.Samples();
    const double ms = SinkRate / 1000.0; // samples a millisecond

    // Each sound is looked for alone, as far as it can be: the decrunch up to the key's tune, the
    // tune up to the next tune.
    std::vector<float> decrunchPiece = decrunchRef;
    const double decrunchAlone = (keyPlay - trace.DecrunchPlayed) * ms;
    // With 100 ms cut off below, this leaves a piece of at least 50 ms to match.
    if (decrunchAlone < 150 * ms)
        return fail("the key came too soon after the decrunch's start", intro.Output());
    // Only ever shortens: 300 ms alone leaves a 200 ms piece, 700 ms leaves the full 400 ms
    // reference.
    decrunchPiece.resize(std::min(decrunchPiece.size(), static_cast<size_t>(decrunchAlone - 100 * ms)));
    // Only the score of this match is used; the start comes from FirstSound further down.
    const TMatch decrunch =
        FindCopy(recording, decrunchPiece, recorder.SampleAt(toNs(trace.DecrunchPlayed)) - 50 * ms,
                 recorder.SampleAt(toNs(trace.FirstPresent())) + 500 * ms);
    const double gap = (nextPlay - keyPlay) * ms;
    std::vector<float> tunePiece = tuneRef;
    if (gap < 150 * ms) return fail("the key came too late before the decrunch's end", intro.Output());
    tunePiece.resize(std::min(tunePiece.size(), static_cast<size_t>(gap - 100 * ms)));
    const TMatch tune = FindCopy(recording, tunePiece, recorder.SampleAt(toNs(keyPlay)) - 50 * ms,
                                 recorder.SampleAt(toNs(keyPlay)) + 300 * ms);
    run.DecrunchScore = decrunch.Score;
    run.TuneScore = tune.Score;
    // The decrunch starts from silence: its first sound is its start even where a buffer too small
    // for the machine breaks the rest of it up. The tune comes in over the decrunch, so only its
    // match finds it; a copy that matches less than this is not the tune.
    const double decrunchFrom = recorder.SampleAt(toNs(trace.DecrunchPlayed)) - 50 * ms;
    const double firstSound = FirstSound(recording, decrunchFrom);
    if (firstSound < 0 || firstSound > decrunchFrom + 1000 * ms) return fail("the decrunch was not heard");
    // Takes off the silence the reference itself begins with: first sounds at sample 48120 in the
    // recording and 120 in the reference put the start at 48000.
    const double decrunchStart = firstSound - FirstSound(decrunchRef, 0);
    // A tune not found is no error: Error stays unset and the two tune latencies are not written,
    // so callers must look at TuneFound first.
    run.TuneFound = tune.Score >= 0.4;
    // The decrunch is played while the display is set up, before the window shows its first frame.
    const double decrunchPresent = trace.PresentAfter(trace.DecrunchPlayed);
    const double changePresent = trace.PresentAfter(keyPlay);
    if (decrunchPresent < 0 || changePresent < 0) return fail("no present after the sound's start");
    // Positive when the sound is heard after the given trace time. The parameter ms hides the
    // outer samples-per-millisecond factor here.
    auto heardMs = [&](double start, double ms) {
        return static_cast<double>(recorder.TimeOf(start) - toNs(ms)) / 1e6;
    };
    // May be negative: called at 100 ms, heard at 150 and presented at 160, the decrunch gives -10
    // here and 50 from its call. ClickMs is reported beside these, not subtracted.
    run.DecrunchMs = heardMs(decrunchStart, decrunchPresent);
    run.DecrunchCallMs = heardMs(decrunchStart, trace.DecrunchPlayed);
    if (run.TuneFound) {
        run.TuneMs = heardMs(tune.Start, changePresent);
        run.TuneCallMs = heardMs(tune.Start, keyPlay);
    }
    return run;
}

} // namespace qv::test
