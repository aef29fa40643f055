// stub
#include "tools/music/Songs.h"
namespace qv::music {
TModule BuildPolarDrift() {
    TModule m = BuildDustlight();
    m.Name = "Polar Drift";
    return m;
}
} // namespace qv::music
