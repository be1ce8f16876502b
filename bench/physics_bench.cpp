// Growing a drawn line in the bare world. (The bare step of the shared load scene is the
// baseline of BM_EngineOverhead in runtime_bench.cpp.)
#include <benchmark/benchmark.h>

#include "engine/physics/physics_world.h"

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
