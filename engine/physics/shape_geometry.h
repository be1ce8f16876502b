#pragma once
// Turns our shape definitions into Box2D shapes, and the geometry Box2D does not give us:
// the mass of rounded outlines and ray casts that see polygon radii. Shared by both worlds.
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <variant>
#include <vector>

#include "engine/physics/physics_world.h"

namespace ink::phys {

using BuiltShape = std::variant<b2CircleShape, b2PolygonShape, b2EdgeShape>;

inline const b2Shape& AsShape(const BuiltShape& s) {
  return *std::visit([](const auto& v) -> const b2Shape* { return &v; }, s);
}
inline b2Vec2 ToB2(Vec2 v) {
  return {v.x, v.y};
}
inline Vec2 ToVec(b2Vec2 v) {
  return {v.x, v.y};
}

// One Box2D shape per piece. Edges give one piece per segment long enough to keep; `segments`
// (when given) receives each piece's segment index. Edges with fewer than two points give none.
std::vector<BuiltShape> BuildShapes(const ShapeDef& def, int firstSegment = 0,
                                    std::vector<int>* segments = nullptr);

// Mass of the whole shape in its body's frame, I about the body origin. Sensors and edges: 0.
b2MassData ShapeMass(const ShapeDef& def);

// Ray cast against one built piece at a transform; rounded polygons are hit on their rounded
// outline, not their core. A ray starting inside gives no hit.
bool RayCastShape(const b2Shape& shape, const b2Transform& xf, const b2RayCastInput& input,
                  b2RayCastOutput* output);

// How far a shape's outline lies outside its core: a circle's radius, a rounded polygon's
// rounding; 0 for plain polygons and edges (Box2D's collision skin is not part of the outline).
float OutlineRadius(const b2Shape& shape);

struct CircleCastHit {
  float distance = 0;  // how far the circle's centre travelled, units
  b2Vec2 point;        // where it touches the shape's outline, world
  b2Vec2 normal;       // unit, the outline's normal there, facing the circle
};

// A circle of `radius` moved from `origin` along the unit `direction` for up to `maxDistance`,
// against one piece (child) of a shape at a transform: the first touch. A circle that overlaps
// the piece at the origin touches it at distance 0 (the normal then points from the shape
// towards the centre, or against the direction when the centre is inside the core).
bool CircleCastShape(const b2Shape& shape, int32 child, const b2Transform& xf, b2Vec2 origin,
                     float radius, b2Vec2 direction, float maxDistance, CircleCastHit* hit);

}  // namespace ink::phys
