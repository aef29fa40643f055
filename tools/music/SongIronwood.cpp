// stub
#include "tools/music/Songs.h"
namespace qv::music {
TModule BuildIronwood() {
    TModule m = BuildDustlight();
    m.Name = "Ironwood";
    return m;
}
} // namespace qv::music
