#pragma once
// What mode 3's path planner sees of a level on one frame: every enabled collider of the
// scene except the creature's and its trail's, as a convex shape in world units with the part
// it plays (a wall, a hurdle, a freezing zone, a target, a switch or rope, thin ice, a portal,
// a cutter), and every laser beam as segments. Read from the live scene on the game thread;
// the result is plain data.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace ink {

class Object;
class Runtime;

namespace monster_plan {

enum class PieceKind : uint8_t {
  Solid,        // the creature slides along it
  Hurdle,       // kills the creature and its trail
  Ice,          // a freezing zone: kills the creature (its trail does not feel it)
  Target,       // reached by bumping into it
  Switch,       // a switch or a rope: bumping flips it
  BreakingIce,  // thin ice: bumping breaks it
  Portal,       // entering it sends the creature to "Portal2"
  Cutter,       // shoved by the creature: a cutter (cuts hurdles, reaches targets) or a net
  Beam,         // a laser beam: kills the creature and its trail
};

// A convex core grown by `radius`: one point (a circle), two (a capsule or a thick segment), or
// three or four (a polygon, either winding).
struct Shape {
  std::array<Vec2, 4> points{};
  int count = 0;
  float radius = 0;
  bool operator==(const Shape&) const = default;
};

// From p to the shape's outline, units; 0 inside it.
float Distance(const Shape& shape, Vec2 p);
// The centre of the core's points.
Vec2 Centre(const Shape& shape);
struct Bounds {
  Vec2 lo, hi;
};
Bounds BoundsOf(const Shape& shape);

struct Piece {
  PieceKind kind = PieceKind::Solid;
  Shape shape;
  uint64_t key = 0;      // the same collider (or beam segment) on every frame of one play
  ObjectRef object;      // the collider's object
  bool counted = false;  // a target with looks: reaching it counts
  bool spent = false;    // a switch or rope already flipped (its look before is hidden)
};

struct WorldFrame {
  std::vector<Piece> pieces;
};

// Every enabled collider of the active scene except those of `creature`'s tree and of trail
// circles (tag "LinePoint"), and every "Laser Beam".
WorldFrame ReadWorld(const Runtime& rt, const Object* creature);

}  // namespace monster_plan
}  // namespace ink
