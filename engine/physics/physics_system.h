#pragma once
// Runs the physics world inside the frame: before each step it brings bodies and shapes in
// line with the objects (new colliders, moved transforms, layers, type changes), steps, writes
// the motion back, then tells both objects of every contact that began, with the world
// unlocked so the callbacks may create, destroy, reparent and retype freely.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/core/system.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody_2d.h"

namespace ink {

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point;
  Vec2 normal;
  float distance = 0;
  float fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
};

class PhysicsSystem final : public System {
 public:
  explicit PhysicsSystem(Runtime& rt);
  ~PhysicsSystem() override;

  static PhysicsSystem* Get();            // of the current runtime; nullptr when it has none
  static PhysicsSystem& Of(Runtime& rt);  // made on first use
  phys::PhysicsWorld& world() { return *world_; }

  // The project's collision matrix: it outlives scenes, and each scene's world starts from it.
  void SetLayersCollide(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const { return matrix_.Collide(a, b); }
  const phys::CollisionMatrix& collisionMatrix() const { return matrix_; }

  void FixedStep(double dt) override;
  // Each scene starts in a fresh world: the engine's internal order depends on every body it
  // ever held, so a level plays the same whatever was played before it.
  void OnSceneLoaded(Id scene) override;
  // Brings the world in line with the objects now (queries do this first).
  void Sync();

  // Component bookkeeping (the components call these).
  void Track(Rigidbody2D& rb);
  void Track(Collider2D& c);
  void Release(Rigidbody2D& rb);
  void Release(Collider2D& c);

  // Before a force or impulse on rb: a body not in the world yet, or with changed settings,
  // needs the whole sync (new bodies are made in their order); one already there needs only
  // its own pose, as the rest is synced before the step. An explosion pushes every piece.
  void SyncForForce(Rigidbody2D& rb);
  Collider2D* ColliderOf(phys::ShapeId shape) const;
  int stepsRun() const { return steps_; }

 private:
  void SyncBody(Rigidbody2D& rb);
  void SyncCollider(Collider2D& c);
  void RemoveShapes(Collider2D& c);
  void WriteBack();
  void Dispatch(const std::vector<phys::ContactBegin>& events);

  Runtime& rt_;
  std::unique_ptr<phys::PhysicsWorld> world_;
  std::vector<Id> bodies_;  // Rigidbody2D components
  struct Moved {
    Rigidbody2D* rb;
    int depth;  // parents above it
  };
  std::vector<Moved> moved_;   // write-back order, kept between steps to spare the allocation
  std::vector<Id> colliders_;  // Collider2D components
  phys::CollisionMatrix matrix_;
  int steps_ = 0;
};

// Queries against the current runtime's world. Masks are layer bit masks; triggers count.
struct Physics2D {
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
  static Collider2D* OverlapCircle(Vec2 point, float radius, uint32_t mask = kAllLayers);
  static std::vector<Collider2D*> OverlapCircleAll(Vec2 point, float radius,
                                                   uint32_t mask = kAllLayers);
  static Collider2D* OverlapPoint(Vec2 point, uint32_t mask = kAllLayers);
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = 1e6f,
                              uint32_t mask = kAllLayers);
  static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = 1e6f,
                                              uint32_t mask = kAllLayers);
  // A circle swept along a direction: the first collider it touches, the contact point on that
  // collider's outline, its normal there, how far the centre travelled and that distance as a
  // fraction of `distance`. A collider the circle overlaps at the origin is hit at 0. With a
  // zero direction or distance it is an overlap test at the origin (point = origin, no normal).
  static RaycastHit2D CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                 uint32_t mask = kAllLayers);
  // An impulse outward from centre on every dynamic body within radius (N*s at the centre).
  static int AddExplosionForce(Vec2 center, float radius, float strength, bool linearFalloff);
  static void SetGravity(Vec2 g);
  static Vec2 gravity();
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
};

}  // namespace ink
