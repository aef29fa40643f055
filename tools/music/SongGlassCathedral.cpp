// stub
#include "tools/music/Songs.h"
namespace qv::music {
TModule BuildGlassCathedral() {
    TModule m = BuildDustlight();
    m.Name = "Glass Cathedral";
    return m;
}
} // namespace qv::music
