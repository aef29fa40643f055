// The progress bar on the terminal: frames done, frames per second of real time, time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qv {

class TProgressBar {
  public:
    // Draws on `out` only when enabled (the caller checks that it is a terminal).
    TProgressBar(std::FILE* out, bool enabled);
    // Redraws at most ten times a second, and always for the last frame.
    void Update(uint64_t done, uint64_t total);
    // Ends the bar's line.
    void Finish();

    // The bar's text for the given state (no carriage return), as drawn.
    static std::string Line(uint64_t done, uint64_t total, double seconds);

  private:
    using TClock = std::chrono::steady_clock;
    std::FILE* FOut;
    bool FEnabled, FDrawn = false;
    TClock::time_point FStart, FLastDraw;
};

} // namespace qv
