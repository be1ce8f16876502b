#include "engine/physics/bench_scene.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"

namespace ink::phys {

namespace {

constexpr int kColumns = 25;
constexpr float kSpacing = 1.0f;  // units between body centres
constexpr float kHalfWidth = kColumns * kSpacing * 0.5f + 1.0f;
constexpr float kWallHeight = 200;

struct Piece {
  Vec2 position;
  float degrees;
  bool circle;
};

Piece PieceAt(int i) {
  int row = i / kColumns, column = i % kColumns;
  // Odd rows sit half a step over, so the pile topples instead of stacking in columns.
  float x = (column - (kColumns - 1) * 0.5f) * kSpacing + (row % 2 ? 0.25f : -0.25f);
  return {{x, 1.0f + row * kSpacing}, 5.0f * float(i % 7), i % 2 == 1};
}

ShapeDef PieceShape(const Piece& p) {
  ShapeDef shape = p.circle ? CircleShape({}, 0.4f) : BoxShape({}, {0.8f, 0.8f});
  shape.friction = 0.5f;
  return shape;
}

}  // namespace

// In the runtime's order: the bodies, then each collider's shapes (the static ones on bodies
// of their own), in the order the components were made.
std::vector<BodyId> BuildBenchWorld(PhysicsWorld& world, int bodies) {
  std::vector<BodyId> out;
  out.reserve(bodies);
  for (int i = 0; i < bodies; ++i) {
    const Piece p = PieceAt(i);
    BodyDef def;
    def.type = BodyType::Dynamic;
    def.position = p.position;
    def.angleRadians = p.degrees * kDeg2Rad;
    def.allowSleep = false;  // a settled pile would sleep and measure nothing
    out.push_back(world.CreateBody(def));
  }
  world.AddShape(world.CreateBody(BodyDef{}), BoxShape({0, -0.5f}, {2 * kHalfWidth + 2, 1}));
  for (float x : {-kHalfWidth, kHalfWidth})
    world.AddShape(world.CreateBody(BodyDef{}), EdgeShape({{x, 0}, {x, kWallHeight}}));
  for (int i = 0; i < bodies; ++i) world.AddShape(out[size_t(i)], PieceShape(PieceAt(i)));
  return out;
}

}  // namespace ink::phys

namespace ink {

std::vector<Object*> BuildBenchObjects(Runtime& rt, int bodies) {
  using namespace phys;
  Object& ground = rt.CreateObject("Ground");
  auto* floor = ground.AddComponent<BoxCollider2D>();
  floor->size = {2 * kHalfWidth + 2, 1};
  floor->offset = {0, -0.5f};
  for (float x : {-kHalfWidth, kHalfWidth})
    rt.CreateObject("Wall").AddComponent<EdgeCollider2D>()->points = {{x, 0}, {x, kWallHeight}};
  std::vector<Object*> out;
  out.reserve(size_t(bodies));
  for (int i = 0; i < bodies; ++i) {
    const Piece p = PieceAt(i);
    Object& o = rt.CreateObject("Body");
    o.transform().SetPosition({p.position, 0});
    o.transform().SetRotation(p.degrees);
    auto* rb = o.AddComponent<Rigidbody2D>();
    rb->useAutoMass = true;
    rb->canSleep = false;
    rb->angularDrag = 0;  // the bare world's bodies have none
    Collider2D* c;
    if (p.circle) {
      auto* circle = o.AddComponent<CircleCollider2D>();
      circle->radius = 0.4f;
      c = circle;
    } else {
      auto* box = o.AddComponent<BoxCollider2D>();
      box->size = {0.8f, 0.8f};
      c = box;
    }
    c->friction = PieceShape(p).friction;
    out.push_back(&o);
  }
  return out;
}

}  // namespace ink
