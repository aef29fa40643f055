// The one place that calls the wave list's play operation.
#include "show/Effects.h"

#include "platform/toolkit/DXSounds.h"
#include "platform/toolkit/Trace.h"

namespace qv {

void PlayEffect(TDXWaveList& waves, int32_t item, bool wait) {
    TWaveCollectionItem& wave = waves.Items[static_cast<size_t>(item)];
    TracePlatformCall(wait ? "PlayWave+wait" : "PlayWave", wave.Name);
    wave.Play(wait);
}

} // namespace qv
