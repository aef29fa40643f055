// The resource catalogue: every medium the program carries, found by type and name.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace qv {

// Resource types. RCDATA is the raw-data type of the executable format; the form-data type is the
// program's own and carries the parts of the main window's form data (waves, memo texts, icon).
enum class TResourceType : uint16_t { Icon = 3, RCData = 10, GroupIcon = 14, FormData = 0x7F00 };

inline constexpr uint16_t LangNeutral = 0;
inline constexpr uint16_t LangGerman = 1031;

struct TResourceEntry {
    TResourceType Type;
    std::string_view Name;
    uint16_t Language;
    std::span<const uint8_t> Bytes;
};

class TResourceCatalogue {
  public:
    TResourceCatalogue() = default;
    explicit TResourceCatalogue(std::vector<TResourceEntry> entries) : FEntries(std::move(entries)) {}

    // Names compare without regard to ASCII case, as resource names do.
    std::optional<std::span<const uint8_t>> Find(TResourceType type, std::string_view name) const;
    const std::vector<TResourceEntry>& Entries() const { return FEntries; }

    // The catalogue linked into the executable.
    static const TResourceCatalogue& Embedded();
    // The catalogue the program's loaders read: the embedded one unless a test installed another.
    static const TResourceCatalogue& Current();
    static void SetCurrent(const TResourceCatalogue* catalogue); // nullptr restores the embedded one

  private:
    std::vector<TResourceEntry> FEntries;
};

} // namespace qv
