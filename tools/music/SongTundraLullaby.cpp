// stub
#include "tools/music/Songs.h"
namespace qv::music {
TModule BuildTundraLullaby() {
    TModule m = BuildDustlight();
    m.Name = "Tundra Lullaby";
    return m;
}
} // namespace qv::music
