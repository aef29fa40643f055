// Catalogue lookup.
#include "assets/Resources.h"

namespace qv {
namespace {
// Looks up resource bytes by type and name in a catalogue that can be swapped at run time. The
// pointer is not owned, so an installed catalogue must outlive its use.
const TResourceCatalogue* CurrentCatalogue = nullptr;

// Folds only a to z, by subtracting 32 ('a' 97 becomes 'A' 65); other bytes must match exactly.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}
} // namespace

std::optional<std::span<const uint8_t>> TResourceCatalogue::Find(TResourceType type,
                                                                 std::string_view name) const {
    // The first match wins and Language is not compared, so entry order decides between
    // translations.
    for (const auto& e : FEntries)
        if (e.Type == type && SameName(e.Name, name)) return e.Bytes;
    return std::nullopt;
}

const TResourceCatalogue& TResourceCatalogue::Current() {
    return CurrentCatalogue ? *CurrentCatalogue : Embedded();
}

void TResourceCatalogue::SetCurrent(const TResourceCatalogue* catalogue) {
    CurrentCatalogue = catalogue;
}

} // namespace qv
