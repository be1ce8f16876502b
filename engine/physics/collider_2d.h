#pragma once
// Colliders. A collider joins the nearest Rigidbody2D on its object or above it; with none it
// sits on a static body of its own at the object's pose. Sizes follow the object's scale.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/transient.h"
#include "engine/physics/physics_world.h"

namespace ink {

class Rigidbody2D;
class PhysicsSystem;

class Collider2D : public Component {
 public:
  bool isTrigger = false;
  Vec2 offset;            // in the object's local space, units
  float density = 1;      // kg per square unit; shares a body's mass out when auto mass
  float friction = 0.4f;  // 0..1
  float bounciness = 0;   // 0..1

  ~Collider2D() override;

  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  Rigidbody2D* attachedRigidbody() const;
  // True when the world point lies inside this collider.
  bool OverlapPoint(Vec2 worldPoint) const;
  // Geometry changed through a field: rebuilt before the next step or query.
  void MarkDirty() { state_->dirty = true; }

 protected:
  friend class PhysicsSystem;
  // Shape definitions in the object's local space (offset and scale applied by the system).
  virtual void Shapes(std::vector<phys::ShapeDef>& out, Vec3 scale) const = 0;
  // A cheap fingerprint of the geometry fields, to notice edits made straight to them.
  virtual uint64_t GeometryHash() const = 0;

 private:
  struct State {
    phys::BodyId body;           // the body the shapes are on
    phys::BodyId ownStaticBody;  // when no rigidbody carries it
    std::vector<phys::ShapeId> shapes;
    Id attachedTo;  // the rigidbody component, or null
    uint64_t builtHash = 0;
    Vec2 builtPos;  // pose relative to the body when built
    float builtRot = 0;
    Vec3 builtScale;
    int builtLayer = -1;
    bool builtTrigger = false;
    bool dirty = true;
  };
  Transient<State> state_;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  float edgeRadius = 0;
  void Reflect(FieldVisitor& v) override;

 protected:
  void Shapes(std::vector<phys::ShapeDef>& out, Vec3 scale) const override;
  uint64_t GeometryHash() const override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  void Reflect(FieldVisitor& v) override;

 protected:
  void Shapes(std::vector<phys::ShapeDef>& out, Vec3 scale) const override;
  uint64_t GeometryHash() const override;
};

enum class CapsuleDirection2D { Vertical, Horizontal };
template <>
struct EnumTraits<CapsuleDirection2D> {
  static constexpr const char* names[] = {"Vertical", "Horizontal"};
};

class CapsuleCollider2D : public Collider2D {
 public:
  Vec2 size{0.5f, 1};
  CapsuleDirection2D direction = CapsuleDirection2D::Vertical;
  void Reflect(FieldVisitor& v) override;

 protected:
  void Shapes(std::vector<phys::ShapeDef>& out, Vec3 scale) const override;
  uint64_t GeometryHash() const override;
};

// A polyline. With an edge radius it has thickness and collides with other edges; without,
// it is a thin two-sided line that carries no mass (bodies made only of edges get their mass
// from the body's own setting).
class EdgeCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
  float edgeRadius = 0;
  void Reflect(FieldVisitor& v) override;
  void SetPoints(std::vector<Vec2> p) {
    points = std::move(p);
    MarkDirty();
  }

 protected:
  void Shapes(std::vector<phys::ShapeDef>& out, Vec3 scale) const override;
  uint64_t GeometryHash() const override;
};

}  // namespace ink
