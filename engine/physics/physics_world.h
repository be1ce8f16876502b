#pragma once
// The 2D physics world: rigid bodies and their shapes behind small generation-checked ids, a
// 32-layer collision matrix, contact-begin events collected during a step, and queries by
// layer mask. It knows nothing of objects; callers keep their own meaning in `userData`.
//
// Units: lengths in world units (treated as metres), mass in kg, time in seconds, angles in
// radians. Every call is made outside Step(): the world is never locked for the caller.
//
// How shapes are built on the engine underneath:
// - Box2D edges carry no mass and never collide with other edges. An Edge shape therefore gets
//   no mass in either form, and with edgeRadius > 0 each segment becomes a thin rounded box
//   (a 4-point core of negligible width whose polygon radius is the edge radius), so radius
//   edges have a real thickness and collide with each other and with zero-radius edges.
// - A Capsule is a rounded box: a core segment along its long axis with a polygon radius of
//   half the short side.
// - A Box with edgeRadius > 0 keeps `size` as its core and grows outward by the radius.
// - Mass comes from our own area of each shape's outline (rounded corners included); sensors
//   and edges add none. See SetMass() for an explicit mass.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/slot_table.h"
#include "engine/physics/collision_matrix.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Contact;

namespace ink::phys {

// Ids are the engine's handles (engine/core/handle.h): the zero value is null, and an id never
// comes back to life once its body or shape is gone.
using BodyId = Handle<struct BodyTag>;
using ShapeId = Handle<struct ShapeTag>;

enum class BodyType : uint8_t { Static, Kinematic, Dynamic };

struct BodyDef {
  BodyType type = BodyType::Static;
  Vec2 position;               // units
  float angleRadians = 0;      // radians, counter-clockwise
  Vec2 linearVelocity;         // units/s
  float angularVelocity = 0;   // radians/s
  float gravityScale = 1;      // multiplies the world gravity for this body
  float linearDamping = 0;     // 1/s, usually 0..1
  float angularDamping = 0;    // 1/s
  bool fixedRotation = false;  // never rotates
  bool bullet = false;         // continuous collision against other moving bodies too
  bool enabled = true;         // a disabled body neither moves nor collides nor is found
  bool awake = true;
  bool allowSleep = true;
  uint64_t userData = 0;
};

enum class ShapeType : uint8_t { Circle, Box, Capsule, Edge };
enum class CapsuleDirection : uint8_t { Vertical, Horizontal };

struct ShapeDef {
  ShapeType type = ShapeType::Circle;
  Vec2 offset;             // body-local centre, units; Edge points are shifted by it too
  float radius = 0.5f;     // Circle, units
  Vec2 size{1, 1};         // Box, Capsule: full width and height, units
  float angleRadians = 0;  // Box: rotation about its offset
  float edgeRadius = 0;    // Box: corner rounding, grows outward; Edge: half thickness
  CapsuleDirection direction = CapsuleDirection::Vertical;  // Capsule: the long axis
  std::vector<Vec2> points;  // Edge: body-local polyline, at least 2 points to collide
  float density = 1;         // kg per square unit
  float friction = 0.4f;     // usually 0..1
  float restitution = 0;     // bounciness, 0..1
  bool isSensor = false;     // reports overlaps, never pushes
  int layer = 0;             // 0..31
  uint64_t userData = 0;
};

ShapeDef CircleShape(Vec2 offset, float radius);
ShapeDef BoxShape(Vec2 offset, Vec2 size, float angleRadians = 0, float edgeRadius = 0);
ShapeDef CapsuleShape(Vec2 offset, Vec2 size, CapsuleDirection direction);
ShapeDef EdgeShape(std::vector<Vec2> points, float edgeRadius = 0);

// One pair of shapes that started touching during a step. Plain data: the caller dispatches it
// after the step and must skip it when either shape is no longer IsValid.
struct ContactBegin {
  ShapeId shapeA, shapeB;
  BodyId bodyA, bodyB;
  uint64_t userDataA = 0, userDataB = 0;  // the shapes' user data
  bool isSensor = false;  // one of them is a sensor: a trigger, no collision response
  bool hasPoint = false;  // solid contacts with a manifold point; never for sensors
  Vec2 point;             // world, units
  Vec2 normal;            // unit, from A towards B
  Vec2 relativeVelocity;  // velocity of B minus velocity of A at the point, units/s
};

struct RayHit {
  ShapeId shape;
  BodyId body;
  uint64_t userData = 0;  // the shape's
  Vec2 point;             // world, units
  Vec2 normal;            // unit, facing the ray
  float distance = 0;     // units from the origin
  float fraction = 0;     // distance / maxDistance
};

enum class Falloff : uint8_t { Constant, Linear };

struct StepSettings {
  int velocityIterations = 8;
  int positionIterations = 3;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Vec2 gravity = {0, -9.81f});  // units/s^2
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- World ---------------------------------------------------------------------------
  void SetGravity(Vec2 gravity);
  Vec2 Gravity() const;
  void SetStepSettings(StepSettings settings) { settings_ = settings; }
  // Advances by dt seconds (usually 1/50 or 1/60) and returns the contacts that began in it.
  std::vector<ContactBegin> Step(float dt);

  // --- Layers (all pairs collide until told otherwise) ---------------------------------
  void SetLayersCollide(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const { return matrix_.Collide(a, b); }
  // Existing contacts are filtered again where the matrix changed.
  void SetCollisionMatrix(const CollisionMatrix& matrix);
  const CollisionMatrix& collisionMatrix() const { return matrix_; }

  // --- Bodies --------------------------------------------------------------------------
  BodyId CreateBody(const BodyDef& def);
  void DestroyBody(BodyId body);  // its shapes go with it
  bool IsValid(BodyId body) const;
  int BodyCount() const { return int(bodies_.size()); }
  uint64_t BodyUserData(BodyId body) const;

  void SetBodyType(BodyId body, BodyType type);
  BodyType GetBodyType(BodyId body) const;
  void SetTransform(BodyId body, Vec2 position, float angleRadians);  // a teleport
  Vec2 GetPosition(BodyId body) const;
  float GetAngleRadians(BodyId body) const;
  Vec2 GetWorldCenter(BodyId body) const;  // centre of mass, world units
  void SetLinearVelocity(BodyId body, Vec2 velocity);
  Vec2 GetLinearVelocity(BodyId body) const;
  void SetAngularVelocity(BodyId body, float radiansPerSecond);
  float GetAngularVelocity(BodyId body) const;
  void SetGravityScale(BodyId body, float scale);
  float GetGravityScale(BodyId body) const;
  void SetDamping(BodyId body, float linear, float angular);
  void SetFixedRotation(BodyId body, bool fixed);
  void SetBullet(BodyId body, bool bullet);
  // A dynamic body that game code poses on a moving carrier body every frame (a line pinned to
  // a turning plank): it no longer meets static shapes or the carrier's, which could only push
  // it off the pose it is put back to, and at a high cost to the solver once it is posed deep
  // inside them; it falls with no gravity and is not swept as a bullet. It still meets every
  // other moving body. A null carrier lets it go.
  void SetHeldOn(BodyId body, BodyId carrier);
  BodyId HeldOn(BodyId body) const;  // null when it is not held

  void ApplyForce(BodyId body, Vec2 force);                          // N, at the centre
  void ApplyForceAtPoint(BodyId body, Vec2 force, Vec2 worldPoint);  // N
  void ApplyImpulse(BodyId body, Vec2 impulse);                      // N*s, at the centre
  void ApplyImpulseAtPoint(BodyId body, Vec2 impulse, Vec2 worldPoint);
  void ApplyTorque(BodyId body, float torque);  // N*m

  // An explicit mass in kg for a dynamic body; 0 goes back to the mass of its shapes. The
  // shapes' mass and inertia are scaled to it, keeping their centre. When the shapes give no
  // mass (only edges or sensors), the body gets this mass with the inertia of a uniform
  // rectangle covering its shapes' local bounds. A dynamic body with no mass from either
  // gets 1 kg the same way, so it still falls.
  void SetMass(BodyId body, float mass);
  float GetMass(BodyId body) const;
  float GetInertia(BodyId body) const;  // kg*units^2 about the centre of mass

  void SetEnabled(BodyId body, bool enabled);
  bool IsEnabled(BodyId body) const;
  void SetAwake(BodyId body, bool awake);
  bool IsAwake(BodyId body) const;

  // --- Shapes --------------------------------------------------------------------------
  ShapeId AddShape(BodyId body, const ShapeDef& def);
  void RemoveShape(ShapeId shape);
  bool IsValid(ShapeId shape) const;
  BodyId ShapeBody(ShapeId shape) const;
  uint64_t ShapeUserData(ShapeId shape) const;
  const ShapeDef& GetShapeDef(ShapeId shape) const;
  int ShapeCount(BodyId body) const;

  // Replaces an edge's polyline. Segments before the first changed point are kept as they are,
  // so growing a line point by point costs one new segment a call, and its contacts go on.
  void SetEdgePoints(ShapeId shape, std::span<const Vec2> points);
  void SetShapeLayer(ShapeId shape, int layer);  // existing contacts are filtered again
  int GetShapeLayer(ShapeId shape) const;
  void SetShapeSensor(ShapeId shape, bool isSensor);
  // A disabled shape keeps its id and definition but neither collides nor is found.
  void SetShapeEnabled(ShapeId shape, bool enabled);
  bool IsShapeEnabled(ShapeId shape) const;

  // --- Queries (by layer mask; sensors found unless includeSensors is false) --------------
  // Shapes overlapping the circle exactly (not just their bounds), in id order.
  std::vector<ShapeId> OverlapCircle(Vec2 center, float radius, uint32_t mask = kAllLayers,
                                     bool includeSensors = true) const;
  std::vector<ShapeId> OverlapPoint(Vec2 point, uint32_t mask = kAllLayers,
                                    bool includeSensors = true) const;
  // A ray that starts inside a shape does not hit that shape.
  std::optional<RayHit> RayCast(Vec2 origin, Vec2 direction, float maxDistance,
                                uint32_t mask = kAllLayers, bool includeSensors = true) const;
  // Every shape on the ray, nearest first, each once.
  std::vector<RayHit> RayCastAll(Vec2 origin, Vec2 direction, float maxDistance,
                                 uint32_t mask = kAllLayers, bool includeSensors = true) const;
  // A circle swept from origin along direction for up to maxDistance: the first shape it
  // touches, the point where it touches that shape's outline, the outline's normal there
  // (facing the circle), and how far the centre travelled. A shape the circle already overlaps
  // at the origin is hit at distance 0. A zero direction or distance hits nothing (that is an
  // OverlapCircle).
  std::optional<RayHit> CircleCast(Vec2 origin, float radius, Vec2 direction, float maxDistance,
                                   uint32_t mask = kAllLayers, bool includeSensors = true) const;

  // Pushes every dynamic body (asleep or not) whose centre of mass lies within `radius` of
  // `center` straight away from it, with an impulse of `strength` N*s; Linear fades it to 0
  // at the radius. Returns how many bodies were pushed.
  int ApplyExplosion(Vec2 center, float radius, float strength, Falloff falloff);

 private:
  struct BodyRecord;
  struct ShapeRecord;
  class Listener;
  class Filter;
  struct PairState {
    uint32_t genLow = 0, genHigh = 0;  // generations of the lower and higher slot
    int touching = 0;                  // touching fixture pairs between the two shapes
    bool grace = false;  // untouched by a caller's edit, not by the step: wait one step
  };

  BodyRecord* Find(BodyId id);
  const BodyRecord* Find(BodyId id) const;
  // The contact filter's rule for a held body (see SetHeldOn).
  bool HeldApart(const b2Fixture* held, const b2Fixture* other) const;
  ShapeRecord* Find(ShapeId id);
  const ShapeRecord* Find(ShapeId id) const;
  b2Body* BodyOf(BodyId id) const;
  void BuildFixtures(uint32_t shapeSlot, int firstSegment);
  void DestroyFixtures(ShapeRecord& shape, size_t keep);
  void UpdateMass(BodyRecord& body);
  void FreeShapeSlot(uint32_t index);
  bool Passes(const b2Fixture* fixture, uint32_t mask, bool includeSensors) const;
  // True (and a log line, once a kind) when a value is not fit to hand to Box2D.
  bool Refuse(bool sane, const char* what) const;
  void OnBegin(b2Fixture* a, b2Fixture* b, b2Contact* contact);
  void OnEnd(b2Fixture* a, b2Fixture* b);

  std::unique_ptr<b2World> world_;
  std::unique_ptr<Listener> listener_;
  std::unique_ptr<Filter> filter_;
  SlotTable<BodyRecord, BodyId> bodies_;
  SlotTable<ShapeRecord, ShapeId> shapes_;
  CollisionMatrix matrix_;
  StepSettings settings_;
  bool stepping_ = false;
  std::vector<ContactBegin> events_;
  std::unordered_map<uint64_t, PairState> pairs_;  // key: lower slot << 32 | higher slot
  mutable std::set<std::string> refusalsLogged_;   // the kinds of refusal logged so far
};

}  // namespace ink::phys
