// The two asset loaders: an image resource into the next image slot, a resource into a file.
#include <cstdio>

#include "app/MainForm.h"
#include "assets/Resources.h"
#include "platform/toolkit/Bitmap.h"
#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/Files.h"

namespace qv {

namespace {

// "Resource %s not found"
class EResNotFound : public std::runtime_error {
  public:
    explicit EResNotFound(const std::string& name) : std::runtime_error("Resource " + name + " not found") {}
};

// Returns a view of the catalogue's bytes, not a copy. A missing name throws, so the loaders need
// no check of their own.
std::span<const uint8_t> OpenResource(const std::string& name) {
    auto bytes = TResourceCatalogue::Current().Find(TResourceType::RCData, name);
    if (!bytes) throw EResNotFound(name);
    return *bytes;
}

} // namespace

void TMainForm::LoadImageSlot(const std::string& resourceName, int32_t slotIndex, int32_t patternWidth,
                              int32_t patternHeight, TColor transparentColor, TLongBool transparent,
                              int32_t& assetCounter) {
    const auto stream = OpenResource(resourceName);
    // Add appends one item, so slots have to be loaded in the order 0, 1, 2 and so on: slotIndex
    // must equal the number of items there were before the call.
    DXImageList->Items.Add();
    TPictureCollectionItem& item = DXImageList->Items[static_cast<size_t>(slotIndex)];
    item.Bitmap = DecodeBmp(stream);
    // A size of 0 leaves the item's pattern size as it is.
    if (patternWidth > 0) item.PatternWidth = patternWidth;
    if (patternHeight > 0) item.PatternHeight = patternHeight;
    item.Transparent = static_cast<bool>(transparent);
    if (item.TransparentColor != transparentColor) item.TransparentColor = transparentColor;
    // Counted last: a load that throws is not counted, and FormCreate compares the total with 20.
    ++assetCounter;
}

void ExtractResourceToFile(const std::string& resourceName, const std::string& fileName,
                           int32_t& assetCounter) {
    const auto stream = OpenResource(resourceName);
    CreateFileWithBytes(fileName, stream);
    ++assetCounter;
}

} // namespace qv
