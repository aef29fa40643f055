// Parsing of the desktop options.
#include "app/DesktopOptions.h"

#include <charconv>
#include <string_view>

namespace qv {

namespace {

constexpr int32_t MaxDisplay = 63;

bool ParseDisplay(std::string_view text, int32_t& display) {
    if (text.empty() || text.size() > 2) return false;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0 || value > MaxDisplay)
        return false;
    display = value;
    return true;
}

} // namespace

TOptionMatch ParseDesktopOption(int argc, const char* const* args, int& index, TDesktopOptions& options,
                                std::string& error) {
    if (index <= 0 || index >= argc || args[index] == nullptr) return TOptionMatch::NotMine;
    const std::string_view arg = args[index];
    auto flag = [&](std::string_view name, bool& target) {
        if (arg != name) return false;
        target = true;
        return true;
    };
    if (flag("--window", options.Window.Windowed) || flag("--calm", options.Show.Calm) ||
        flag("--verbose", options.Verbose))
        return TOptionMatch::Consumed;
    constexpr std::string_view display = "--display";
    if (arg.substr(0, display.size()) != display) return TOptionMatch::NotMine;
    std::string_view value;
    if (arg.size() == display.size()) {
        if (index + 1 >= argc) {
            error = "option '--display' needs a monitor number (0 for the first)";
            return TOptionMatch::Error;
        }
        value = args[++index];
    } else if (arg[display.size()] == '=') {
        value = arg.substr(display.size() + 1);
    } else {
        return TOptionMatch::NotMine; // another option that starts alike
    }
    if (!ParseDisplay(value, options.Window.Display)) {
        error = "bad --display '" + std::string(value) + "': give a monitor number 0 to " +
                std::to_string(MaxDisplay) + " (0 for the first)";
        return TOptionMatch::Error;
    }
    return TOptionMatch::Consumed;
}

std::string DesktopOptionsHelp() {
    return "      --window      start in a window rather than full screen (Alt+Enter switches)\n"
           "      --display=N   show on monitor N, 0 for the first (default 0)\n"
           "      --calm        for photosensitive viewers: the flashing colours at the start change\n"
           "                    at most three times a second and are softened\n"
           "      --verbose     show the window system's and sound library's messages\n";
}

} // namespace qv
