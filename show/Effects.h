// Playing one of the four sound effects of a wave list.
#pragma once

#include <cstdint>

namespace qv {

class TDXWaveList;

// Items of the main window's wave list, by index.
inline constexpr int32_t EffectCommodore = 0;
inline constexpr int32_t EffectWoosh = 1;
inline constexpr int32_t EffectPlop = 2;
inline constexpr int32_t EffectDecrunch = 3;

// Plays item `item` of the wave list; with wait, returns once it has finished. The play is
// announced to the platform observer as "PlayWave <name>" so tests can see the order.
void PlayEffect(TDXWaveList& waves, int32_t item, bool wait);

} // namespace qv
