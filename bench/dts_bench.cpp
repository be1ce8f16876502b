// Mode 1 on the real scene: loading "GameplayDTS" and running its first frame (which also
// fills the dot pool). The heaviest level's frames are in levels_bench.cpp, found by playing
// every level.
#include <benchmark/benchmark.h>

#include "bench/mode_scene.h"

namespace ink {
namespace {

void BM_DtsSceneLoad(benchmark::State& state) {
  LoadSceneAndFirstFrame(state, "GameplayDTS", "currentLevelNumberDTS");
}
BENCHMARK(BM_DtsSceneLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ink
