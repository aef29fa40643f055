// The byte layout the catalogue target reads (and the seed maker writes): a catalogue of entries
// followed by the lookups to make in it.
//
//   count (1 byte, taken modulo 48), then per entry:
//     type selector (1), name length (1, modulo 40), name, data length (1), data
//   then, to the end, per lookup: type selector (1), name length (1, modulo 40), name
//
// A selector of 0 to 3 is one of the program's resource types; any other value v is the type 257 * v,
// a type the program never asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/Resources.h"

namespace qv::fuzz {

inline TResourceType TypeFromSelector(uint8_t selector) {
    constexpr TResourceType known[] = {TResourceType::RCData, TResourceType::FormData, TResourceType::Icon,
                                       TResourceType::GroupIcon};
    return selector < 4 ? known[selector] : static_cast<TResourceType>(257u * selector);
}

inline uint8_t SelectorFromType(TResourceType type) {
    switch (type) {
    case TResourceType::RCData:
        return 0;
    case TResourceType::FormData:
        return 1;
    case TResourceType::Icon:
        return 2;
    case TResourceType::GroupIcon:
        return 3;
    }
    return 255;
}

struct TCatalogueInput {
    struct TEntry {
        TResourceType Type;
        std::string Name;
        std::vector<uint8_t> Bytes;
    };
    struct TLookup {
        TResourceType Type;
        std::string Name;
    };
    std::vector<TEntry> Entries;
    std::vector<TLookup> Lookups;
};

// Reads as much of the layout as the bytes hold; a cut-off entry or lookup is dropped.
inline TCatalogueInput ParseCatalogueInput(const uint8_t* data, size_t size) {
    TCatalogueInput in;
    size_t at = 0;
    auto take = [&](size_t n, std::string& out) {
        if (size - at < n) return false;
        out.assign(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return true;
    };
    if (size == 0) return in;
    const size_t count = data[at++] % 48;
    for (size_t i = 0; i < count; ++i) {
        if (size - at < 2) return in;
        const TResourceType type = TypeFromSelector(data[at]);
        const size_t nameLength = data[at + 1] % 40;
        at += 2;
        std::string name, bytes;
        if (!take(nameLength, name) || at >= size) return in;
        const size_t dataLength = data[at++];
        if (!take(dataLength, bytes)) return in;
        in.Entries.push_back({type, name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }
    while (size - at >= 2) {
        const TResourceType type = TypeFromSelector(data[at]);
        const size_t nameLength = data[at + 1] % 40;
        at += 2;
        std::string name;
        if (!take(nameLength, name)) break;
        in.Lookups.push_back({type, name});
    }
    return in;
}

inline void AppendEntry(std::vector<uint8_t>& out, TResourceType type, const std::string& name,
                        const std::vector<uint8_t>& bytes) {
    out.push_back(SelectorFromType(type));
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(static_cast<uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline void AppendLookup(std::vector<uint8_t>& out, TResourceType type, const std::string& name) {
    out.push_back(SelectorFromType(type));
    out.push_back(static_cast<uint8_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}

} // namespace qv::fuzz
