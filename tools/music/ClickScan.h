// Objective click finder for rendered modules: isolated broadband transients that stand far above
// their surroundings, mapped back to order, row, channel and instrument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::music {

// Where the song was when a stretch of the render began.
struct TRowMark {
    size_t Frame = 0; // first frame rendered at this row
    int Order = 0, Pattern = 0, Row = 0;
};

struct TRender {
    int Rate = 48000;          // Hz
    std::vector<float> Stereo; // interleaved left, right; -1..1
    std::vector<TRowMark> Rows;
    size_t Frames() const { return Stereo.size() / 2; }
};

// libopenmpt's render at its default settings; seconds 0 renders one pass of the song. A channel
// mask with bit c set plays channel c alone with the other set channels (0 plays every channel).
TRender RenderModule(const std::vector<char>& bytes, int rate, double seconds = 0.0, uint64_t soloMask = 0);

struct TClickOptions {
    double WindowMs = 0.25;    // short window whose energy is compared, centred on the transient
    double GuardMs = 0.5;      // gap on either side between the window and the background
    double ContextMs = 40.0;   // length of each background stretch: longer than a low bass period
    double PeakMarginDb = 6.0; // a click stands this far above the loudest short window around it
    double FloorDb = -80.0;    // energy added to the background, dBFS of the high-passed signal
    double LowBandHz = 2500;   // edge of the second band (steps under dull sounds), -1 for none
    double MinScoreDb = 10.8;  // transients reported from this score on: what counts as a click
};

// A transient: the high-passed energy of the short window against the louder of the two
// backgrounds around it, each the larger of its mean energy and a share (PeakMarginDb down) of its
// loudest short window. A click (a step or a kink in the waveform) stands far above both; a drum
// onset does not, because the drum goes on after it, nor does each edge of a low buzzing wave,
// because the next edge is as loud.
struct TTransient {
    size_t Frame = 0;
    double Seconds = 0;
    double ScoreDb = 0; // window energy over background, dB
    double LevelDb = 0; // window energy, dBFS of the high-passed signal
};

// Energy per frame of the second difference of each side, summed: it passes a step or kink at full
// strength and takes tonal content below a few kHz down by tens of dB. With lowPassHz > 0 the signal
// is first limited to that band, where a step under a dull sound shows that the full band misses
// beside a bright one.
std::vector<double> HighPassEnergy(const std::vector<float>& stereo, int rate, double lowPassHz);
// Score of every frame (dB), the larger of the two bands; frames near either end score 0.
std::vector<double> ClickScores(const std::vector<float>& stereo, int rate, const TClickOptions& options,
                                std::vector<double>* levelDb = nullptr);
// Local score maxima at or above options.MinScoreDb, at least one context apart.
std::vector<TTransient> FindClicks(const std::vector<float>& stereo, int rate, const TClickOptions& options);

// The row playing at a frame.
TRowMark RowAt(const TRender& render, size_t frame);

// A click of the full mix with the channel it comes from.
struct TAttributedClick {
    TTransient Click;
    TRowMark Where;
    int Channel = -1;                    // channel whose solo render scores highest there
    double ChannelScoreDb = 0;           // that score
    int Instrument = 0;                  // instrument sounding on that channel (1-based, 0 none)
    int Rows = 0;                        // rows since that channel's last note (0: a note starts here)
    int PreviousInstrument = 0;          // instrument cut by a note starting on this row
    std::vector<double> ScorePerChannel; // solo scores at the click, dB
    // A click counts when it stands out both in the mix (it is heard) and in one channel's solo
    // render (one voice makes it, not several onsets that fall together).
    bool CountsAt(double minScoreDb) const {
        return Click.ScoreDb >= minScoreDb && ChannelScoreDb >= minScoreDb;
    }
};

// Renders the module, finds the clicks of the mix and names the channel and instrument of each.
std::vector<TAttributedClick> ScanModule(const std::vector<char>& bytes, int rate,
                                         const TClickOptions& options, double seconds = 0.0);

// One line per click: time, order/row/pattern, score, channel, instrument names.
std::string DescribeClick(const TAttributedClick& click, const std::vector<std::string>& instrumentNames);

} // namespace qv::music
