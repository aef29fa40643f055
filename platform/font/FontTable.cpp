// The process-wide table of installed raster faces and the font calls of the program.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "platform/base/ReadBack.h"
#include "platform/font/RasterFont.h"

namespace qv {
namespace {

// Keeps the installed raster faces in one process-wide table, one entry per file read, in order of
// installation. AddFile takes the bytes through ReadBackFile and ReadFonFile into shared constant
// faces; Find searches the newest entry first and falls back to SubstituteFace. Adding, removing
// and broadcasting each end by telling the listeners.
constexpr uint64_t MaxFontFileSize = 4u << 20; // bytes; a raster font file is a few kilobytes

// The key a file is installed under: its absolute, normalised path, so "topaz.fon" and
// "./topaz.fon" name the same file.
std::string FileKey(std::string_view fileName) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(std::filesystem::path(fileName), ec);
    if (ec) return std::string(fileName);
    return p.lexically_normal().string();
}

// Folds only A to Z, whatever the locale; other bytes must match exactly. The sizes are compared
// first, which keeps std::equal inside b.
bool SameFaceName(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

TFontTable& TFontTable::Instance() {
    static TFontTable table;
    return table;
}

// Returns the number of faces added, 0 when the file is refused or is no font; listeners are told
// either way. Installing a file twice makes two entries, and each RemoveFile takes away one, the
// newest first.
int32_t TFontTable::AddFile(std::string_view fileName) {
    int32_t added = 0;
    if (std::optional<std::vector<uint8_t>> data = ReadBackFile(std::string(fileName), MaxFontFileSize)) {
        if (std::optional<std::vector<TRasterFace>> faces = ReadFonFile(*data)) {
            TEntry entry{FileKey(fileName), {}};
            for (TRasterFace& f : *faces)
                entry.Faces.push_back(std::make_shared<const TRasterFace>(std::move(f)));
            added = static_cast<int32_t>(entry.Faces.size());
            FEntries.push_back(std::move(entry));
        }
    }
    Tell({TFontEvent::Added, std::string(fileName), added});
    return added;
}

bool TFontTable::RemoveFile(std::string_view fileName) {
    const std::string key = FileKey(fileName);
    auto it = std::find_if(FEntries.rbegin(), FEntries.rend(), [&](const TEntry& e) { return e.Key == key; });
    const bool found = it != FEntries.rend();
    // A reverse iterator's base() lies one past its element, hence the step first: with three
    // entries and a match at index 2, next(it).base() is begin() + 2.
    if (found) FEntries.erase(std::next(it).base());
    Tell({TFontEvent::Removed, std::string(fileName), found ? 1 : 0});
    return found;
}

std::shared_ptr<const TRasterFace> TFontTable::FindInstalled(std::string_view faceName,
                                                             int32_t pointSize) const {
    std::shared_ptr<const TRasterFace> best;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    // Newest first, so a later install of a face wins over an earlier one of the same size.
    for (auto e = FEntries.rbegin(); e != FEntries.rend(); ++e) {
        for (const std::shared_ptr<const TRasterFace>& f : e->Faces) {
            if (!SameFaceName(f->FaceName, faceName)) continue;
            // Without a positive size, the first name match in the newest entry wins.
            if (pointSize <= 0) return f;
            const int64_t distance = std::llabs(static_cast<int64_t>(f->PointSize) - pointSize);
            // Strictly less, so a tie keeps the face met first: asked for 10, sizes 8 and 12 are
            // both 2 away.
            if (distance < bestDistance) {
                best = f;
                bestDistance = distance;
            }
        }
    }
    return best;
}

std::shared_ptr<const TRasterFace> TFontTable::Find(std::string_view faceName, int32_t pointSize) const {
    std::shared_ptr<const TRasterFace> f = FindInstalled(faceName, pointSize);
    return f ? f : SubstituteFace();
}

int32_t TFontTable::InstalledFaceCount() const {
    size_t n = 0;
    for (const TEntry& e : FEntries)
        n += e.Faces.size();
    return static_cast<int32_t>(n);
}

void TFontTable::BroadcastFontChange() {
    ++FFontChanges;
    Tell({TFontEvent::Broadcast, {}, 0});
}

int32_t TFontTable::AddListener(TListener listener) {
    // Stored under the same id that is returned, since the counter moves on only afterwards.
    FListeners.emplace_back(FNextListenerId, std::move(listener));
    return FNextListenerId++;
}

void TFontTable::RemoveListener(int32_t id) {
    std::erase_if(FListeners, [id](const auto& l) { return l.first == id; });
}

void TFontTable::Tell(const TFontEvent& event) {
    // A copy, so a listener may add or remove listeners while it is told.
    const auto listeners = FListeners;
    // A listener removed during this round is still called from the copy; one added waits for the
    // next event.
    for (const auto& l : listeners)
        if (l.second) l.second(event);
}

// A null name returns 0 without telling the listeners.
int32_t AddFontResourceA(const char* fileName) {
    return fileName ? TFontTable::Instance().AddFile(fileName) : 0;
}

bool RemoveFontResourceA(const char* fileName) {
    return fileName ? TFontTable::Instance().RemoveFile(fileName) : false;
}

void BroadcastFontChange() {
    TFontTable::Instance().BroadcastFontChange();
}

} // namespace qv
