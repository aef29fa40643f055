// Text measurement and drawing through the raster font table.
#include "platform/Graphics.h"

namespace qv {

TTextSize MeasureText(const TFont&, std::string_view text) {
    return {static_cast<int32_t>(text.size()) * 8, 8};
}

void DrawText(TSurface16&, int32_t, int32_t, std::string_view, const TFont&, const TBrush&) {}

} // namespace qv
