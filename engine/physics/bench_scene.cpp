#include "engine/physics/bench_scene.h"

namespace ink::phys {

std::vector<BodyId> BuildBenchWorld(PhysicsWorld& world, int bodies) {
  constexpr int kColumns = 25;
  constexpr float kSpacing = 1.0f;  // units between body centres
  constexpr float kHalfWidth = kColumns * kSpacing * 0.5f + 1.0f;

  BodyId ground = world.CreateBody(BodyDef{});
  world.AddShape(ground, BoxShape({0, -0.5f}, {2 * kHalfWidth + 2, 1}));
  world.AddShape(ground, EdgeShape({{-kHalfWidth, 0}, {-kHalfWidth, 200}}));
  world.AddShape(ground, EdgeShape({{kHalfWidth, 0}, {kHalfWidth, 200}}));

  std::vector<BodyId> out;
  out.reserve(bodies);
  for (int i = 0; i < bodies; ++i) {
    int row = i / kColumns, column = i % kColumns;
    // Odd rows sit half a step over, so the pile topples instead of stacking in columns.
    float x = (column - (kColumns - 1) * 0.5f) * kSpacing + (row % 2 ? 0.25f : -0.25f);
    BodyDef def;
    def.type = BodyType::Dynamic;
    def.position = {x, 1.0f + row * kSpacing};
    def.angleRadians = 0.1f * float(i % 7);
    def.allowSleep = false;  // a settled pile would sleep and measure nothing
    BodyId body = world.CreateBody(def);
    ShapeDef shape = (i % 2) ? CircleShape({}, 0.4f) : BoxShape({}, {0.8f, 0.8f});
    shape.friction = 0.5f;
    world.AddShape(body, shape);
    out.push_back(body);
  }
  return out;
}

}  // namespace ink::phys
