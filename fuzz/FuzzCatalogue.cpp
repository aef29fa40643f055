// Fuzz target: the resource catalogue lookup the loaders go through. Any catalogue and any name:
// the lookup must give exactly the bytes of the first entry of that type whose name is equal when
// only the ASCII letters are folded, and nothing when there is none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/Catalogue.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameResourceName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const qv::fuzz::TCatalogueInput in = qv::fuzz::ParseCatalogueInput(data, size);
    std::vector<qv::TResourceEntry> entries;
    for (const auto& e : in.Entries)
        entries.push_back({e.Type, e.Name, qv::LangGerman, e.Bytes});
    const qv::TResourceCatalogue catalogue(std::move(entries));

    qv::TResourceCatalogue::SetCurrent(&catalogue);
    for (const auto& lookup : in.Lookups) {
        const qv::fuzz::TCatalogueInput::TEntry* expected = nullptr;
        for (const auto& e : in.Entries)
            if (e.Type == lookup.Type && SameResourceName(e.Name, lookup.Name)) {
                expected = &e;
                break;
            }
        for (const auto& found : {catalogue.Find(lookup.Type, lookup.Name),
                                  qv::TResourceCatalogue::Current().Find(lookup.Type, lookup.Name)}) {
            Require(found.has_value() == (expected != nullptr));
            if (!found) continue;
            // The very bytes of that entry, not a copy or a neighbour.
            const size_t index = static_cast<size_t>(expected - in.Entries.data());
            Require(found->data() == catalogue.Entries()[index].Bytes.data());
            Require(found->size() == expected->Bytes.size());
        }
    }
    qv::TResourceCatalogue::SetCurrent(nullptr);
    return 0;
}
