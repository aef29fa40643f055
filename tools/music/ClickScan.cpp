// Click finder: libopenmpt renders with row marks, a second-difference high-pass, short-window
// energy against the surrounding background, and attribution to channels by solo renders.
#include "tools/music/ClickScan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>

namespace qv::music {
namespace {

// Renders a module to samples, turns them into a click score per frame and traces the peaks back
// to the channel and note behind them. ScanModule ties the steps together: it renders the full
// mix, picks peaks from its scores, then renders and scores the channels one at a time and
// compares them around each peak. This works because mix and solos share the sample rate and
// requested length, so a frame index means the same moment in all of them. The row marks collected
// during the mix render link a frame to the pattern data.
constexpr size_t ChunkFrames = 32; // render granularity: the row marks are this exact

// Rounds to whole frames but gives at least 1, so that no stretch is empty and no mean divides by
// zero. At 48000 Hz, 0.25 ms is 12 frames and 40 ms is 1920.
size_t MsFrames(double ms, int rate) {
    return std::max<size_t>(1, static_cast<size_t>(std::lround(ms * 0.001 * rate)));
}

// The factor is 10, not 20, because the input is already an energy. The clamp keeps silence at
// -300 dB instead of minus infinity, the same value ClickScores fills in as its default level.
double Db(double energy) {
    return 10.0 * std::log10(std::max(energy, 1e-30));
}

} // namespace

TRender RenderModule(const std::vector<char>& bytes, int rate, double seconds, uint64_t soloMask) {
    openmpt::module_ext module(bytes);
    if (soloMask != 0) {
        auto* interactive =
            static_cast<openmpt::ext::interactive*>(module.get_interface(openmpt::ext::interactive_id));
        // Mutes the channels whose bit is clear: with mask 4, channel 2 plays and the others are
        // silent. The pattern data still runs in full, so the timing stays that of the mix.
        for (int32_t c = 0; c < module.get_num_channels(); ++c)
            interactive->set_channel_mute_status(c, ((soloMask >> c) & 1) == 0);
    }
    TRender render;
    render.Rate = rate;
    const double length = seconds > 0 ? seconds : module.get_duration_seconds();
    const size_t frames = static_cast<size_t>(std::llround(length * rate));
    render.Stereo.reserve(frames * 2);
    std::vector<float> buffer(2 * ChunkFrames);
    size_t done = 0;
    while (done < frames) {
        // The position is taken before the chunk is rendered, so that a new mark points at the
        // first frame of that chunk. Comparing with the last mark alone gives a row its own mark
        // again when the song comes back to it later.
        const int order = module.get_current_order(), row = module.get_current_row();
        if (render.Rows.empty() || render.Rows.back().Order != order || render.Rows.back().Row != row)
            render.Rows.push_back({done, order, module.get_current_pattern(), row});
        const size_t got =
            module.read_interleaved_stereo(rate, std::min(ChunkFrames, frames - done), buffer.data());
        // Zero frames means the song has ended, so the render may be shorter than the length asked
        // for.
        if (got == 0) break;
        render.Stereo.insert(render.Stereo.end(), buffer.begin(), buffer.begin() + 2 * got);
        done += got;
    }
    return render;
}

std::vector<double> HighPassEnergy(const std::vector<float>& stereo, int rate, double lowPassHz) {
    const size_t frames = stereo.size() / 2;
    // Works on a copy in double precision: the filter overwrites it in place, and the second
    // difference subtracts nearly equal samples, where float rounding would show up as noise.
    std::vector<double> x(stereo.begin(), stereo.end());
    double gain = 1.0;
    if (lowPassHz > 0) {
        // Fourth-order Butterworth low-pass (two biquads), then the second difference scaled so that
        // the band keeps unit gain at its edge.
        const double k = std::tan(std::numbers::pi * lowPassHz / rate);
        // The second section filters the output of the first, and both sides start from a cleared
        // state. The coefficients give unit gain at 0 Hz.
        for (const double q : {0.5412, 1.3066}) {
            const double norm = 1.0 / (1.0 + k / q + k * k);
            const double b0 = k * k * norm, b1 = 2.0 * b0, b2 = b0;
            const double a1 = 2.0 * (k * k - 1.0) * norm, a2 = (1.0 - k / q + k * k) * norm;
            for (size_t side = 0; side < 2; ++side) {
                double z1 = 0, z2 = 0;
                for (size_t n = 0; n < frames; ++n) {
                    const double in = x[2 * n + side];
                    const double out = b0 * in + z1;
                    // The order matters: z1 needs the old z2, and both need the new output.
                    z1 = b1 * in - a1 * out + z2;
                    z2 = b2 * in - a2 * out;
                    x[2 * n + side] = out;
                }
            }
        }
        // The second difference has a gain of (2 sin(pi f / rate)) squared at frequency f. For
        // 2500 Hz at 48000 Hz that is about 0.106, so the scale becomes about 9.4.
        const double edge = 2.0 * std::sin(std::numbers::pi * lowPassHz / rate);
        gain = 1.0 / (edge * edge);
    }
    std::vector<double> energy(frames, 0.0);
    // The first two frames lack two predecessors and keep energy 0. At gain 1, a step from 0 to 1
    // on one side gives differences of 1 and then -1, so an energy of 1 in two successive frames.
    for (size_t n = 2; n < frames; ++n) {
        double e = 0;
        for (size_t side = 0; side < 2; ++side) {
            const double d = gain * (x[2 * n + side] - 2.0 * x[2 * (n - 1) + side] + x[2 * (n - 2) + side]);
            e += d * d;
        }
        energy[n] = e;
    }
    return energy;
}

std::vector<double> ClickScores(const std::vector<float>& stereo, int rate, const TClickOptions& options,
                                std::vector<double>* levelDb) {
    const size_t frames = stereo.size() / 2;
    // The window spans 2 * half + 1 frames, so that it has a centre. With the default options at
    // 48000 Hz, half is 6, guard 24 and context 1920, which makes reach 1956.
    const size_t half = MsFrames(options.WindowMs, rate) / 2;
    const size_t guard = MsFrames(options.GuardMs, rate);
    const size_t context = MsFrames(options.ContextMs, rate);
    // The farthest index looked up on either side of a frame. The scoring loop stays this far from
    // both ends, which keeps all lookups inside the arrays.
    const size_t reach = 2 * half + guard + context;
    // Decibels become energy factors: -80 dB is 1e-8, and a margin of 6 dB leaves a share of about
    // 0.25.
    const double floor = std::pow(10.0, options.FloorDb / 10.0);
    const double peakShare = std::pow(10.0, -options.PeakMarginDb / 10.0);
    std::vector<double> scores(frames, 0.0);
    if (levelDb != nullptr) levelDb->assign(frames, -300.0);
    if (frames <= 2 * reach + 1) return scores;
    // Band 0 means no low-pass, the full band. A negative LowBandHz skips the second round.
    for (const double band : {0.0, options.LowBandHz}) {
        if (band < 0) continue;
        const std::vector<double> energy = HighPassEnergy(stereo, rate, band);
        // Running totals make the mean of any stretch a single subtraction. Energies 1, 2, 3 give
        // sums 0, 1, 3, 6, and the mean of [1, 3) is (6 - 1) / 2 = 2.5.
        std::vector<double> sum(frames + 1, 0.0);
        for (size_t n = 0; n < frames; ++n)
            sum[n + 1] = sum[n] + energy[n];
        const auto mean = [&](size_t from, size_t to) {
            return (sum[to] - sum[from]) / static_cast<double>(to - from);
        };
        // Short-window energy centred on each frame, and its running maximum over `context` frames
        // (blockwise prefix and suffix maxima: the maximum of [a, a + context) in constant time).
        std::vector<double> window(frames, 0.0);
        for (size_t n = half; n + half < frames; ++n)
            window[n] = mean(n - half, n + half + 1);
        // With context 4, loudest(2) takes suffix[2], covering 2 to 3, and prefix[5], covering 4
        // to 5. The stretch touches at most two blocks, so these two values cover it exactly.
        std::vector<double> prefix(window), suffix(window);
        for (size_t n = 1; n < frames; ++n)
            if (n % context != 0) prefix[n] = std::max(prefix[n], prefix[n - 1]);
        for (size_t n = frames - 1; n-- > 0;)
            if ((n + 1) % context != 0) suffix[n] = std::max(suffix[n], suffix[n + 1]);
        const auto loudest = [&](size_t from) { return std::max(suffix[from], prefix[from + context - 1]); };
        for (size_t n = reach; n + reach < frames; ++n) {
            // Background on each side: the mean energy, and a share of the loudest short window, so
            // that the edges of a low buzzing wave, each as loud as the next, do not count.
            const double before = std::max(mean(n - half - guard - context, n - half - guard),
                                           peakShare * loudest(n - 2 * half - guard - context));
            // The window centres start half a window further out than the mean, so that both
            // measures begin at the same frame. With the defaults, the mean starts at n + 31, and
            // the first centre, n + 37, has a window that also starts at n + 31.
            const double after = std::max(mean(n + half + guard + 1, n + half + guard + 1 + context),
                                          peakShare * loudest(n + 2 * half + guard + 1));
            // The floor is added on both sides, so silence scores 0 and faint noise cannot produce
            // a large ratio. With a floor of 1e-8, a window energy of 1e-3 over a silent
            // background scores about 50 dB.
            const double score = Db(window[n] + floor) - Db(std::max(before, after) + floor);
            // Scores start at 0, so negative ones are dropped. The level is stored along with the
            // score, so that both come from the same band.
            if (score > scores[n]) {
                scores[n] = score;
                if (levelDb != nullptr) (*levelDb)[n] = Db(window[n]);
            }
        }
    }
    return scores;
}

// A higher score found on the way moves the end out to one context past it. With a context of 1920
// frames, a run starting at 1000 with its peak at 1500 ends at 3420, and a lower peak at 3000 is
// absorbed. On equal scores the earlier frame stays.
std::vector<TTransient> FindClicks(const std::vector<float>& stereo, int rate, const TClickOptions& options) {
    std::vector<double> level;
    const std::vector<double> scores = ClickScores(stereo, rate, options, &level);
    const size_t apart = MsFrames(options.ContextMs, rate);
    std::vector<TTransient> out;
    size_t n = 0;
    while (n < scores.size()) {
        if (scores[n] < options.MinScoreDb) {
            ++n;
            continue;
        }
        // The highest score of this run and of what follows within one context.
        size_t best = n, end = n + apart;
        for (size_t k = n; k < std::min(end, scores.size()); ++k) {
            if (scores[k] > scores[best]) {
                best = k;
                end = std::max(end, k + apart);
            }
        }
        out.push_back({best, static_cast<double>(best) / rate, scores[best], level[best]});
        n = end;
    }
    return out;
}

// Relies on the marks being in ascending frame order, as RenderModule appends them. With marks at
// 0, 5760 and 11520, frame 6000 gives the one at 5760; without a mark at or before the frame, a
// default one is returned.
TRowMark RowAt(const TRender& render, size_t frame) {
    const auto it = std::upper_bound(render.Rows.begin(), render.Rows.end(), frame,
                                     [](size_t f, const TRowMark& m) { return f < m.Frame; });
    return it == render.Rows.begin() ? TRowMark{} : *std::prev(it);
}

std::vector<TAttributedClick> ScanModule(const std::vector<char>& bytes, int rate,
                                         const TClickOptions& options, double seconds) {
    const TRender mix = RenderModule(bytes, rate, seconds);
    const std::vector<TTransient> clicks = FindClicks(mix.Stereo, rate, options);
    std::vector<TAttributedClick> out;
    if (clicks.empty()) return out;

    openmpt::module module(bytes);
    const int channels = module.get_num_channels();
    std::vector<std::vector<double>> solo;
    for (int c = 0; c < channels; ++c)
        solo.push_back(
            ClickScores(RenderModule(bytes, rate, seconds, uint64_t{1} << c).Stereo, rate, options));

    // Per row mark, per channel: sounding instrument, mark of its last note, instrument before it.
    struct TState {
        int Instrument = 0, NoteMark = -1, Previous = 0;
    };
    std::vector<std::vector<TState>> states(mix.Rows.size(), std::vector<TState>(channels));
    std::vector<TState> current(channels);
    // Follows the marks in playing order, not pattern order, so that jumps and repeats carry the
    // right instrument forward. The state is stored after the row's own commands, so a note
    // starting on a row already counts there.
    for (size_t m = 0; m < mix.Rows.size(); ++m) {
        const TRowMark& mark = mix.Rows[m];
        for (int c = 0; c < channels; ++c) {
            const int note = module.get_pattern_row_channel_command(mark.Pattern, mark.Row, c,
                                                                    openmpt::module::command_note);
            const int instrument = module.get_pattern_row_channel_command(
                mark.Pattern, mark.Row, c, openmpt::module::command_instrument);
            if (note > 0 && note < 120) {
                // Has to run before the instrument below is replaced. If instrument 3 sounds and a
                // note with instrument 5 arrives, Previous becomes 3 and Instrument 5; a note
                // without an instrument number leaves both at 3.
                current[c].Previous = current[c].Instrument;
                current[c].NoteMark = static_cast<int>(m);
            }
            if (instrument > 0) current[c].Instrument = instrument;
        }
        states[m] = current;
    }

    for (const TTransient& click : clicks) {
        TAttributedClick a;
        a.Click = click;
        a.Where = RowAt(mix, click.Frame);
        double best = -1e9;
        for (int c = 0; c < channels; ++c) {
            // The solo's best score within a millisecond: rendering alone may move a peak a little.
            const size_t from = click.Frame > MsFrames(1, rate) ? click.Frame - MsFrames(1, rate) : 0;
            const size_t to = std::min(solo[c].size(), click.Frame + MsFrames(1, rate) + 1);
            double s = -1e9;
            for (size_t k = from; k < to; ++k)
                s = std::max(s, solo[c][k]);
            a.ScorePerChannel.push_back(s);
            // On equal scores the lower channel wins. Channel stays -1 if the module has no
            // channels.
            if (s > best) {
                best = s;
                a.Channel = c;
            }
        }
        a.ChannelScoreDb = best;
        const auto markIt = std::upper_bound(mix.Rows.begin(), mix.Rows.end(), click.Frame,
                                             [](size_t f, const TRowMark& m) { return f < m.Frame; });
        // Finds the same mark as RowAt, but as an index, which is needed to look up the state and
        // to count rows.
        const size_t m = markIt == mix.Rows.begin() ? 0 : static_cast<size_t>(markIt - mix.Rows.begin()) - 1;
        if (a.Channel >= 0 && m < states.size()) {
            const TState& s = states[m][a.Channel];
            a.Instrument = s.Instrument;
            // Rows are counted in marks as played: a note at mark 12 and a click at mark 15 give
            // 3. A channel without a note so far gives -1, and DescribeClick then adds no note
            // remark.
            a.Rows = s.NoteMark < 0 ? -1 : static_cast<int>(m) - s.NoteMark;
            a.PreviousInstrument = a.Rows == 0 ? s.Previous : 0;
        }
        out.push_back(std::move(a));
    }
    return out;
}

std::string DescribeClick(const TAttributedClick& click, const std::vector<std::string>& names) {
    // Instrument numbers are 1-based, so 0 (none) and numbers beyond the list become "-".
    const auto name = [&](int instrument) {
        return instrument > 0 && instrument <= static_cast<int>(names.size()) ? names[instrument - 1]
                                                                              : std::string("-");
    };
    char line[512];
    // Longer text is cut to the buffer. The list of solo scores grows with the channel count, so
    // it is appended to a string piece by piece, reusing the buffer.
    std::snprintf(line, sizeof line,
                  "%8.3f s  order %3d row %2d (pattern %2d)  score %5.1f dB  level %6.1f dB  "
                  "channel %d (%5.1f dB)  %s",
                  click.Click.Seconds, click.Where.Order, click.Where.Row, click.Where.Pattern,
                  click.Click.ScoreDb, click.Click.LevelDb, click.Channel, click.ChannelScoreDb,
                  name(click.Instrument).c_str());
    std::string out = line;
    out += "  solo [";
    for (size_t c = 0; c < click.ScorePerChannel.size(); ++c) {
        std::snprintf(line, sizeof line, "%s%.1f", c == 0 ? "" : " ", click.ScorePerChannel[c]);
        out += line;
    }
    out += "]";
    if (click.Rows == 0)
        out += "  new note, cuts " + name(click.PreviousInstrument);
    else if (click.Rows > 0)
        out += "  " + std::to_string(click.Rows) + " rows into its note";
    return out;
}

} // namespace qv::music
