#pragma once
// A world of still shapes that is only ever ray cast, for beams that must see a different set
// of shapes than the bodies do. Shapes have layers like the physics world's, and every shape is
// hit whether or not it is a sensor. Its ShapeIds are its own: never mix them with a
// PhysicsWorld's (their generations never coincide, so IsValid tells them apart).
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/physics_world.h"

class b2DynamicTree;

namespace ink::phys {

class QueryWorld {
 public:
  QueryWorld();
  ~QueryWorld();
  QueryWorld(const QueryWorld&) = delete;
  QueryWorld& operator=(const QueryWorld&) = delete;

  // The shape is placed at position (units) and angle (radians) as if on a static body.
  ShapeId AddShape(const ShapeDef& def, Vec2 position, float angleRadians = 0);
  void RemoveShape(ShapeId shape);
  void MoveShape(ShapeId shape, Vec2 position, float angleRadians);
  void SetShapeLayer(ShapeId shape, int layer);
  bool IsValid(ShapeId shape) const;
  int ShapeCount() const { return int(records_.size()); }

  // The nearest shape on the ray; a ray that starts inside a shape does not hit it. The hit's
  // body is always null here.
  std::optional<RayHit> RayCast(Vec2 origin, Vec2 direction, float maxDistance,
                                uint32_t mask = kAllLayers) const;

 private:
  struct Record;
  Record* Find(ShapeId id);
  const Record* Find(ShapeId id) const;
  void Place(Record& r, uint32_t slot);
  void Unplace(Record& r);

  std::unique_ptr<b2DynamicTree> tree_;
  SlotTable<Record, ShapeId> records_;
};

}  // namespace ink::phys
