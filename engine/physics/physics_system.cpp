/*
 * Keeps a physics world in step with the Rigidbody2D and Collider2D components of a runtime.
 * Components register by id, and Sync pushes their fields and transforms into the world. FixedStep
 * syncs, turns move targets into velocities, steps the world, writes solved poses back to the
 * transforms and then delivers contact callbacks. Queries sync first too, so they see edits made
 * since the last step. Each component's state records what was last built or written, and
 * comparing against it tells game edits from the solver's own results.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"

namespace ink {

namespace {
constexpr float kPoseEpsilon = 1e-5f;

phys::BodyType ToPhys(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Dynamic:
      return phys::BodyType::Dynamic;
    case RigidbodyType2D::Kinematic:
      return phys::BodyType::Kinematic;
    case RigidbodyType2D::Static:
      return phys::BodyType::Static;
  }
  return phys::BodyType::Dynamic;
}

bool Near(Vec2 a, Vec2 b) {
  return std::fabs(a.x - b.x) < kPoseEpsilon && std::fabs(a.y - b.y) < kPoseEpsilon;
}
bool NearAngle(float a, float b) {
  // Both angles are in degrees, so the tolerance is a thousandth of a degree.
  return std::fabs(DeltaAngle(a, b)) < 1e-3f;
}
bool Near(Vec3 a, Vec3 b) {
  return std::fabs(a.x - b.x) < kPoseEpsilon && std::fabs(a.y - b.y) < kPoseEpsilon &&
         std::fabs(a.z - b.z) < kPoseEpsilon;
}
}  // namespace

PhysicsSystem::PhysicsSystem(Runtime& rt)
    : rt_(rt), world_(std::make_unique<phys::PhysicsWorld>()) {}

PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::Get() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<PhysicsSystem>() : nullptr;
}

// Creates the system on first use, whereas Get only looks it up. Destructors go through Get, so
// tearing down a collider cannot bring a new system into being.
PhysicsSystem& PhysicsSystem::Of(Runtime& rt) {
  PhysicsSystem* ps = rt.GetSystem<PhysicsSystem>();
  return ps ? *ps : *rt.AddSystem(std::make_unique<PhysicsSystem>(rt));
}

void PhysicsSystem::SetLayersCollide(int a, int b, bool collide) {
  // The system keeps its own copy because a scene load replaces the world, and the new one is
  // given this matrix.
  matrix_.Set(a, b, collide);
  world_->SetCollisionMatrix(matrix_);
}

void PhysicsSystem::Track(Rigidbody2D& rb) {
  // Enabling a component again must not list it twice. It keeps its first place, and Sync creates
  // bodies in this order.
  if (std::find(bodies_.begin(), bodies_.end(), rb.componentId()) == bodies_.end())
    bodies_.push_back(rb.componentId());
}

void PhysicsSystem::Track(Collider2D& c) {
  if (std::find(colliders_.begin(), colliders_.end(), c.componentId()) == colliders_.end())
    colliders_.push_back(c.componentId());
}

void PhysicsSystem::Release(Rigidbody2D& rb) {
  if (world_->IsValid(rb.state_->body)) world_->DestroyBody(rb.state_->body);
  rb.state_->body = {};
  bodies_.erase(std::remove(bodies_.begin(), bodies_.end(), rb.componentId()), bodies_.end());
}

void PhysicsSystem::Release(Collider2D& c) {
  // Comes first because it needs the shape ids and the attached body, whose mass has to be worked
  // out again without these shapes.
  RemoveShapes(c);
  if (world_->IsValid(c.state_->ownStaticBody)) world_->DestroyBody(c.state_->ownStaticBody);
  c.state_->ownStaticBody = {};
  colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), c.componentId()),
                   colliders_.end());
}

void PhysicsSystem::RemoveShapes(Collider2D& c) {
  for (phys::ShapeId s : c.state_->shapes)
    if (world_->IsValid(s)) world_->RemoveShape(s);
  // Only a collider that had shapes can have added to the body's mass. The new mass is set later,
  // in Sync.
  if (!c.state_->shapes.empty())
    if (auto* rb = c.attachedRigidbody()) rb->state_->massDirty = true;
  c.state_->shapes.clear();
}

Collider2D* PhysicsSystem::ColliderOf(phys::ShapeId shape) const {
  if (!world_->IsValid(shape)) return nullptr;
  // The user data is the collider's packed component id, written by SyncCollider. A collider
  // destroyed in the meantime resolves to null.
  return static_cast<Collider2D*>(rt_.ResolveComponent(UnpackId(world_->ShapeUserData(shape))));
}

void PhysicsSystem::SyncBody(Rigidbody2D& rb) {
  auto& st = *rb.state_;
  Transform& t = rb.transform();
  Vec2 pos = t.position().xy();
  float rot = t.rotation();
  // True for a new rigidbody and also after a scene load, when the old id means nothing in the new
  // world. Marking the settings dirty makes the block below run for both.
  if (!world_->IsValid(st.body)) {
    phys::BodyDef def;
    def.type = ToPhys(rb.bodyType);
    def.position = pos;
    def.angleRadians = rot * kDeg2Rad;
    def.userData = PackId(rb.componentId());
    def.allowSleep = rb.canSleep;
    st.body = world_->CreateBody(def);
    // Recording the starting pose keeps the jump check below from firing for a body just created
    // in place.
    st.lastPosition = pos;
    st.lastRotation = rot;
    st.settingsDirty = true;
    st.massDirty = true;
  }
  if (st.settingsDirty) {
    world_->SetBodyType(st.body, ToPhys(rb.bodyType));
    world_->SetGravityScale(st.body, rb.gravityScale);
    world_->SetDamping(st.body, rb.linearDrag, rb.angularDrag);
    world_->SetFixedRotation(st.body, rb.freezeRotation);
    world_->SetBullet(st.body, rb.continuous);
    st.settingsDirty = false;
    // The mass is applied again after a settings change, but only in the last pass of Sync, once
    // the colliders have put their shapes on the body.
    st.massDirty = true;
  }
  // A body that is switched off stays in the world and keeps its id and shapes, so switching it on
  // again needs no rebuild.
  bool on = rb.simulated && rb.isActiveAndEnabled();
  if (world_->IsEnabled(st.body) != on) world_->SetEnabled(st.body, on);
  // Game code moved the object: the body jumps there.
  if (!Near(pos, st.lastPosition) || !NearAngle(rot, st.lastRotation)) {
    world_->SetTransform(st.body, pos, rot * kDeg2Rad);
    // A moved body must meet what it now touches, even if it had gone to sleep.
    if (rb.bodyType != RigidbodyType2D::Static) world_->SetAwake(st.body, true);
    st.lastPosition = pos;
    st.lastRotation = rot;
  }
}

void PhysicsSystem::SyncCollider(Collider2D& c) {
  auto& st = *c.state_;
  if (!c.isActiveAndEnabled()) {
    RemoveShapes(c);
    // The collider's own static body is only disabled, and is enabled again and reused when the
    // collider comes back.
    if (world_->IsValid(st.ownStaticBody)) world_->SetEnabled(st.ownStaticBody, false);
    return;
  }
  Object& o = c.object();
  Rigidbody2D* rb = o.GetComponentInParent<Rigidbody2D>();
  // Shapes need a body to go on, so a rigidbody that the first pass of Sync did not give one gets
  // it here.
  if (rb && !world_->IsValid(rb->state_->body)) SyncBody(*rb);
  phys::BodyId target;
  Vec2 relPos;
  float relRot = 0;
  if (rb) {
    target = rb->state_->body;
    if (&rb->object() != &o) {
      Transform& bt = rb->transform();
      // Pose of the collider's object in the body's frame. With the body at (2, 0) turned 90
      // degrees and the object at (2, 3), the difference (0, 3) is turned back by 90 to (3, 0). On
      // the body's own object the pose stays zero.
      relPos = Rotate(o.transform().position().xy() - bt.position().xy(), -bt.rotation());
      relRot = o.transform().rotation() - bt.rotation();
    }
    // The collider has gained a rigidbody. Destroying the static body takes its shapes along, so
    // their ids are just forgotten.
    if (world_->IsValid(st.ownStaticBody)) {
      world_->DestroyBody(st.ownStaticBody);
      st.ownStaticBody = {};
      st.shapes.clear();
    }
  } else {
    Vec2 pos = o.transform().position().xy();
    float rot = o.transform().rotation();
    if (!world_->IsValid(st.ownStaticBody)) {
      phys::BodyDef def;
      def.type = phys::BodyType::Static;
      def.position = pos;
      def.angleRadians = rot * kDeg2Rad;
      st.ownStaticBody = world_->CreateBody(def);
      st.shapes.clear();
    } else {
      world_->SetEnabled(st.ownStaticBody, true);
      // Compared with the world's own pose, since the solver does not move static bodies. One that
      // has not moved is left untouched.
      if (!Near(world_->GetPosition(st.ownStaticBody), pos) ||
          !NearAngle(world_->GetAngleRadians(st.ownStaticBody) * kRad2Deg, rot))
        world_->SetTransform(st.ownStaticBody, pos, rot * kDeg2Rad);
    }
    target = st.ownStaticBody;
  }
  st.attachedTo = rb ? rb->componentId() : Id{};

  // Shapes on a body that went away went with it.
  bool shapesGone = !st.shapes.empty() && !world_->IsValid(st.shapes.front());
  if (shapesGone) st.shapes.clear();

  // Folds offset, density and material into the geometry hash. Layer and trigger stay out of it
  // because they can be changed on live shapes, without a rebuild.
  uint64_t hash = c.GeometryHash();
  for (float f : {c.offset.x, c.offset.y, c.density, c.friction, c.bounciness})
    hash = HashFloat(hash, f);
  Vec3 scale = o.transform().lossyScale();
  int layer = o.layer();
  // An empty shape list never counts as the same body, so a collider that lost its shapes is built
  // again even if its fields did not change.
  bool sameBody = st.body == target && !st.shapes.empty();
  bool sameGeometry = sameBody && hash == st.builtHash && Near(relPos, st.builtPos) &&
                      NearAngle(relRot, st.builtRot) && Near(scale, st.builtScale) && !st.dirty;
  if (sameGeometry) {
    if (layer != st.builtLayer) {
      for (phys::ShapeId s : st.shapes) world_->SetShapeLayer(s, layer);
      st.builtLayer = layer;
    }
    if (c.isTrigger != st.builtTrigger) {
      for (phys::ShapeId s : st.shapes) world_->SetShapeSensor(s, c.isTrigger);
      st.builtTrigger = c.isTrigger;
    }
    return;
  }

  std::vector<phys::ShapeDef> defs;
  c.Shapes(defs, scale);
  for (auto& d : defs) {
    // Turns first, then shifts: an offset of (1, 0) with relRot 90 and relPos (3, 0) ends at (3,
    // 1). Scale was already applied by Shapes, in the object's own axes.
    d.offset = relPos + Rotate(d.offset, relRot);
    d.angleRadians += relRot * kDeg2Rad;
    for (Vec2& p : d.points) p = relPos + Rotate(p, relRot);
    d.layer = layer;
    d.isSensor = c.isTrigger;
    d.density = c.density;
    d.friction = c.friction;
    d.restitution = c.bounciness;
    // The way back from a shape to its component, read by ColliderOf and by contact events.
    d.userData = PackId(c.componentId());
  }
  // A growing edge keeps its shape (and its contacts) and only gains segments.
  if (sameBody && defs.size() == 1 && st.shapes.size() == 1 &&
      defs[0].type == phys::ShapeType::Edge &&
      world_->GetShapeDef(st.shapes[0]).type == phys::ShapeType::Edge &&
      world_->GetShapeDef(st.shapes[0]).edgeRadius == defs[0].edgeRadius &&
      layer == st.builtLayer && c.isTrigger == st.builtTrigger && Near(relPos, st.builtPos) &&
      NearAngle(relRot, st.builtRot) && Near(scale, st.builtScale)) {
    world_->SetEdgePoints(st.shapes[0], defs[0].points);
  } else {
    if (sameBody) RemoveShapes(c);
    st.shapes.clear();
    for (auto& d : defs) st.shapes.push_back(world_->AddShape(target, d));
  }
  // Only flagged here, so a body with many changed colliders has its mass worked out once, at the
  // end of Sync.
  if (rb) rb->state_->massDirty = true;
  // From here on, record what was built. The next sync compares against these values and returns
  // early when nothing differs.
  st.body = target;
  st.builtHash = hash;
  st.builtPos = relPos;
  st.builtRot = relRot;
  st.builtScale = scale;
  st.builtLayer = layer;
  st.builtTrigger = c.isTrigger;
  st.dirty = false;
}

// The order of the passes matters: colliders need bodies to attach to, and mass can be set only
// after the shapes are on. Ids that no longer resolve are skipped.
void PhysicsSystem::Sync() {
  for (size_t i = 0; i < bodies_.size(); ++i)
    if (auto* rb = static_cast<Rigidbody2D*>(rt_.ResolveComponent(bodies_[i]))) SyncBody(*rb);
  for (size_t i = 0; i < colliders_.size(); ++i)
    if (auto* c = static_cast<Collider2D*>(rt_.ResolveComponent(colliders_[i]))) SyncCollider(*c);
  for (size_t i = 0; i < bodies_.size(); ++i) {
    auto* rb = static_cast<Rigidbody2D*>(rt_.ResolveComponent(bodies_[i]));
    if (!rb || !world_->IsValid(rb->state_->body)) continue;
    auto& st = *rb->state_;
    if (st.massDirty) {
      // With auto mass the world is given 0 in place of the mass field.
      world_->SetMass(st.body, rb->useAutoMass ? 0.0f : rb->mass);
      st.massDirty = false;
    }
    // After every body exists: the carrier's may be new in this sync.
    if (st.held || !st.heldOn.IsNull()) {
      // The held flag keeps this running once more after heldOn is cleared or its body is gone:
      // the carrier stays null, the world's hold is lifted, the flag drops, and with heldOn null
      // later syncs skip the block.
      phys::BodyId carrier;
      if (auto* c = static_cast<Rigidbody2D*>(rt_.ResolveComponent(st.heldOn)))
        carrier = c->state_->body;
      if (world_->HeldOn(st.body) != carrier) world_->SetHeldOn(st.body, carrier);
      st.held = !carrier.IsNull();
    }
  }
}

// A live body with clean settings needs only its own pose and enabled state brought up to date.
// Otherwise the full sync runs, because a new body has neither its shapes nor its mass until the
// later passes.
void PhysicsSystem::SyncForForce(Rigidbody2D& rb) {
  if (world_->IsValid(rb.state_->body) && !rb.state_->settingsDirty)
    SyncBody(rb);
  else
    Sync();
}

void PhysicsSystem::OnSceneLoaded(Id) {
  // Bodies still tracked (kept across loads) are rebuilt in the new world at the next sync:
  // their old ids are never valid there.
  Vec2 gravity = world_->Gravity();
  // Gravity is read from the old world before it is replaced, so a value set by the game carries
  // over to the next scene along with the collision matrix.
  world_ = std::make_unique<phys::PhysicsWorld>(gravity);
  world_->SetCollisionMatrix(matrix_);
  for (Id id : bodies_)
    if (auto* rb = static_cast<Rigidbody2D*>(rt_.ResolveComponent(id))) {
      rb->state_->settingsDirty = true;
      rb->state_->massDirty = true;
    }
  for (Id id : colliders_)
    if (auto* c = static_cast<Collider2D*>(rt_.ResolveComponent(id))) c->state_->dirty = true;
}

void PhysicsSystem::FixedStep(double dt) {
  Sync();
  // Kinematic moves become velocities for this step, so they carry what rests on them.
  for (Id id : bodies_) {
    auto* rb = static_cast<Rigidbody2D*>(rt_.ResolveComponent(id));
    if (!rb || !world_->IsValid(rb->state_->body)) continue;
    auto& st = *rb->state_;
    if (st.hasMoveTarget) {
      // The velocity that covers the distance in exactly one step: a target 0.1 units away with dt
      // 0.02 gives 5 units per second.
      world_->SetLinearVelocity(st.body,
                                (st.moveTarget - world_->GetPosition(st.body)) / float(dt));
      // The target is used once. The flag tells WriteBack to stop the body after the step.
      st.hasMoveTarget = false;
      st.movedByTarget = true;
    }
    if (st.hasRotateTarget) {
      float delta = DeltaAngle(world_->GetAngleRadians(st.body) * kRad2Deg, st.rotateTarget);
      // The difference is taken in degrees and converted, as the world works in radians.
      world_->SetAngularVelocity(st.body, delta * kDeg2Rad / float(dt));
      st.hasRotateTarget = false;
      st.movedByTarget = true;
    }
  }
  std::vector<phys::ContactBegin> events = world_->Step(float(dt));
  ++steps_;
  // Runs before the callbacks, so they see the solved poses and a transform they change is not
  // overwritten; the next sync picks the change up as a jump.
  WriteBack();
  Dispatch(events);
}

void PhysicsSystem::WriteBack() {
  // Parents first: a body written after its child would drag the child's transform off the
  // pose the solver gave it, and the next sync would move the child a second time.
  moved_.clear();
  bool anyChild = false;
  for (Id id : bodies_) {
    auto* rb = static_cast<Rigidbody2D*>(rt_.ResolveComponent(id));
    if (!rb || !world_->IsValid(rb->state_->body)) continue;
    auto& st = *rb->state_;
    if (st.movedByTarget) {
      // A move lasts one step; without a new one the body stops where it got to.
      world_->SetLinearVelocity(st.body, {});
      world_->SetAngularVelocity(st.body, 0);
      st.movedByTarget = false;
    }
    // For these bodies the transform is in charge, so nothing is written back. The check comes
    // after the velocity reset so that a body moved by a target is stopped even if it is skipped
    // here.
    if (rb->bodyType == RigidbodyType2D::Static || !world_->IsEnabled(st.body)) continue;
    int depth = 0;
    // Counts every ancestor, with or without a body, which is enough to put a parent ahead of its
    // children.
    for (Transform* p = rb->transform().parent(); p; p = p->parent()) ++depth;
    anyChild |= depth > 0;
    moved_.push_back({rb, depth});
  }
  // Without any parented body the order is irrelevant and the sort is saved. The stable sort keeps
  // bodies of equal depth in tracking order.
  if (anyChild)
    std::stable_sort(moved_.begin(), moved_.end(),
                     [](const Moved& a, const Moved& b) { return a.depth < b.depth; });
  for (const Moved& m : moved_) {
    Rigidbody2D* rb = m.rb;
    auto& st = *rb->state_;
    Transform& t = rb->transform();
    Vec2 p = world_->GetPosition(st.body);
    float r = world_->GetAngleRadians(st.body) * kRad2Deg;
    // A dynamic body's pose is the solver's even when a parent written above carried its
    // transform; a kinematic one rides along unless it moved itself.
    bool carried = m.depth > 0 && rb->bodyType == RigidbodyType2D::Dynamic &&
                   (!Near(p, t.position().xy()) || !NearAngle(r, t.rotation()));
    // Leaves the transform alone when the solver did not move the body. A dynamic child still at
    // (1, 0) whose parent's write dragged its transform to (2, 0) counts as carried and is put
    // back at (1, 0).
    if (!carried && Near(p, st.lastPosition) && NearAngle(r, st.lastRotation)) continue;
    // The solver knows only x and y, so the transform keeps its z.
    t.SetPosition({p, t.position().z});
    t.SetRotation(r);
    // Keep what the transform now reads, so rounding is not taken for a teleport.
    st.lastPosition = t.position().xy();
    st.lastRotation = t.rotation();
  }
}

// Tells both sides of each contact. Callbacks may destroy objects or components, so colliders and
// receivers are held by id and resolved again as the loops go on.
void PhysicsSystem::Dispatch(const std::vector<phys::ContactBegin>& events) {
  for (const auto& e : events) {
    auto* a = static_cast<Collider2D*>(rt_.ResolveComponent(UnpackId(e.userDataA)));
    auto* b = static_cast<Collider2D*>(rt_.ResolveComponent(UnpackId(e.userDataB)));
    if (!a || !b) continue;  // one side was destroyed by an earlier callback
    ComponentRefBase refA(a->componentId()), refB(b->componentId());
    struct Side {
      Collider2D* self;
      ComponentRefBase selfRef, otherRef;
      ObjectRef other;
      Vec2 normal, relVel;
    };
    // Each side sees the contact from its own view, so the second gets the normal and the relative
    // velocity negated.
    Side sides[2] = {{a, refA, refB, b->objectRef(), e.normal, e.relativeVelocity},
                     {b, refB, refA, a->objectRef(), -e.normal, -e.relativeVelocity}};
    for (Side& s : sides) {
      // The raw self pointer may be used only after this check, since the first side's callbacks
      // can have destroyed either collider.
      if (!ResolveComponent(s.selfRef.id()) || !s.other.alive()) continue;
      std::vector<Object*> targets{&s.self->object()};
      // A collider on a child object also reports to the object that carries the rigidbody. When
      // both are the same object it is listed once.
      if (Rigidbody2D* rb = s.self->attachedRigidbody(); rb && &rb->object() != targets[0])
        targets.push_back(&rb->object());
      for (Object* target : targets) {
        // Ids are copied first because a callback may add or remove components, which would upset
        // a loop over the live list.
        std::vector<Id> comps;
        for (auto& c : target->components()) comps.push_back(c->componentId());
        for (Id cid : comps) {
          Component* c = rt_.ResolveComponent(cid);
          // Tests the object, not the component's own enabled state, so a component that is merely
          // disabled still gets the call.
          if (!c || !c->object().activeInHierarchy()) continue;
          if (e.isSensor) {
            Trigger2D t{s.other, s.otherRef, s.selfRef};
            SafeCall("OnTriggerEnter2D", c, [&] { c->OnTriggerEnter2D(t); });
          } else {
            Collision2D col{s.other, s.otherRef, s.selfRef, e.point, s.normal, s.relVel};
            SafeCall("OnCollisionEnter2D", c, [&] { c->OnCollisionEnter2D(col); });
          }
        }
      }
    }
  }
}

// ---- queries ----

namespace {
PhysicsSystem* Ready() {
  // Uses Of rather than Get, so a query made before any physics component exists creates the
  // system and finds an empty world.
  PhysicsSystem* ps = &PhysicsSystem::Of(Runtime::Get());
  ps->Sync();
  return ps;
}
RaycastHit2D ToHit(PhysicsSystem& ps, const phys::RayHit& h) {
  return {ps.ColliderOf(h.shape), h.point, h.normal, h.distance, h.fraction};
}
}  // namespace

Collider2D* Physics2D::OverlapCircle(Vec2 point, float radius, uint32_t mask) {
  PhysicsSystem* ps = Ready();
  // Returns the first shape that resolves, in the order the world lists them, which need not be
  // the nearest.
  for (phys::ShapeId s : ps->world().OverlapCircle(point, radius, mask))
    if (Collider2D* c = ps->ColliderOf(s)) return c;
  return nullptr;
}

std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 point, float radius, uint32_t mask) {
  PhysicsSystem* ps = Ready();
  std::vector<Collider2D*> out;
  // The world answers in shapes, so a collider found through several of them is added once.
  for (phys::ShapeId s : ps->world().OverlapCircle(point, radius, mask))
    if (Collider2D* c = ps->ColliderOf(s); c && std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  return out;
}

Collider2D* Physics2D::OverlapPoint(Vec2 point, uint32_t mask) {
  PhysicsSystem* ps = Ready();
  for (phys::ShapeId s : ps->world().OverlapPoint(point, mask))
    if (Collider2D* c = ps->ColliderOf(s)) return c;
  return nullptr;
}

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask) {
  PhysicsSystem* ps = Ready();
  auto hit = ps->world().RayCast(origin, direction, distance, mask);
  return hit ? ToHit(*ps, *hit) : RaycastHit2D{};
}

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                                uint32_t mask) {
  PhysicsSystem* ps = Ready();
  std::vector<RaycastHit2D> out;
  // Gives one entry for each shape hit, without merging those of one collider.
  for (auto& h : ps->world().RayCastAll(origin, direction, distance, mask))
    out.push_back(ToHit(*ps, h));
  return out;
}

RaycastHit2D Physics2D::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                   uint32_t mask) {
  PhysicsSystem* ps = Ready();
  // Written as a negation so that a NaN distance also takes this branch, along with zero and
  // negative ones.
  if (direction.Normalized() == Vec2{} || !(distance > 0)) {
    // No sweep: whatever the circle overlaps where it stands.
    for (phys::ShapeId s : ps->world().OverlapCircle(origin, radius, mask))
      if (Collider2D* c = ps->ColliderOf(s)) return {c, origin, {}, 0, 0};
    return {};
  }
  auto hit = ps->world().CircleCast(origin, radius, direction, distance, mask);
  return hit ? ToHit(*ps, *hit) : RaycastHit2D{};
}

int Physics2D::AddExplosionForce(Vec2 center, float radius, float strength, bool linear) {
  // The sync inside Ready lets the blast reach bodies created or moved earlier in the same frame.
  return Ready()->world().ApplyExplosion(center, radius, strength,
                                         linear ? phys::Falloff::Linear : phys::Falloff::Constant);
}

void Physics2D::SetGravity(Vec2 g) {
  Ready()->world().SetGravity(g);
}
Vec2 Physics2D::gravity() {
  return Ready()->world().Gravity();
}
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
  // This interface speaks of ignoring and the matrix of colliding, hence the negation. No sync is
  // needed, as the matrix does not depend on components.
  PhysicsSystem::Of(Runtime::Get()).SetLayersCollide(a, b, !ignore);
}
bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
  return !PhysicsSystem::Of(Runtime::Get()).LayersCollide(a, b);
}

}  // namespace ink
