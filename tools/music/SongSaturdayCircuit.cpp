// stub
#include "tools/music/Songs.h"
namespace qv::music {
TModule BuildSaturdayCircuit() {
    TModule m = BuildDustlight();
    m.Name = "Saturday Circuit";
    return m;
}
} // namespace qv::music
