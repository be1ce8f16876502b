// The bare physics step of the shared load scene: the baseline a full runtime frame is
// measured against.
#include <benchmark/benchmark.h>

#include "engine/physics/bench_scene.h"
#include "engine/physics/physics_world.h"

namespace {

void BM_RawBox2DStep(benchmark::State& state) {
  ink::phys::PhysicsWorld world;
  ink::phys::BuildBenchWorld(world, int(state.range(0)));
  // Let the pile settle into the contact-heavy state a level spends most of its time in.
  for (int i = 0; i < 120; ++i) world.Step(1.0f / 60.0f);
  for (auto _ : state) {
    auto events = world.Step(1.0f / 60.0f);
    benchmark::DoNotOptimize(events.data());
  }
  state.counters["bodies"] = double(state.range(0));
}
BENCHMARK(BM_RawBox2DStep)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
