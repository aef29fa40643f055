// stub
#include "tools/music/Songs.h"
namespace qv::music {
TModule BuildRustFunk() {
    TModule m = BuildDustlight();
    m.Name = "Rust Funk";
    return m;
}
} // namespace qv::music
