#pragma once
// Colliders of the ray-query world: the solid world that beams are cast in, kept apart from
// the 2D bodies (a beam sees these shapes, never a Collider2D, and bodies never touch these).
// The world is the x-y cross-section of a 3D one: a box is a rectangle, a ball a circle. A
// collider follows its object (position, rotation about z, scale, active state, layer) by
// itself: every query brings the world in line with the objects first. Main thread only.
//
// Units: world units; `center` is in the object's local space, sizes before its scale.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/transient.h"
#include "engine/physics/physics_world.h"

namespace ink {

class QuerySystem;

class QueryCollider : public Component {
 public:
  Vec2 center;  // object-local offset, units

  ~QueryCollider() override;

  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDestroy() override;

 protected:
  friend class QuerySystem;
  // The shape in the object's local space, scaled by the object's world scale.
  virtual phys::ShapeDef Shape(Vec2 scale) const = 0;
  // A cheap fingerprint of the geometry fields, so edits made straight to them are noticed.
  virtual uint64_t GeometryHash() const = 0;

 private:
  struct State {
    phys::ShapeId shape;      // in the system's query world; null while inactive
    uint64_t builtStamp = 0;  // of the transforms from the object up, when built
    uint64_t builtHash = 0;
    Vec2 builtPosition;
    float builtRotation = 0;  // degrees
    Vec2 builtScale;
    int builtLayer = -1;
  };
  Transient<State> state_;
};

class BoxQueryCollider : public QueryCollider {
 public:
  Vec2 size{1, 1};  // full width and height, units
  void Reflect(FieldVisitor& v) override;

 protected:
  phys::ShapeDef Shape(Vec2 scale) const override;
  uint64_t GeometryHash() const override;
};

class CircleQueryCollider : public QueryCollider {
 public:
  float radius = 0.5f;  // units, times the larger of the object's x and y scale
  void Reflect(FieldVisitor& v) override;

 protected:
  phys::ShapeDef Shape(Vec2 scale) const override;
  uint64_t GeometryHash() const override;
};

}  // namespace ink
