/*
 * Builds one frame's list of pieces in two passes over the active scene: colliders first, then
 * laser beams. A collider goes through Classify, which names its part or drops it, then through
 * ShapesOf, which turns it into one or more convex shapes, and each shape becomes its own piece.
 * Distance, Centre and BoundsOf work on those shapes alone and never touch the scene. Nothing is
 * kept between calls, so pieces of two frames can be matched only by their keys.
 */
#include "game/monster/level_tools/monster_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/line_renderer.h"
#include "game/monster/cutter_behaviour.h"
#include "game/monster/laser_behav.h"
#include "game/monster/laserbeam_2d.h"

namespace ink::monster_plan {

namespace {

// Projects p onto the line through a and b and clamps the result to the segment's ends. With a =
// (0,0), b = (4,0) and p = (6,0), t is 1.5, clamped to 1, so the distance is 2. A segment of no
// length takes t = 0, which avoids dividing by zero.
float SegmentDistance(Vec2 a, Vec2 b, Vec2 p) {
  const Vec2 ab = b - a;
  const float len2 = ab.LengthSquared();
  const float t = len2 > 0 ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return (p - (a + ab * t)).Length();
}

// Holds for convex polygons only: p is inside when it lies on the same side of every edge. The
// first nonzero cross product sets the side, so both windings work, and an edge whose line runs
// through p has no say.
bool InsidePolygon(const Shape& s, Vec2 p) {
  float sign = 0;
  for (int i = 0; i < s.count; ++i) {
    const Vec2 a = s.points[size_t(i)], b = s.points[size_t((i + 1) % s.count)];
    const float c = Cross(b - a, p - a);
    if (c == 0) continue;
    if (sign == 0) sign = c;
    if ((c > 0) != (sign > 0)) return false;
  }
  return true;
}

// The order of the mixed values matters, so callers must feed them in the same order to get the
// same key.
uint64_t Mix(uint64_t h, uint64_t v) {
  return (h ^ v) * 1099511628211ull;
}

Shape Circle(Vec2 centre, float radius) {
  Shape s;
  s.points[0] = centre;
  s.count = 1;
  s.radius = radius;
  return s;
}

Shape Segment(Vec2 a, Vec2 b, float radius) {
  Shape s;
  s.points[0] = a;
  s.points[1] = b;
  s.count = 2;
  s.radius = radius;
  return s;
}

// The collider's shapes in world units, as the physics builds them (offset and size follow
// the object's scale, a circle grows with the larger of its two scales).
void ShapesOf(const Collider2D& c, std::vector<Shape>& out) {
  const Transform& t = c.transform();
  const Vec3 scale = t.lossyScale();
  const float grow = std::max(std::fabs(scale.x), std::fabs(scale.y));
  auto world = [&](Vec2 local) { return t.TransformPoint({local, 0}).xy(); };
  if (const auto* box = dynamic_cast<const BoxCollider2D*>(&c)) {
    // Transforming the four corners one by one carries the object's rotation into the shape, which
    // is why a box becomes a polygon and not a pair of extents.
    const Vec2 h = box->size * 0.5f, o = box->offset;
    Shape s;
    s.points = {world({o.x - h.x, o.y - h.y}), world({o.x + h.x, o.y - h.y}),
                world({o.x + h.x, o.y + h.y}), world({o.x - h.x, o.y + h.y})};
    s.count = 4;
    s.radius = box->edgeRadius * grow;
    out.push_back(s);
  } else if (const auto* circle = dynamic_cast<const CircleCollider2D*>(&c)) {
    out.push_back(Circle(world(circle->offset), circle->radius * grow));
  } else if (const auto* capsule = dynamic_cast<const CapsuleCollider2D*>(&c)) {
    const bool vertical = capsule->direction == CapsuleDirection2D::Vertical;
    const Vec2 size{std::fabs(capsule->size.x * scale.x), std::fabs(capsule->size.y * scale.y)};
    const float radius = (vertical ? size.x : size.y) * 0.5f;
    // Half the length between the two cap centres. A vertical capsule of 1 by 3 has radius 0.5 and
    // half 1; one wider than it is tall would go negative, so it is held at 0 and becomes a
    // circle.
    const float half = std::max(0.0f, (vertical ? size.y : size.x) * 0.5f - radius);
    const Vec2 centre = world(capsule->offset);
    const Vec2 axis = vertical ? t.up() : t.right();
    out.push_back(Segment(centre - axis * half, centre + axis * half, radius));
  } else if (const auto* edge = dynamic_cast<const EdgeCollider2D*>(&c)) {
    // An edge of n points gives n - 1 segments, and none when it has fewer than two points.
    for (size_t i = 1; i < edge->points.size(); ++i)
      out.push_back(Segment(world(edge->points[i - 1] + edge->offset),
                            world(edge->points[i] + edge->offset), edge->edgeRadius * grow));
  }
}

// A cutter or a catching net: a body the creature shoves on purpose.
bool Shoved(const Object& o) {
  return o.GetComponent<CutterBehaviour>() || o.GetComponent<Laser_behav>();
}

// The collider may sit on a child of the body that gets shoved, so the attached body's object is
// asked too.
bool HasCutter(const Collider2D& c) {
  if (Shoved(c.object())) return true;
  const auto* body = c.attachedRigidbody();
  return body && Shoved(body->object());
}

// What a collider is to the creature, or false for a trigger nothing answers.
bool Classify(const Collider2D& c, PieceKind& kind) {
  const Object& o = c.object();
  if (c.isTrigger) {
    if (o.CompareTag("Hurdle"))
      kind = PieceKind::Hurdle;
    else if (o.CompareTag("ice"))
      kind = PieceKind::Ice;
    else if (o.CompareTag("Portal"))
      kind = PieceKind::Portal;
    else
      return false;
    return true;
  }
  // Tags are tested before the cutter check, so a cutter tagged "Hurdle" is a hurdle. Solid is the
  // fallback: an untagged collider that is no trigger still stands in the way.
  if (o.CompareTag("Hurdle"))
    kind = PieceKind::Hurdle;
  else if (o.CompareTag("Target"))
    kind = PieceKind::Target;
  else if (o.CompareTag("Button") || o.CompareTag("Rope"))
    kind = PieceKind::Switch;
  else if (o.CompareTag("BraekingIce"))
    kind = PieceKind::BreakingIce;
  else if (HasCutter(c))
    kind = PieceKind::Cutter;
  else
    kind = PieceKind::Solid;
  return true;
}

}  // namespace

// Measures to the core first, then takes off the radius: a point 2 units from the centre of a
// circle of radius 0.5 is 1.5 away. The final clamp gives 0 anywhere within the radius.
float Distance(const Shape& s, Vec2 p) {
  float d;
  if (s.count == 1) {
    d = (p - s.points[0]).Length();
  } else if (s.count >= 3 && InsidePolygon(s, p)) {
    d = 0;
  } else {
    d = 1e9f;
    // Two points share a single edge; a polygon also needs the one from its last point back to its
    // first.
    const int edges = s.count == 2 ? 1 : s.count;
    for (int i = 0; i < edges; ++i)
      d = std::min(d, SegmentDistance(s.points[size_t(i)], s.points[size_t((i + 1) % s.count)], p));
  }
  return std::max(0.0f, d - s.radius);
}

Vec2 Centre(const Shape& s) {
  Vec2 c{};
  for (int i = 0; i < s.count; ++i) c += s.points[size_t(i)];
  return s.count > 0 ? c / float(s.count) : c;
}

Bounds BoundsOf(const Shape& s) {
  Bounds b{s.points[0], s.points[0]};
  for (int i = 1; i < s.count; ++i) {
    b.lo = {std::min(b.lo.x, s.points[size_t(i)].x), std::min(b.lo.y, s.points[size_t(i)].y)};
    b.hi = {std::max(b.hi.x, s.points[size_t(i)].x), std::max(b.hi.y, s.points[size_t(i)].y)};
  }
  b.lo -= Vec2{s.radius, s.radius};
  b.hi += Vec2{s.radius, s.radius};
  return b;
}

WorldFrame ReadWorld(const Runtime& rt, const Object* creature) {
  WorldFrame frame;
  std::vector<Shape> shapes;
  for (const Collider2D* c : rt.FindObjectsOfType<Collider2D>(false, rt.activeScene())) {
    if (!c->enabled()) continue;
    const Object& o = c->object();
    if (o.CompareTag("LinePoint")) continue;
    if (creature && o.transform().IsChildOf(creature->transform())) continue;
    PieceKind kind;
    if (!Classify(*c, kind)) continue;
    shapes.clear();
    ShapesOf(*c, shapes);
    // A cutter's piece names the body's object, so several colliders on one cutter count as the
    // same object.
    const Object& owner =
        kind == PieceKind::Cutter && c->attachedRigidbody() ? c->attachedRigidbody()->object() : o;
    for (size_t i = 0; i < shapes.size(); ++i) {
      Piece p;
      p.kind = kind;
      p.shape = shapes[i];
      // The shape's index is part of the key because one edge collider yields several pieces,
      // which would otherwise share a key.
      p.key = Mix(Mix(1469598103934665603ull, PackId(c->componentId())), i);
      p.object = owner.ref();
      if (kind == PieceKind::Target) p.counted = o.transform().childCount() > 0;
      // The first child is the look from before the flip; once it is inactive, the switch or rope
      // has been used.
      if (kind == PieceKind::Switch && o.transform().childCount() > 0)
        p.spent = !o.transform().GetChild(0).object().activeSelf();
      frame.pieces.push_back(p);
    }
  }
  // Beams are made anew every frame: a segment is known by its place in the list.
  uint64_t segment = 0;
  // The counter runs on from one line to the next: beams of 2 and 3 segments get the numbers 1 to
  // 2 and 3 to 5.
  for (const LineRenderer* line : rt.FindObjectsOfType<LineRenderer>(false, rt.activeScene())) {
    if (line->object().name() != Laserbeam2D::kName) continue;
    for (int i = 1; i < line->positionCount(); ++i) {
      Piece p;
      p.kind = PieceKind::Beam;
      p.shape = Segment(line->GetPosition(i - 1).xy(), line->GetPosition(i).xy(), 0);
      p.key = Mix(0xbea3ull, ++segment);
      frame.pieces.push_back(p);
    }
  }
  return frame;
}

}  // namespace ink::monster_plan
