// stub
#include "tools/music/Songs.h"
namespace qv::music {
TModule BuildUnderChromeMoon() {
    TModule m = BuildDustlight();
    m.Name = "Under Chrome Moon";
    return m;
}
} // namespace qv::music
