// The sprite engine at the show's 21 sprites and far beyond: spawning n sprites and sweeping them
// all, and one frame of a steady population of n (the move pass, one sprite in sixteen dying and
// replaced, the sweep and the draw). Both should grow linearly with n: compare the time per sprite
// across the sizes, or the fitted complexity.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>

#include "platform/toolkit/DXDraws.h"
#include "platform/toolkit/DXSprite.h"

namespace qv {
namespace {

// Four 8 by 8 cells with a transparent corner, so that a draw copies runs as the balls' do.
TPictureCollectionItem MakeCells() {
    TPictureCollectionItem item;
    item.Bitmap.Width = 32;
    item.Bitmap.Height = 8;
    item.Bitmap.Palette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
    item.Bitmap.Pixels.resize(32 * 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 32; ++x)
            item.Bitmap.Pixels[static_cast<size_t>(y * 32 + x)] =
                (x % 8 + y < 3) ? 0 : static_cast<uint8_t>(1 + x / 8 % 3);
    item.PatternWidth = 8;
    item.PatternHeight = 8;
    item.Transparent = true;
    item.Restore();
    return item;
}

const TPictureCollectionItem& Cells() {
    static const TPictureCollectionItem cells = MakeCells();
    return cells;
}

TImageSprite* Spawn(TSpriteEngine& engine, uint32_t i) {
    auto* s = new TImageSprite(&engine);
    s->Image = const_cast<TPictureCollectionItem*>(&Cells());
    s->Width = s->Height = 8;
    s->AnimCount = 4;
    s->AnimLooped = true;
    s->AnimSpeed = 0.25;
    s->X = (i * 37) % 632;
    s->Y = (i * 53) % 472;
    s->SetZ(static_cast<int32_t>(i % 3));
    return s;
}

void BM_SpawnAndSweep(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    TSurface16 surface(640, 480);
    TSpriteEngine engine(&surface);
    std::vector<TImageSprite*> sprites(n);
    for (auto _ : state) {
        for (uint32_t i = 0; i < n; ++i)
            sprites[i] = Spawn(engine, i);
        for (TImageSprite* s : sprites)
            s->Dead();
        engine.Dead();
    }
    state.SetComplexityN(state.range(0));
    state.counters["per_sprite"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_EngineFrame(benchmark::State& state) {
    const auto n = static_cast<uint32_t>(state.range(0));
    TSurface16 surface(640, 480);
    TSpriteEngine engine(&surface);
    std::deque<TImageSprite*> alive;
    uint32_t made = 0;
    for (; made < n; ++made)
        alive.push_back(Spawn(engine, made));
    const uint32_t churn = (n + 15) / 16;
    for (auto _ : state) {
        engine.Move(1);
        for (uint32_t i = 0; i < churn; ++i) {
            alive.front()->Dead();
            alive.pop_front();
            alive.push_back(Spawn(engine, made++));
        }
        engine.Dead();
        engine.Draw();
        benchmark::DoNotOptimize(surface.Data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
    state.counters["per_sprite"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SpawnAndSweep)->Arg(21)->Arg(256)->Arg(4096)->Complexity();
BENCHMARK(BM_EngineFrame)->Arg(21)->Arg(256)->Arg(4096)->Complexity();

} // namespace
} // namespace qv

BENCHMARK_MAIN();
