// Progress bar drawing.
#include "tools/capture/Progress.h"

#include <string>

namespace qv {

// Draws a one-line text progress bar that is redrawn in place. Update limits how often it draws,
// has Line build the text from the counts and the elapsed time, and sets FDrawn, so Finish ends
// the line only when something was drawn. The rate is an average since construction, so time spent
// before the first frame lowers it.
TProgressBar::TProgressBar(std::FILE* out, bool enabled)
    : FOut(out), FEnabled(enabled), FStart(TClock::now()), FLastDraw(FStart) {}

std::string TProgressBar::Line(uint64_t done, uint64_t total, double seconds) {
    constexpr int Width = 30;
    // Raising total to done keeps the fraction at 1 or below, so neither Width - filled nor total
    // - done can wrap.
    if (total < done) total = done;
    const double part = total ? static_cast<double>(done) / static_cast<double>(total) : 0.0;
    const int filled = static_cast<int>(part * Width);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(Width - filled), '.');
    const double fps = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
    char text[160];
    if (fps > 0) {
        // Rounded to the nearest second: 250 frames left at 100 fps give 2.5 + 0.5, shown as 0:03.
        const uint64_t left = static_cast<uint64_t>(static_cast<double>(total - done) / fps + 0.5);
        std::snprintf(text, sizeof text, "%llu/%llu frames [%s] %.0f fps, %llu:%02llu left",
                      static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                      bar.c_str(), fps, static_cast<unsigned long long>(left / 60),
                      static_cast<unsigned long long>(left % 60));
    } else {
        std::snprintf(text, sizeof text, "%llu/%llu frames [%s]", static_cast<unsigned long long>(done),
                      static_cast<unsigned long long>(total), bar.c_str());
    }
    return text;
}

void TProgressBar::Update(uint64_t done, uint64_t total) {
    if (!FEnabled) return;
    const auto now = TClock::now();
    if (done < total && now - FLastDraw < std::chrono::milliseconds(100)) return;
    FLastDraw = now;
    const double seconds = std::chrono::duration<double>(now - FStart).count();
    // The erase code after the text clears what a longer previous line left behind.
    std::fprintf(FOut, "\r%s\033[K", Line(done, total, seconds).c_str());
    std::fflush(FOut);
    FDrawn = true;
}

void TProgressBar::Finish() {
    if (!FDrawn) return;
    std::fputc('\n', FOut);
    std::fflush(FOut);
    FDrawn = false;
}

} // namespace qv
