/*
 * Describes colliders to the physics system, which does the building. Enabling a collider
 * registers it, each subclass turns its fields into shape definitions with the object's scale
 * applied, and a hash of those fields lets the next sync notice direct edits. Disabling only marks
 * the collider, whose shapes go at the next sync; destroying it releases them at once.
 */
#include "engine/physics/collider_2d.h"

#include <cmath>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics_system.h"

namespace ink {

INK_COMPONENT(BoxCollider2D) {}
INK_COMPONENT(CircleCollider2D) {}
INK_COMPONENT(CapsuleCollider2D) {}
INK_COMPONENT(EdgeCollider2D) {}

Collider2D::~Collider2D() {
  // Get returns null once the runtime or its physics system is gone. If OnDestroy ran first, this
  // second Release finds nothing left to remove.
  if (PhysicsSystem* ps = PhysicsSystem::Get()) ps->Release(*this);
}

void Collider2D::Reflect(FieldVisitor& v) {
  v("isTrigger", isTrigger);
  v("offset", offset);
  v("density", density);
  v("friction", friction);
  v("bounciness", bounciness);
}

void Collider2D::OnEnable() {
  state_->dirty = true;
  PhysicsSystem* ps = &PhysicsSystem::Of(Runtime::Get());
  ps->Track(*this);
}

void Collider2D::OnDisable() {
  state_->dirty = true;
}

void Collider2D::OnDestroy() {
  if (PhysicsSystem* ps = PhysicsSystem::Get()) ps->Release(*this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // Looked up by id on each call, so a destroyed body gives null. The id dates from the last sync,
  // not from the present hierarchy.
  return static_cast<Rigidbody2D*>(ResolveComponent(state_->attachedTo));
}

bool Collider2D::OverlapPoint(Vec2 p) const {
  PhysicsSystem* ps = PhysicsSystem::Get();
  if (!ps) return false;
  // Brings in fields and transforms edited since the last step before asking.
  ps->Sync();
  for (phys::ShapeId s : ps->world().OverlapPoint(p))
    if (ps->ColliderOf(s) == this) return true;
  return false;
}

// ---- shapes ----

void BoxCollider2D::Reflect(FieldVisitor& v) {
  Collider2D::Reflect(v);
  v("size", size);
  v("edgeRadius", edgeRadius);
}
void BoxCollider2D::Shapes(std::vector<phys::ShapeDef>& out, Vec3 s) const {
  // The offset keeps the sign of the scale and the size drops it: offset 0.5 and width 1 at x
  // scale -2 give a centre at -1 and a width of 2.
  out.push_back(phys::BoxShape({offset.x * s.x, offset.y * s.y},
                               {std::fabs(size.x * s.x), std::fabs(size.y * s.y)}, 0,
                               edgeRadius * std::max(std::fabs(s.x), std::fabs(s.y))));
}
uint64_t BoxCollider2D::GeometryHash() const {
  return HashFloat(HashFloat(HashFloat(kHashSeed, size.x), size.y), edgeRadius);
}

void CircleCollider2D::Reflect(FieldVisitor& v) {
  Collider2D::Reflect(v);
  v("radius", radius);
}
void CircleCollider2D::Shapes(std::vector<phys::ShapeDef>& out, Vec3 s) const {
  // A circle stays round under uneven scale by taking the larger axis: radius 0.5 at scale (2, -3)
  // becomes 1.5.
  out.push_back(phys::CircleShape({offset.x * s.x, offset.y * s.y},
                                  radius * std::max(std::fabs(s.x), std::fabs(s.y))));
}
uint64_t CircleCollider2D::GeometryHash() const {
  return HashFloat(kHashSeed, radius);
}

void CapsuleCollider2D::Reflect(FieldVisitor& v) {
  Collider2D::Reflect(v);
  v("size", size);
  v("direction", direction);
}
void CapsuleCollider2D::Shapes(std::vector<phys::ShapeDef>& out, Vec3 s) const {
  out.push_back(phys::CapsuleShape(
      {offset.x * s.x, offset.y * s.y}, {std::fabs(size.x * s.x), std::fabs(size.y * s.y)},
      direction == CapsuleDirection2D::Vertical ? phys::CapsuleDirection::Vertical
                                                : phys::CapsuleDirection::Horizontal));
}
uint64_t CapsuleCollider2D::GeometryHash() const {
  return HashFloat(HashFloat(HashFloat(kHashSeed, size.x), size.y), float(direction));
}

void EdgeCollider2D::Reflect(FieldVisitor& v) {
  Collider2D::Reflect(v);
  v("points", points);
  v("edgeRadius", edgeRadius);
}
void EdgeCollider2D::Shapes(std::vector<phys::ShapeDef>& out, Vec3 s) const {
  std::vector<Vec2> pts;
  pts.reserve(points.size());
  for (Vec2 p : points) pts.push_back({(p.x + offset.x) * s.x, (p.y + offset.y) * s.y});
  out.push_back(
      phys::EdgeShape(std::move(pts), edgeRadius * std::max(std::fabs(s.x), std::fabs(s.y))));
}
uint64_t EdgeCollider2D::GeometryHash() const {
  uint64_t h = HashFloat(HashFloat(kHashSeed, edgeRadius), float(points.size()));
  // Hashing the points catches edits made to the vector without SetPoints.
  for (Vec2 p : points) h = HashFloat(HashFloat(h, p.x), p.y);
  return h;
}

}  // namespace ink
