// The desktop options' values.
#include "app/DesktopOptions.h"

#include <charconv>

namespace qv {

// Parses a text of one or two characters in full: "07" gives 7, while "064", "5x" and "64" fail
// and leave display untouched.
bool ParseDisplayNumber(std::string_view text, int32_t& display) {
    if (text.empty() || text.size() > 2) return false;
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0 || value > MaxDisplay)
        return false;
    display = value;
    return true;
}

} // namespace qv
