// stub
#include "tools/music/Songs.h"
namespace qv::music {
TModule BuildLastLighthouse() {
    TModule m = BuildDustlight();
    m.Name = "Last Lighthouse";
    return m;
}
} // namespace qv::music
