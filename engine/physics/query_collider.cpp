/*
 * Describes boxes and circles to the ray-query world and ties each collider's lifetime to
 * QuerySystem. Enabling a collider only registers it; the system later asks for its geometry hash
 * and, when a rebuild is due, its scaled shape.
 */
#include "engine/physics/query_collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/type_registry.h"
#include "engine/physics/query_system.h"

namespace ink {

INK_COMPONENT(BoxQueryCollider) {}
INK_COMPONENT(CircleQueryCollider) {}

QueryCollider::~QueryCollider() {
  if (QuerySystem* qs = QuerySystem::Get()) qs->Release(*this);
}

void QueryCollider::Reflect(FieldVisitor& v) {
  v("center", center);
}

void QueryCollider::OnEnable() {
  QuerySystem::Get()->Track(*this);
}

void QueryCollider::OnDestroy() {
  if (QuerySystem* qs = QuerySystem::Get()) qs->Release(*this);
}

void BoxQueryCollider::Reflect(FieldVisitor& v) {
  QueryCollider::Reflect(v);
  v("size", size);
}

phys::ShapeDef BoxQueryCollider::Shape(Vec2 scale) const {
  // A mirrored object flips the centre but keeps sizes positive: centre x 1 and width 1 at scale x
  // -2 give -2 and 2.
  return phys::BoxShape({center.x * scale.x, center.y * scale.y},
                        {std::abs(size.x * scale.x), std::abs(size.y * scale.y)});
}

uint64_t BoxQueryCollider::GeometryHash() const {
  // Must cover every field Shape() reads, or an edit to it would not trigger a rebuild.
  return HashFloat(HashFloat(HashFloat(HashFloat(kHashSeed, center.x), center.y), size.x), size.y);
}

void CircleQueryCollider::Reflect(FieldVisitor& v) {
  QueryCollider::Reflect(v);
  v("radius", radius);
}

phys::ShapeDef CircleQueryCollider::Shape(Vec2 scale) const {
  // The result stays a circle under uneven scale: radius 0.5 at scale (-3, 2) becomes 1.5.
  return phys::CircleShape({center.x * scale.x, center.y * scale.y},
                           std::abs(radius) * std::max(std::abs(scale.x), std::abs(scale.y)));
}

uint64_t CircleQueryCollider::GeometryHash() const {
  return HashFloat(HashFloat(HashFloat(kHashSeed, center.x), center.y), radius);
}

}  // namespace ink
