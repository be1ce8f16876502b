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

namespace {
// A drawn stroke: one circle and one more edge segment per point, 200 points.
void BM_GrowLineTo200Points(benchmark::State& state) {
  for (auto _ : state) {
    ink::phys::PhysicsWorld world;
    ink::phys::BodyDef def;
    def.type = ink::phys::BodyType::Kinematic;
    ink::phys::BodyId line = world.CreateBody(def);
    ink::phys::ShapeId edge = world.AddShape(line, ink::phys::EdgeShape({}, 0.1f));
    std::vector<ink::Vec2> points;
    for (int i = 0; i < 200; ++i) {
      points.push_back({0.2f * float(i), 0.1f * float(i % 7)});
      world.AddShape(line, ink::phys::CircleShape(points.back(), 0.1f));
      world.SetEdgePoints(edge, points);
    }
    benchmark::DoNotOptimize(world.ShapeCount(line));
  }
}
BENCHMARK(BM_GrowLineTo200Points)->Unit(benchmark::kMillisecond);
}  // namespace
