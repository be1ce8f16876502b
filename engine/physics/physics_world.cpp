/*
 * Wraps a Box2D world behind body and shape ids, so callers hold no Box2D pointers. Records in
 * slot arrays own the settings; fixtures carry their shape's slot number, which leads callbacks
 * and queries back to the record and from there to its body. Calls that add, remove or switch
 * shapes rebuild fixtures and then have the body's mass worked out again from its records. During
 * a step the listener counts touching fixtures per pair of shapes and queues one event for each
 * new contact, and the step returns that queue. Numbers are checked before Box2D gets them, and
 * bad ones are logged and dropped.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/physics/shape_geometry.h"

namespace ink::phys {
namespace {

// Box2D 2.4 has no const GetUserData.
uint32_t SlotOf(const b2Fixture* f) {
  // The user data is a slot number, not an address, and carries no generation. It is good only
  // while the shape record lives, so fixtures have to go before their record is freed.
  return uint32_t(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

b2BodyType ToB2(BodyType t) {
  switch (t) {
    case BodyType::Static:
      return b2_staticBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Dynamic:
      return b2_dynamicBody;
  }
  // A value outside the enum ends up static, which Box2D neither moves nor gives mass.
  return b2_staticBody;
}

}  // namespace

// The shape makers fill in geometry alone. Layer, material, sensor flag and user data keep the
// defaults of ShapeDef until the caller sets them, and nothing is checked before AddShape.
ShapeDef CircleShape(Vec2 offset, float radius) {
  ShapeDef d;
  d.type = ShapeType::Circle;
  d.offset = offset;
  d.radius = radius;
  return d;
}

ShapeDef BoxShape(Vec2 offset, Vec2 size, float angleRadians, float edgeRadius) {
  ShapeDef d;
  d.type = ShapeType::Box;
  d.offset = offset;
  d.size = size;
  d.angleRadians = angleRadians;
  d.edgeRadius = edgeRadius;
  return d;
}

ShapeDef CapsuleShape(Vec2 offset, Vec2 size, CapsuleDirection direction) {
  ShapeDef d;
  d.type = ShapeType::Capsule;
  d.offset = offset;
  d.size = size;
  d.direction = direction;
  return d;
}

// The points come by value and are moved in, so a caller that passes a temporary pays for no copy.
// They are relative to the offset, which is added later.
ShapeDef EdgeShape(std::vector<Vec2> points, float edgeRadius) {
  ShapeDef d;
  d.type = ShapeType::Edge;
  d.points = std::move(points);
  d.edgeRadius = edgeRadius;
  return d;
}

// Shapes are listed by bare slot, which holds because RemoveShape and DestroyBody keep list and
// records in step. The carrier is a full id instead: it may be destroyed first, and its generation
// then makes Find return null.
struct PhysicsWorld::BodyRecord {
  b2Body* body = nullptr;
  uint64_t userData = 0;
  float explicitMass = 0;        // kg, 0 when the shapes decide
  std::vector<uint32_t> shapes;  // slots
  BodyId heldOn;           // the carrier it is posed on each frame (see SetHeldOn); null when free
  float gravityScale = 1;  // as set; a held body falls with none
  bool bullet = false;     // as set; a held body is none
};

// Outlives its fixtures: a disabled or refused shape keeps its id and definition with no fixtures.
// The stored mass also stays while the shape is disabled, and UpdateMass skips it.
struct PhysicsWorld::ShapeRecord {
  uint32_t body = 0;  // slot
  ShapeDef def;
  bool enabled = true;
  b2MassData mass{};  // of the whole shape, in the body's frame
  std::vector<b2Fixture*> fixtures;
  // Runs parallel to fixtures for an edge and stays empty for other types. SetEdgePoints reads it
  // to find how many leading fixtures it may keep.
  std::vector<int> segments;  // Edge: the segment each fixture was built from
  bool refused = false;       // its size or place is broken: no fixtures, no mass
};

// Passes Box2D's contact callbacks on to the world. They arrive inside a step, but ends also
// arrive when a fixture or body is destroyed, retyped or disabled between steps, and OnEnd treats
// the two cases differently.
class PhysicsWorld::Listener : public b2ContactListener {
 public:
  explicit Listener(PhysicsWorld& w) : w_(w) {}
  void BeginContact(b2Contact* c) override { w_.OnBegin(c->GetFixtureA(), c->GetFixtureB(), c); }
  void EndContact(b2Contact* c) override { w_.OnEnd(c->GetFixtureA(), c->GetFixtureB()); }

 private:
  PhysicsWorld& w_;
};

namespace {

// What Box2D is handed is finite and no farther than this from the origin (units): Box2D
// aborts on a position that is not finite, and misbehaves far out. A pose or a size beyond it
// comes from broken data, a script or a runaway sum, and stops here with a log line.
constexpr float kFarthest = 1e7f;
// For positions and sizes. Speeds, forces and gravity go through Finite instead, as they may be
// large without placing anything far out.
bool Sane(float v) {
  return std::isfinite(v) && std::fabs(v) <= kFarthest;
}
bool Sane(Vec2 v) {
  return Sane(v.x) && Sane(v.y);
}
bool Finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
// Sizes and places must be within range, while density, friction and restitution need only be
// finite. Points are tested with the offset added, because that is where they end up: a point at
// 9e6 with an offset of 2e6 lies at 1.1e7 and is refused, though each passes alone.
bool SaneShape(const ShapeDef& d) {
  if (!Sane(d.offset) || !Sane(d.radius) || !Sane(d.size) || !Sane(d.angleRadians) ||
      !Sane(d.edgeRadius) || !std::isfinite(d.density) || !std::isfinite(d.friction) ||
      !std::isfinite(d.restitution))
    return false;
  for (Vec2 p : d.points)
    if (!Sane(p + d.offset)) return false;
  return true;
}

}  // namespace

// Returns true when the caller must drop the value, the reverse of the flag passed in. It is const
// so that queries can use it too, though it does add to the set of refusals already logged.
bool PhysicsWorld::Refuse(bool sane, const char* what) const {
  if (sane) return false;
  // One line for each kind of refusal: a broken value sent every frame must not flood the log.
  if (refusalsLogged_.insert(what).second) {
    LogError(Format("Physics: refused {0}: not a finite value within {1} units", what,
                    double(kFarthest)));
  }
  return true;
}

// Decides whether two fixtures may make a contact at all. BuildFixtures leaves Box2D's own filter
// data at its defaults, so the held rule and the layer matrix settle the matter.
class PhysicsWorld::Filter : public b2ContactFilter {
 public:
  explicit Filter(PhysicsWorld& w) : w_(w) {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    if (!b2ContactFilter::ShouldCollide(a, b)) return false;  // Box2D's group rules
    // Asked both ways round, as either body may be the held one and HeldApart looks only at its
    // first argument.
    if (w_.HeldApart(a, b) || w_.HeldApart(b, a)) return false;
    return w_.LayersCollide(w_.shapes_[SlotOf(a)].def.layer, w_.shapes_[SlotOf(b)].def.layer);
  }

 private:
  PhysicsWorld& w_;
};

// Box2D keeps bare pointers to the listener and the filter, so this object owns both for as long
// as the world uses them. Both refer back to this object, which must therefore stay at one
// address.
PhysicsWorld::PhysicsWorld(Vec2 gravity)
    : world_(std::make_unique<b2World>(ToB2(gravity))),
      listener_(std::make_unique<Listener>(*this)),
      filter_(std::make_unique<Filter>(*this)) {
  world_->SetContactListener(listener_.get());
  world_->SetContactFilter(filter_.get());
}

PhysicsWorld::~PhysicsWorld() {
  // Box2D reports the end of every contact while it tears down; nobody listens any more.
  world_->SetContactListener(nullptr);
  // Done by hand rather than left to the members, so the world goes while the filter and the
  // records its fixtures point at still exist, whatever order the members are declared in.
  world_.reset();
}

void PhysicsWorld::SetGravity(Vec2 gravity) {
  if (Refuse(Finite(gravity), "a gravity")) return;
  world_->SetGravity(ToB2(gravity));
}
Vec2 PhysicsWorld::Gravity() const {
  return ToVec(world_->GetGravity());
}

// Runs one step and hands over the contacts that began in it. Box2D is locked while its callbacks
// run, so events are only queued there, and the caller can change the world once it has them.
std::vector<ContactBegin> PhysicsWorld::Step(float dt) {
  events_.clear();
  stepping_ = true;
  world_->Step(dt, settings_.velocityIterations, settings_.positionIterations);
  // From here on a contact that ends is taken as the result of a caller's edit, and OnEnd keeps
  // its pair for one more step.
  stepping_ = false;
  // Pairs a caller's edit pulled apart had this step to touch again; the rest really ended.
  std::erase_if(pairs_, [](const auto& kv) { return kv.second.touching <= 0; });
  // A member is not moved out by a plain return, so the move is spelled out. The next step clears
  // the vector before using it again.
  return std::move(events_);
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  CollisionMatrix next = matrix_;
  next.Set(a, b, collide);
  SetCollisionMatrix(next);
}

// Compares row by row, so only shapes on a layer whose row changed are filtered again. Refilter
// just marks the contacts; Box2D asks the filter at the next step, and contacts no longer allowed
// end there.
void PhysicsWorld::SetCollisionMatrix(const CollisionMatrix& matrix) {
  uint32_t changed = 0;  // layers whose row differs
  for (int l = 0; l < kLayerCount; ++l)
    if (matrix.Mask(l) != matrix_.Mask(l)) changed |= LayerBit(l);
  if (!changed) return;
  matrix_ = matrix;
  shapes_.ForEach([&](ShapeId, ShapeRecord& s) {
    if (changed & LayerBit(s.def.layer))
      for (b2Fixture* f : s.fixtures) f->Refilter();
  });
}

// --- Records -------------------------------------------------------------------------------

PhysicsWorld::BodyRecord* PhysicsWorld::Find(BodyId id) {
  return bodies_.Get(id);
}

const PhysicsWorld::BodyRecord* PhysicsWorld::Find(BodyId id) const {
  return bodies_.Get(id);
}

PhysicsWorld::ShapeRecord* PhysicsWorld::Find(ShapeId id) {
  return shapes_.Get(id);
}

const PhysicsWorld::ShapeRecord* PhysicsWorld::Find(ShapeId id) const {
  return shapes_.Get(id);
}

// The pointer is tested again after INK_CHECK, so if control goes on past the check a stale id
// gives null. The setters built on this then do nothing and the getters return zero values.
b2Body* PhysicsWorld::BodyOf(BodyId id) const {
  const BodyRecord* r = Find(id);
  INK_CHECK(r, "body id is not valid");
  return r ? r->body : nullptr;
}

bool PhysicsWorld::IsValid(BodyId body) const {
  return Find(body) != nullptr;
}
bool PhysicsWorld::IsValid(ShapeId shape) const {
  return Find(shape) != nullptr;
}

// --- Bodies --------------------------------------------------------------------------------

BodyId PhysicsWorld::CreateBody(const BodyDef& def) {
  // The slot is taken first because the Box2D body stores its index.
  const BodyId id = bodies_.Insert({});
  b2BodyDef bd;
  bd.type = ToB2(def.type);
  // A body is made whatever it is given, so every id stays good; a broken pose starts still at
  // the origin instead.
  const bool pose = !Refuse(Sane(def.position) && Sane(def.angleRadians), "a body's pose");
  const bool motion = !Refuse(Finite(def.linearVelocity) && std::isfinite(def.angularVelocity),
                              "a body's velocity");
  // Pose and velocity are judged apart, so a body with a broken velocity still starts at its given
  // place, only at rest.
  bd.position = pose ? ToB2(def.position) : b2Vec2_zero;
  bd.angle = pose ? def.angleRadians : 0.0f;
  bd.linearVelocity = motion ? ToB2(def.linearVelocity) : b2Vec2_zero;
  bd.angularVelocity = motion ? def.angularVelocity : 0.0f;
  bd.linearDamping = def.linearDamping;
  bd.angularDamping = def.angularDamping;
  bd.gravityScale = def.gravityScale;
  bd.fixedRotation = def.fixedRotation;
  bd.bullet = def.bullet;
  bd.enabled = def.enabled;
  bd.awake = def.awake;
  bd.allowSleep = def.allowSleep;
  bd.userData.pointer = uintptr_t(id.index);
  BodyRecord& r = bodies_[id.index];
  r.body = world_->CreateBody(&bd);
  r.userData = def.userData;
  r.gravityScale = def.gravityScale;
  r.bullet = def.bullet;
  // With no shapes yet, a dynamic body gets 1 kg here and no inertia, and each AddShape works it
  // out anew.
  UpdateMass(r);
  return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
  BodyRecord* r = Find(id);
  INK_CHECK(r, "body id is not valid");
  if (!r) return;
  // Box2D ends the body's contacts here, which still needs the shape records.
  world_->DestroyBody(r->body);
  for (uint32_t s : r->shapes) {
    // Box2D has already freed these fixtures along with the body, so the pointers are dropped, not
    // destroyed a second time.
    shapes_[s].fixtures.clear();
    FreeShapeSlot(s);
  }
  // Comes last, as the loop above still reads the shape list in this record.
  bodies_.Remove(id);
}

uint64_t PhysicsWorld::BodyUserData(BodyId body) const {
  const BodyRecord* r = Find(body);
  INK_CHECK(r);
  return r ? r->userData : 0;
}

// Box2D also drops the body's contacts on a change of type. That happens outside a step, so OnEnd
// gives their pairs a grace, and a contact still touching after the next step is not reported
// again.
void PhysicsWorld::SetBodyType(BodyId id, BodyType type) {
  BodyRecord* r = Find(id);
  INK_CHECK(r);
  if (!r || r->body->GetType() == ToB2(type)) return;
  r->body->SetType(ToB2(type));  // Box2D resets the mass here
  UpdateMass(*r);
  r->body->SetAwake(true);
}

BodyType PhysicsWorld::GetBodyType(BodyId id) const {
  b2Body* b = BodyOf(id);
  if (!b) return BodyType::Static;
  switch (b->GetType()) {
    case b2_kinematicBody:
      return BodyType::Kinematic;
    case b2_dynamicBody:
      return BodyType::Dynamic;
    default:
      return BodyType::Static;
  }
}

// Places the body at once, without sweeping it through what lies between and without touching its
// velocity. A refused pose leaves it where it was.
void PhysicsWorld::SetTransform(BodyId id, Vec2 position, float angleRadians) {
  if (Refuse(Sane(position) && Sane(angleRadians), "a body's pose")) return;
  if (b2Body* b = BodyOf(id)) b->SetTransform(ToB2(position), angleRadians);
}

Vec2 PhysicsWorld::GetPosition(BodyId id) const {
  b2Body* b = BodyOf(id);
  return b ? ToVec(b->GetPosition()) : Vec2{};
}

float PhysicsWorld::GetAngleRadians(BodyId id) const {
  b2Body* b = BodyOf(id);
  return b ? b->GetAngle() : 0.0f;
}

Vec2 PhysicsWorld::GetWorldCenter(BodyId id) const {
  b2Body* b = BodyOf(id);
  return b ? ToVec(b->GetWorldCenter()) : Vec2{};
}

void PhysicsWorld::SetLinearVelocity(BodyId id, Vec2 v) {
  if (Refuse(Finite(v), "a body's velocity")) return;
  if (b2Body* b = BodyOf(id)) b->SetLinearVelocity(ToB2(v));
}

Vec2 PhysicsWorld::GetLinearVelocity(BodyId id) const {
  b2Body* b = BodyOf(id);
  return b ? ToVec(b->GetLinearVelocity()) : Vec2{};
}

void PhysicsWorld::SetAngularVelocity(BodyId id, float w) {
  if (Refuse(std::isfinite(w), "a body's velocity")) return;
  if (b2Body* b = BodyOf(id)) b->SetAngularVelocity(w);
}

float PhysicsWorld::GetAngularVelocity(BodyId id) const {
  b2Body* b = BodyOf(id);
  return b ? b->GetAngularVelocity() : 0.0f;
}

// The value is stored as set even while the body is held, when Box2D is given 0. Setting 2 on a
// held body makes GetGravityScale return 2 at once, and the body falls at 2 after SetHeldOn
// releases it.
void PhysicsWorld::SetGravityScale(BodyId id, float scale) {
  if (Refuse(std::isfinite(scale), "a gravity scale")) return;
  BodyRecord* r = Find(id);
  if (!r) return;
  r->gravityScale = scale;
  r->body->SetGravityScale(r->heldOn.IsNull() ? scale : 0.0f);
  // Box2D does not integrate sleeping bodies, so without this a resting body would ignore its new
  // scale.
  r->body->SetAwake(true);
}

float PhysicsWorld::GetGravityScale(BodyId id) const {
  const BodyRecord* r = Find(id);
  return r ? r->gravityScale : 0.0f;
}

void PhysicsWorld::SetDamping(BodyId id, float linear, float angular) {
  if (Refuse(std::isfinite(linear) && std::isfinite(angular), "a damping")) return;
  if (b2Body* b = BodyOf(id)) {
    b->SetLinearDamping(linear);
    b->SetAngularDamping(angular);
  }
}

void PhysicsWorld::SetFixedRotation(BodyId id, bool fixed) {
  BodyRecord* r = Find(id);
  INK_CHECK(r);
  if (!r || r->body->IsFixedRotation() == fixed) return;
  r->body->SetFixedRotation(fixed);  // Box2D resets the mass here
  // Puts back our mass, since all fixtures have density 0 and Box2D's own sum would lose it. The
  // inertia also depends on the flag, as Box2D keeps none for a body that may not turn.
  UpdateMass(*r);
}

void PhysicsWorld::SetBullet(BodyId id, bool bullet) {
  BodyRecord* r = Find(id);
  if (!r) return;
  r->bullet = bullet;
  r->body->SetBullet(bullet && r->heldOn.IsNull());
}

// Marks a body as carried, or frees it with a null carrier. The gravity scale and bullet flag in
// the record are left alone, and freeing the body restores Box2D's values from them.
void PhysicsWorld::SetHeldOn(BodyId id, BodyId carrier) {
  BodyRecord* r = Find(id);
  if (!r || r->heldOn == carrier) return;
  r->heldOn = carrier;
  // Its carrier holds it up: gravity would only drag it off its pose within each step.
  r->body->SetGravityScale(carrier.IsNull() ? r->gravityScale : 0.0f);
  // Nor is it swept against what it meets: it is put back each frame, not moved there.
  r->body->SetBullet(carrier.IsNull() && r->bullet);
  // Contacts already made are filtered again at the next step.
  for (b2Fixture* f = r->body->GetFixtureList(); f; f = f->GetNext()) f->Refilter();
}

BodyId PhysicsWorld::HeldOn(BodyId id) const {
  const BodyRecord* r = Find(id);
  return r ? r->heldOn : BodyId{};
}

// Tells whether the first fixture's body is held and must pass through the other. A carried crate
// ignores its carrier and everything static, such as the floor, but still meets other moving
// bodies.
bool PhysicsWorld::HeldApart(const b2Fixture* held, const b2Fixture* other) const {
  const BodyRecord& r = bodies_[shapes_[SlotOf(held)].body];
  if (r.heldOn.IsNull()) return false;
  const b2Body* o = other->GetBody();
  if (o->GetType() == b2_staticBody) return true;
  // A carrier that was destroyed is no longer found, which leaves only the rule about static
  // bodies until SetHeldOn is called again.
  const BodyRecord* carrier = Find(r.heldOn);
  return carrier && carrier->body == o;
}

// Box2D adds the force up and uses it in the next step, so a lasting push has to be applied before
// every step. Only dynamic bodies respond; the last argument wakes a sleeping one.
void PhysicsWorld::ApplyForce(BodyId id, Vec2 force) {
  if (Refuse(Finite(force), "a force")) return;
  if (b2Body* b = BodyOf(id)) b->ApplyForceToCenter(ToB2(force), true);
}

// The point is a place in the world, so it must be within range, while the force need only be
// finite. Off the centre of mass it also turns the body.
void PhysicsWorld::ApplyForceAtPoint(BodyId id, Vec2 force, Vec2 worldPoint) {
  if (Refuse(Finite(force) && Sane(worldPoint), "a force")) return;
  if (b2Body* b = BodyOf(id)) b->ApplyForce(ToB2(force), ToB2(worldPoint), true);
}

// Changes the velocity at once, without waiting for a step: an impulse of 6 on a body of 2 kg adds
// 3 units per second.
void PhysicsWorld::ApplyImpulse(BodyId id, Vec2 impulse) {
  if (Refuse(Finite(impulse), "an impulse")) return;
  if (b2Body* b = BodyOf(id)) b->ApplyLinearImpulseToCenter(ToB2(impulse), true);
}

void PhysicsWorld::ApplyImpulseAtPoint(BodyId id, Vec2 impulse, Vec2 worldPoint) {
  if (Refuse(Finite(impulse) && Sane(worldPoint), "an impulse")) return;
  if (b2Body* b = BodyOf(id)) b->ApplyLinearImpulse(ToB2(impulse), ToB2(worldPoint), true);
}

void PhysicsWorld::ApplyTorque(BodyId id, float torque) {
  if (Refuse(std::isfinite(torque), "a torque")) return;
  if (b2Body* b = BodyOf(id)) b->ApplyTorque(torque, true);
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
  BodyRecord* r = Find(id);
  INK_CHECK(r);
  if (!r) return;
  if (Refuse(std::isfinite(mass), "a mass")) return;
  // Zero or less hands the mass back to the shapes. The finite test has to come first, because
  // std::max would return a NaN given as its first argument.
  r->explicitMass = std::max(mass, 0.0f);
  UpdateMass(*r);
}

float PhysicsWorld::GetMass(BodyId id) const {
  b2Body* b = BodyOf(id);
  return b ? b->GetMass() : 0.0f;
}

// Box2D reports inertia about the body's origin. Taking off mass times the squared distance to the
// centre of mass gives it about that centre, the value that governs turning.
float PhysicsWorld::GetInertia(BodyId id) const {
  b2Body* b = BodyOf(id);
  if (!b) return 0.0f;
  b2Vec2 c = b->GetLocalCenter();
  return b->GetInertia() - b->GetMass() * b2Dot(c, c);
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
  if (b2Body* b = BodyOf(id)) b->SetEnabled(enabled);
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
  b2Body* b = BodyOf(id);
  return b && b->IsEnabled();
}

void PhysicsWorld::SetAwake(BodyId id, bool awake) {
  if (b2Body* b = BodyOf(id)) b->SetAwake(awake);
}

bool PhysicsWorld::IsAwake(BodyId id) const {
  b2Body* b = BodyOf(id);
  return b && b->IsAwake();
}

// Adds up the masses of the enabled shapes and gives Box2D the result. It must run after anything
// that alters shapes, type or fixed rotation, because fixtures have no density and Box2D cannot
// work the mass out itself.
void PhysicsWorld::UpdateMass(BodyRecord& r) {
  if (r.body->GetType() != b2_dynamicBody) return;  // Box2D keeps the others massless
  b2MassData total{};
  total.center.SetZero();
  for (uint32_t s : r.shapes) {
    const ShapeRecord& shape = shapes_[s];
    if (!shape.enabled) continue;
    total.mass += shape.mass.mass;
    // Centres are summed weighted by mass and divided at the end: 2 kg at x = 0 and 1 kg at x = 3
    // give 3 / 3, so x = 1. Inertias add up directly because each is about the body's origin.
    total.center += shape.mass.mass * shape.mass.center;
    total.I += shape.mass.I;
  }
  if (total.mass > 0) {
    total.center *= 1.0f / total.mass;
    if (r.explicitMass > 0) {
      // An explicit mass keeps the centre and scales the inertia alike: shapes of 3 kg set to 6 kg
      // turn twice as hard.
      float scale = r.explicitMass / total.mass;
      total.mass = r.explicitMass;
      total.I *= scale;
    }
  } else {
    // Nothing with area: spread the mass over a rectangle covering the shapes.
    total.mass = r.explicitMass > 0 ? r.explicitMass : 1.0f;
    b2AABB bounds;
    bool any = false;
    b2Transform identity;
    identity.SetIdentity();
    // Goes over the fixtures, so disabled and refused shapes do not count. With no fixtures the
    // centre stays at the origin and the inertia at 0.
    for (b2Fixture* f = r.body->GetFixtureList(); f; f = f->GetNext()) {
      b2AABB box;
      f->GetShape()->ComputeAABB(&box, identity, 0);
      if (any) {
        bounds.Combine(box);
      } else {
        bounds = box;
        any = true;
      }
    }
    if (any) {
      b2Vec2 extent = bounds.upperBound - bounds.lowerBound;
      total.center = bounds.GetCenter();
      // The first term is a solid rectangle about its own centre: 1 kg over 4 by 3 units gives 25
      // / 12, about 2.08. The second moves it to the body's origin, where Box2D expects it.
      total.I = total.mass * (extent.x * extent.x + extent.y * extent.y) / 12.0f +
                total.mass * b2Dot(total.center, total.center);
    }
  }
  // Box2D wants inertia about the centre to stay positive; a point mass just won't turn.
  float centred = total.I - total.mass * b2Dot(total.center, total.center);
  // Written as a negated test so that a NaN also ends in 0. The limit grows with the mass, so
  // rounding on a heavy body does not pass for real inertia.
  if (!(centred > 1e-9f * total.mass)) total.I = 0;
  r.body->SetMassData(&total);
}

// --- Shapes --------------------------------------------------------------------------------

ShapeId PhysicsWorld::AddShape(BodyId bodyId, const ShapeDef& def) {
  // Makes the record, then the fixtures, then the mass. The id is returned even for a refused
  // shape, so callers need no separate path for it.
  if (!Find(bodyId)) {
    INK_CHECK(false, "body id is not valid");
    return {};
  }
  INK_CHECK(ValidLayer(def.layer));
  const ShapeId id = shapes_.Insert({});
  ShapeRecord& s = shapes_[id.index];
  s.body = bodyId.index;
  s.def = def;
  // The layer indexes the collision matrix and picks a mask bit, so it is forced into range even
  // if control goes on past the check.
  s.def.layer = std::clamp(def.layer, 0, kLayerCount - 1);
  s.enabled = true;
  s.mass = {};
  // A shape whose size or place is broken keeps its id but never collides nor weighs.
  s.refused = Refuse(SaneShape(def), "a shape's size or place");
  if (!s.refused) {
    s.mass = ShapeMass(s.def);
    BuildFixtures(id.index, 0);
  }
  BodyRecord& b = bodies_[bodyId.index];
  // The shape joins the list before the mass is worked out, as UpdateMass sees only listed shapes.
  b.shapes.push_back(id.index);
  UpdateMass(b);
  return id;
}

// Appends fixtures for the shape from the given segment on. It removes nothing, so the caller must
// first have destroyed the fixtures being replaced, or those pieces would exist twice.
void PhysicsWorld::BuildFixtures(uint32_t slot, int firstSegment) {
  ShapeRecord& s = shapes_[slot];
  b2Body* body = bodies_[s.body].body;
  std::vector<int> segments;
  std::vector<BuiltShape> pieces = BuildShapes(s.def, firstSegment, &segments);
  for (size_t i = 0; i < pieces.size(); ++i) {
    b2FixtureDef fd;
    // Box2D copies the shape in CreateFixture, so the pieces may go when this method returns.
    fd.shape = &AsShape(pieces[i]);
    // Mass is ours (UpdateMass); density 0 also spares Box2D a mass pass per fixture.
    fd.density = 0;
    fd.friction = s.def.friction;
    fd.restitution = s.def.restitution;
    fd.isSensor = s.def.isSensor;
    fd.userData.pointer = uintptr_t(slot);
    s.fixtures.push_back(body->CreateFixture(&fd));
    if (s.def.type == ShapeType::Edge) s.segments.push_back(segments[i]);
  }
}

// Destroys fixtures from the back until only the first ones, as many as asked, remain. The shape
// record must still be live, since Box2D reports the ended contacts during the call and OnEnd
// looks it up.
void PhysicsWorld::DestroyFixtures(ShapeRecord& s, size_t keep) {
  b2Body* body = bodies_[s.body].body;
  while (s.fixtures.size() > keep) {
    body->DestroyFixture(s.fixtures.back());
    s.fixtures.pop_back();
  }
  if (s.segments.size() > keep) s.segments.resize(keep);
}

void PhysicsWorld::FreeShapeSlot(uint32_t index) {
  shapes_.Remove(shapes_.HandleAt(index));
}

void PhysicsWorld::RemoveShape(ShapeId id) {
  ShapeRecord* s = Find(id);
  INK_CHECK(s, "shape id is not valid");
  if (!s) return;
  // Fixtures go before the slot is freed, and the mass is worked out last, when the shape is off
  // the list.
  DestroyFixtures(*s, 0);
  BodyRecord& b = bodies_[s->body];
  std::erase(b.shapes, id.index);
  FreeShapeSlot(id.index);
  UpdateMass(b);
}

BodyId PhysicsWorld::ShapeBody(ShapeId id) const {
  const ShapeRecord* s = Find(id);
  INK_CHECK(s);
  if (!s) return {};
  // The slot alone is enough to rebuild the full id, because a body takes its shapes with it and
  // so outlives them.
  return bodies_.HandleAt(s->body);
}

uint64_t PhysicsWorld::ShapeUserData(ShapeId id) const {
  const ShapeRecord* s = Find(id);
  INK_CHECK(s);
  return s ? s->def.userData : 0;
}

const ShapeDef& PhysicsWorld::GetShapeDef(ShapeId id) const {
  // The result is a reference, so a stale id needs an object that lasts beyond the call.
  static const ShapeDef kNone;
  const ShapeRecord* s = Find(id);
  INK_CHECK(s);
  return s ? s->def : kNone;
}

int PhysicsWorld::ShapeCount(BodyId id) const {
  const BodyRecord* r = Find(id);
  INK_CHECK(r);
  return r ? int(r->shapes.size()) : 0;
}

// Rebuilds only from the first changed segment on. Fixtures before it stay, and with them their
// contacts, so a body resting there is not disturbed when a long edge grows at its end. One bad
// point refuses the whole list and leaves the old one in place.
void PhysicsWorld::SetEdgePoints(ShapeId id, std::span<const Vec2> points) {
  ShapeRecord* s = Find(id);
  INK_CHECK(s && s->def.type == ShapeType::Edge);
  if (!s || s->def.type != ShapeType::Edge) return;
  for (Vec2 p : points)
    if (Refuse(Sane(p + s->def.offset), "a shape's size or place")) return;
  if (s->refused) {
    // Good points at last: the shape is built whole.
    s->def.points.assign(points.begin(), points.end());
    // The whole definition is tested again, as a broken radius or material may still be there even
    // though the points are now good.
    s->refused = !SaneShape(s->def);
    if (!s->refused && s->enabled) BuildFixtures(id.index, 0);
    UpdateMass(bodies_[s->body]);
    return;
  }
  const std::vector<Vec2>& old = s->def.points;
  size_t same = 0;
  while (same < old.size() && same < points.size() && old[same] == points[same]) ++same;
  // Segment i joins points i and i+1; it survives when both are unchanged.
  int firstChanged = std::max(int(same) - 1, 0);
  // Counted by segment number, not by point. Going from A B C D to A B X D gives two equal points,
  // so segment 0 stays and building restarts at 1. Adding a fifth point to the same four keeps
  // segments 0 to 2 and builds only segment 3.
  size_t keep = 0;
  while (keep < s->segments.size() && s->segments[keep] < firstChanged) ++keep;
  s->def.points.assign(points.begin(), points.end());
  // A disabled edge has no fixtures and just stores the points; SetShapeEnabled later builds it
  // whole from them.
  if (s->enabled) {
    DestroyFixtures(*s, keep);
    BuildFixtures(id.index, firstChanged);
  }
  // A body whose shapes have no area takes its inertia from the bounds of its fixtures, which may
  // have changed here.
  UpdateMass(bodies_[s->body]);
}

void PhysicsWorld::SetShapeLayer(ShapeId id, int layer) {
  ShapeRecord* s = Find(id);
  INK_CHECK(s && ValidLayer(layer));
  if (!s || !ValidLayer(layer) || s->def.layer == layer) return;
  s->def.layer = layer;
  for (b2Fixture* f : s->fixtures) f->Refilter();
}

int PhysicsWorld::GetShapeLayer(ShapeId id) const {
  const ShapeRecord* s = Find(id);
  INK_CHECK(s);
  return s ? s->def.layer : 0;
}

// Fixtures are switched in place, not rebuilt. The mass is taken again from the definition, so the
// flag must be stored there first.
void PhysicsWorld::SetShapeSensor(ShapeId id, bool isSensor) {
  ShapeRecord* s = Find(id);
  INK_CHECK(s);
  if (!s || s->def.isSensor == isSensor) return;
  s->def.isSensor = isSensor;
  for (b2Fixture* f : s->fixtures) f->SetSensor(isSensor);
  if (!s->refused) s->mass = ShapeMass(s->def);
  UpdateMass(bodies_[s->body]);
}

void PhysicsWorld::SetShapeEnabled(ShapeId id, bool enabled) {
  ShapeRecord* s = Find(id);
  INK_CHECK(s);
  if (!s || s->enabled == enabled) return;
  s->enabled = enabled;
  // The flag is still recorded for a refused shape, since SetEdgePoints reads it to decide whether
  // to build once the points are good.
  if (s->refused) {
    // Nothing to build or tear down.
  } else if (enabled) {
    BuildFixtures(id.index, 0);
  } else {
    DestroyFixtures(*s, 0);
  }
  UpdateMass(bodies_[s->body]);
}

bool PhysicsWorld::IsShapeEnabled(ShapeId id) const {
  const ShapeRecord* s = Find(id);
  INK_CHECK(s);
  return s && s->enabled;
}

// --- Contacts ------------------------------------------------------------------------------

void PhysicsWorld::OnBegin(b2Fixture* fa, b2Fixture* fb, b2Contact* contact) {
  uint32_t ia = SlotOf(fa), ib = SlotOf(fb);
  uint32_t lo = std::min(ia, ib), hi = std::max(ia, ib);
  uint32_t genLo = shapes_.HandleAt(lo).generation, genHi = shapes_.HandleAt(hi).generation;
  PairState& pair = pairs_[uint64_t(lo) << 32 | hi];
  // Slots are reused, so an entry left by destroyed shapes may have the same key. Different
  // generations reveal it, and the count starts over instead of hiding the new pair's first
  // contact.
  if (pair.genLow != genLo || pair.genHigh != genHi) pair = {genLo, genHi, 0, false};
  // Shapes made of several fixtures (edges) touch once, however many pieces touch.
  bool fresh = pair.touching == 0 && !pair.grace;
  // A box across two pieces of an edge counts 1, then 2, and sends one event. Clearing the grace
  // shows that a contact cut by an edit has come back, without an event.
  ++pair.touching;
  pair.grace = false;
  if (!fresh) return;

  const ShapeRecord& sa = shapes_[ia];
  const ShapeRecord& sb = shapes_[ib];
  b2Body* ba = fa->GetBody();
  b2Body* bb = fb->GetBody();
  ContactBegin e;
  e.shapeA = shapes_.HandleAt(ia);
  e.shapeB = shapes_.HandleAt(ib);
  e.bodyA = bodies_.HandleAt(sa.body);
  e.bodyB = bodies_.HandleAt(sb.body);
  e.userDataA = sa.def.userData;
  e.userDataB = sb.def.userData;
  e.isSensor = fa->IsSensor() || fb->IsSensor();
  int count = contact->GetManifold()->pointCount;
  if (!e.isSensor && count > 0) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    b2Vec2 p = wm.points[0];
    // Two contact points, as when a box lands flat, are reported as the middle of the two.
    if (count == 2) p = 0.5f * (wm.points[0] + wm.points[1]);
    e.hasPoint = true;
    e.point = ToVec(p);
    e.normal = ToVec(wm.normal);
    // Velocity of B as seen from A at the contact point, so spin counts too. It is read before
    // Box2D solves this contact, which makes it the speed of the impact. The normal also points
    // from A to B.
    e.relativeVelocity =
        ToVec(bb->GetLinearVelocityFromWorldPoint(p) - ba->GetLinearVelocityFromWorldPoint(p));
  } else {
    // Sensors have no manifold, so there is no point or normal, and the speeds of the two centres
    // of mass are compared.
    e.relativeVelocity = ToVec(bb->GetLinearVelocity() - ba->GetLinearVelocity());
  }
  events_.push_back(e);
}

void PhysicsWorld::OnEnd(b2Fixture* fa, b2Fixture* fb) {
  uint32_t ia = SlotOf(fa), ib = SlotOf(fb);
  uint32_t lo = std::min(ia, ib), hi = std::max(ia, ib);
  auto it = pairs_.find(uint64_t(lo) << 32 | hi);
  if (it == pairs_.end()) return;
  PairState& pair = it->second;
  // The entry belongs to other shapes that used these slots, so its count must not be touched.
  if (pair.genLow != shapes_.HandleAt(lo).generation ||
      pair.genHigh != shapes_.HandleAt(hi).generation)
    return;
  if (--pair.touching > 0) return;
  pair.touching = 0;
  // Outside the step the caller is rebuilding or switching something off; if the shapes still
  // touch after the next step it is the same contact, not a new one.
  if (stepping_) {
    pairs_.erase(it);
  } else {
    pair.grace = true;
  }
}

// --- Queries -------------------------------------------------------------------------------

bool PhysicsWorld::Passes(const b2Fixture* f, uint32_t mask, bool includeSensors) const {
  // Shared by all the queries: sensors are dropped unless asked for, and the layer of the shape
  // must have its bit set in the mask.
  if (!includeSensors && f->IsSensor()) return false;
  return (mask & LayerBit(shapes_[SlotOf(f)].def.layer)) != 0;
}

namespace {

// Collects the slots of shapes that overlap a probe. Box2D calls QueryCallback for each proxy
// whose box meets the query box, and returning true goes on with the search.
struct OverlapQuery {
  const b2BroadPhase* broadPhase;
  const b2Shape* probe;
  b2Transform probeXf;
  std::function<bool(const b2Fixture*)> passes;
  std::vector<uint32_t> found;

  bool QueryCallback(int32 proxyId) {
    auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
    const b2Fixture* f = proxy->fixture;
    if (!passes(f)) return true;
    // The broad phase keeps boxes larger than the shapes, so a proxy found is only a candidate and
    // the real outlines have to be tested.
    if (b2TestOverlap(probe, 0, f->GetShape(), proxy->childIndex, probeXf,
                      f->GetBody()->GetTransform())) {
      found.push_back(SlotOf(f));
    }
    return true;
  }
};

// Gathers ray hits, either the nearest one or one for each fixture hit. The value returned to
// Box2D is the new length limit of the ray, as a fraction of the whole.
struct RayQuery {
  const b2BroadPhase* broadPhase;
  std::function<bool(const b2Fixture*)> passes;
  bool nearestOnly;
  struct Hit {
    const b2Fixture* fixture;
    float fraction;
    b2Vec2 normal;
  };
  std::vector<Hit> hits;

  float RayCastCallback(const b2RayCastInput& input, int32 proxyId) {
    auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
    const b2Fixture* f = proxy->fixture;
    // Handing back the limit unchanged ignores this fixture. Returning 0 would end the whole cast.
    if (!passes(f)) return input.maxFraction;
    b2RayCastOutput out;
    if (!RayCastShape(*f->GetShape(), f->GetBody()->GetTransform(), input, &out)) {
      return input.maxFraction;
    }
    if (!nearestOnly) {
      hits.push_back({f, out.fraction, out.normal});
      return input.maxFraction;
    }
    // Equal distances go to the lower id, so the answer does not hang on tree order.
    if (hits.empty() || out.fraction < hits[0].fraction ||
        (out.fraction == hits[0].fraction && SlotOf(f) < SlotOf(hits[0].fixture))) {
      hits.assign(1, {f, out.fraction, out.normal});
    }
    // Shortens the ray to this hit: after one at 0.25 on a ray of 100 units, boxes more than 25
    // units away are skipped.
    return out.fraction;
  }
};

}  // namespace

std::vector<ShapeId> PhysicsWorld::OverlapCircle(Vec2 center, float radius, uint32_t mask,
                                                 bool includeSensors) const {
  if (Refuse(Sane(center) && std::isfinite(radius) && radius <= kFarthest, "a query")) return {};
  b2CircleShape probe;
  probe.m_p.SetZero();
  // A negative radius counts as 0, which makes this a point test, as OverlapPoint uses it.
  probe.m_radius = std::max(radius, 0.0f);
  OverlapQuery q{&world_->GetContactManager().m_broadPhase, &probe, {}, {}, {}};
  q.probeXf.Set(ToB2(center), 0);
  q.passes = [&](const b2Fixture* f) { return Passes(f, mask, includeSensors); };
  b2AABB box;
  box.lowerBound = ToB2(center) - b2Vec2(probe.m_radius, probe.m_radius);
  box.upperBound = ToB2(center) + b2Vec2(probe.m_radius, probe.m_radius);
  q.broadPhase->Query(&q, box);
  // An edge is found once for each piece touched, so slots 5, 2, 5 become 2, 5. Sorting also makes
  // the result independent of the order of Box2D's tree.
  std::sort(q.found.begin(), q.found.end());
  q.found.erase(std::unique(q.found.begin(), q.found.end()), q.found.end());
  std::vector<ShapeId> out;
  out.reserve(q.found.size());
  for (uint32_t slot : q.found) out.push_back(shapes_.HandleAt(slot));
  return out;
}

std::vector<ShapeId> PhysicsWorld::OverlapPoint(Vec2 point, uint32_t mask,
                                                bool includeSensors) const {
  return OverlapCircle(point, 0.0f, mask, includeSensors);
}

std::optional<RayHit> PhysicsWorld::RayCast(Vec2 origin, Vec2 direction, float maxDistance,
                                            uint32_t mask, bool includeSensors) const {
  if (Refuse(Sane(origin) && Finite(direction) && std::isfinite(maxDistance), "a query"))
    return std::nullopt;
  Vec2 dir = direction.Normalized();
  // A direction with no length or a distance that is not positive gives no hit, even if the origin
  // lies inside a shape.
  if (dir == Vec2{} || !(maxDistance > 0)) return std::nullopt;
  // Keeps the far end of the ray in numbers Box2D can handle. Twice the limit still reaches from
  // one side of the allowed range to the other along an axis. Fractions are then of this capped
  // distance.
  maxDistance = std::min(maxDistance, 2 * kFarthest);
  RayQuery q{&world_->GetContactManager().m_broadPhase, {}, true, {}};
  q.passes = [&](const b2Fixture* f) { return Passes(f, mask, includeSensors); };
  b2RayCastInput input{ToB2(origin), ToB2(origin + dir * maxDistance), 1.0f};
  q.broadPhase->RayCast(&q, input);
  if (q.hits.empty()) return std::nullopt;
  const auto& h = q.hits[0];
  uint32_t slot = SlotOf(h.fixture);
  const ShapeRecord& s = shapes_[slot];
  // A fraction of 0.25 on a cast of 20 units means a distance of 5 and a point 5 units from the
  // origin.
  return RayHit{shapes_.HandleAt(slot),
                bodies_.HandleAt(s.body),
                s.def.userData,
                origin + dir * (maxDistance * h.fraction),
                ToVec(h.normal),
                maxDistance * h.fraction,
                h.fraction};
}

std::vector<RayHit> PhysicsWorld::RayCastAll(Vec2 origin, Vec2 direction, float maxDistance,
                                             uint32_t mask, bool includeSensors) const {
  std::vector<RayHit> out;
  if (Refuse(Sane(origin) && Finite(direction) && std::isfinite(maxDistance), "a query"))
    return out;
  Vec2 dir = direction.Normalized();
  if (dir == Vec2{} || !(maxDistance > 0)) return out;
  maxDistance = std::min(maxDistance, 2 * kFarthest);
  // Here the ray is never shortened, as each hit beyond the first is wanted too.
  RayQuery q{&world_->GetContactManager().m_broadPhase, {}, false, {}};
  q.passes = [&](const b2Fixture* f) { return Passes(f, mask, includeSensors); };
  b2RayCastInput input{ToB2(origin), ToB2(origin + dir * maxDistance), 1.0f};
  q.broadPhase->RayCast(&q, input);
  // Nearest first; a shape of many pieces keeps only its nearest piece.
  std::sort(q.hits.begin(), q.hits.end(), [](const auto& a, const auto& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return SlotOf(a.fixture) < SlotOf(b.fixture);
  });
  std::vector<uint32_t> seen;
  for (const auto& h : q.hits) {
    uint32_t slot = SlotOf(h.fixture);
    // Hits are sorted by now, so the first one of a slot is its nearest. Slot 4 at 0.2, slot 1 at
    // 0.3 and slot 4 at 0.6 give shapes 4 and 1.
    if (std::find(seen.begin(), seen.end(), slot) != seen.end()) continue;
    seen.push_back(slot);
    const ShapeRecord& s = shapes_[slot];
    out.push_back(RayHit{shapes_.HandleAt(slot), bodies_.HandleAt(s.body), s.def.userData,
                         origin + dir * (maxDistance * h.fraction), ToVec(h.normal),
                         maxDistance * h.fraction, h.fraction});
  }
  return out;
}

namespace {

// Keeps the first thing a moving circle touches. A box query returns candidates in no order of
// distance, so each one is swept in full and compared with the best so far. A null fixture means
// nothing was hit yet.
struct CircleCastQuery {
  const b2BroadPhase* broadPhase;
  std::function<bool(const b2Fixture*)> passes;
  b2Vec2 origin, direction;
  float radius, maxDistance;
  const b2Fixture* fixture = nullptr;
  CircleCastHit best;

  bool QueryCallback(int32 proxyId) {
    auto* proxy = static_cast<b2FixtureProxy*>(broadPhase->GetUserData(proxyId));
    const b2Fixture* f = proxy->fixture;
    if (!passes(f)) return true;
    CircleCastHit hit;
    if (!CircleCastShape(*f->GetShape(), proxy->childIndex, f->GetBody()->GetTransform(), origin,
                         radius, direction, maxDistance, &hit))
      return true;
    // Equal distances go to the lower id, so the answer does not hang on tree order.
    if (!fixture || hit.distance < best.distance ||
        (hit.distance == best.distance && SlotOf(f) < SlotOf(fixture))) {
      fixture = f;
      best = hit;
    }
    return true;
  }
};

}  // namespace

std::optional<RayHit> PhysicsWorld::CircleCast(Vec2 origin, float radius, Vec2 direction,
                                               float maxDistance, uint32_t mask,
                                               bool includeSensors) const {
  if (Refuse(Sane(origin) && Finite(direction) && Sane(radius) && std::isfinite(maxDistance),
             "a query"))
    return std::nullopt;
  Vec2 dir = direction.Normalized();
  // A cast without a direction or length finds nothing here, so a caller that wants an overlap at
  // the origin has to ask OverlapCircle.
  if (dir == Vec2{} || !(maxDistance > 0) || !std::isfinite(maxDistance)) return std::nullopt;
  maxDistance = std::min(maxDistance, 2 * kFarthest);
  radius = std::max(radius, 0.0f);
  CircleCastQuery q{&world_->GetContactManager().m_broadPhase,
                    {},
                    ToB2(origin),
                    ToB2(dir),
                    radius,
                    maxDistance,
                    nullptr,
                    {}};
  q.passes = [&](const b2Fixture* f) { return Passes(f, mask, includeSensors); };
  // Every piece the swept circle can reach lies in the box around its start and end.
  Vec2 end = origin + dir * maxDistance;
  b2AABB box;
  // A circle of radius 1 going from (0, 0) to (10, 0) searches from (-1, -1) to (11, 1). On a
  // slanted path the box takes in much that the circle misses, which the exact sweep then rejects.
  box.lowerBound = b2Vec2(std::min(origin.x, end.x) - radius, std::min(origin.y, end.y) - radius);
  box.upperBound = b2Vec2(std::max(origin.x, end.x) + radius, std::max(origin.y, end.y) + radius);
  q.broadPhase->Query(&q, box);
  if (!q.fixture) return std::nullopt;
  uint32_t slot = SlotOf(q.fixture);
  const ShapeRecord& s = shapes_[slot];
  return RayHit{shapes_.HandleAt(slot),       bodies_.HandleAt(s.body), s.def.userData,
                ToVec(q.best.point),          ToVec(q.best.normal),     q.best.distance,
                q.best.distance / maxDistance};
}

// Pushes each enabled dynamic body whose centre of mass lies within the radius and returns how
// many there were. A large body whose edge is inside but whose centre is not stays untouched. The
// push acts on the centre of mass, so it adds no spin.
int PhysicsWorld::ApplyExplosion(Vec2 center, float radius, float strength, Falloff falloff) {
  if (Refuse(Sane(center) && std::isfinite(radius) && std::isfinite(strength), "an explosion"))
    return 0;
  if (!(radius > 0)) return 0;
  int pushed = 0;
  bodies_.ForEach([&](BodyId, BodyRecord& r) {
    b2Body* b = r.body;
    if (b->GetType() != b2_dynamicBody || !b->IsEnabled()) return;
    Vec2 away = ToVec(b->GetWorldCenter()) - center;
    float distance = away.Length();
    // A body exactly at the centre has no direction to be pushed in.
    if (distance >= radius || distance < 1e-6f) return;
    float scale = falloff == Falloff::Linear ? 1.0f - distance / radius : 1.0f;
    // Dividing by the distance turns the offset into a unit direction. With strength 50, radius 10
    // and a body 4 units away, linear falloff gives 0.6 and an impulse of 30; without falloff it
    // is 50. As an impulse, it moves heavy bodies less.
    b->ApplyLinearImpulseToCenter(ToB2(away * (strength * scale / distance)), true);
    ++pushed;
  });
  return pushed;
}

}  // namespace ink::phys
