// The fuzz build links no media: its embedded catalogue is empty.
#include "assets/Resources.h"

namespace qv {
const TResourceCatalogue& TResourceCatalogue::Embedded() {
    static const TResourceCatalogue empty;
    return empty;
}
} // namespace qv
