/*
 * Builds Box2D shapes from shape definitions and answers mass, ray and circle-cast questions about
 * them. Rounded shapes are a core polygon plus a polygon radius: the builders choose the two so
 * that together they give the wanted outline, and the mass and cast code add the radius back.
 * Whether a polygon counts as rounded is decided by comparing its radius with a threshold just
 * above Box2D's own skin, so builders and queries depend on the same constants.
 */
#include "engine/physics/shape_geometry.h"

#include <algorithm>
#include <cmath>

namespace ink::phys {
namespace {

// Half width of the core of capsules and radius edges: just enough for Box2D to accept it as a
// polygon, with the rest of the thickness carried by the polygon radius.
constexpr float kCoreHalf = b2_linearSlop;
// Below this a polygon radius is only Box2D's collision skin, not a rounding of ours.
constexpr float kRoundedRadius = 1.5f * b2_polygonRadius;
// Each corner arc is cut into this many steps, giving 7 points a corner and 28 for a rounded box.
constexpr int kArcSteps = 6;

b2PolygonShape RoundedBox(Vec2 center, float coreHalfX, float coreHalfY, float angle,
                          float radius) {
  b2PolygonShape p;
  p.SetAsBox(std::max(coreHalfX, kCoreHalf), std::max(coreHalfY, kCoreHalf), ToB2(center), angle);
  p.m_radius = std::max(radius, b2_polygonRadius);
  return p;
}

// The size includes the round ends. A vertical capsule of 2 by 6 has half extents 1 and 3: the
// radius is 1 - kCoreHalf, and the core reaches 3 - radius along the axis, so core plus radius
// ends at 3 again. When the length is no more than the width, RoundedBox raises the core to its
// minimum and the result is close to a circle.
b2PolygonShape CapsuleCore(const ShapeDef& def) {
  float hx = std::abs(def.size.x) * 0.5f, hy = std::abs(def.size.y) * 0.5f;
  bool vertical = def.direction == CapsuleDirection::Vertical;
  float radius = std::max((vertical ? hx : hy) - kCoreHalf, b2_polygonRadius);
  float along = (vertical ? hy : hx) - radius;
  return vertical ? RoundedBox(def.offset, kCoreHalf, along, 0, radius)
                  : RoundedBox(def.offset, along, kCoreHalf, 0, radius);
}

b2PolygonShape BoxCore(const ShapeDef& def) {
  float hx = std::abs(def.size.x) * 0.5f, hy = std::abs(def.size.y) * 0.5f;
  b2PolygonShape p;
  p.SetAsBox(std::max(hx, kCoreHalf), std::max(hy, kCoreHalf), ToB2(def.offset), def.angleRadians);
  // Here the radius is added outside the given size, unlike a capsule's: a 2 by 2 box with edge
  // radius 0.5 measures 3 by 3. Smaller radii leave Box2D's default in place.
  if (def.edgeRadius > b2_polygonRadius) p.m_radius = def.edgeRadius;
  return p;
}

// Area, centroid and inertia of a counter-clockwise outline; I about the origin.
b2MassData OutlineMass(const std::vector<b2Vec2>& v, float density) {
  b2MassData md{};
  if (v.size() < 3) return md;
  b2Vec2 s = v[0];
  float area = 0, inertia = 0;
  b2Vec2 center(0, 0);
  // Sums a fan of triangles that share v[0]. For the square (0,0), (2,0), (2,2), (0,2), the first
  // and last triangles are empty and the middle two have area 2 each, giving area 4 and centre
  // (1,1).
  for (size_t i = 0; i < v.size(); ++i) {
    b2Vec2 e1 = v[i] - s, e2 = v[(i + 1) % v.size()] - s;
    float d = b2Cross(e1, e2);
    float tri = 0.5f * d;
    area += tri;
    center += (tri / 3.0f) * (e1 + e2);
    float ix = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
    float iy = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
    inertia += (0.25f / 3.0f * d) * (ix + iy);
  }
  // A degenerate or clockwise outline yields zero mass instead of a division by zero or a negative
  // mass.
  if (area <= 0) return md;
  center *= 1.0f / area;
  md.mass = density * area;
  md.center = center + s;
  // The sum is the inertia about v[0]. By the parallel axis theorem, taking off mass times the
  // squared distance from v[0] to the centroid and adding mass times the squared distance from the
  // origin moves it to the origin.
  md.I = density * inertia + md.mass * (b2Dot(md.center, md.center) - b2Dot(center, center));
  return md;
}

// The core polygon grown by its radius, corners as arcs.
std::vector<b2Vec2> RoundedOutline(const b2PolygonShape& p, float radius) {
  std::vector<b2Vec2> out;
  int n = p.m_count;
  for (int i = 0; i < n; ++i) {
    b2Vec2 from = p.m_normals[(i + n - 1) % n], to = p.m_normals[i];
    // The arc at a vertex sweeps from the previous side's normal to this side's. atan2 wraps at
    // 180 degrees, so a sweep from 180 to -90 must be lifted to 270; otherwise the arc would run
    // backwards through the polygon.
    float a0 = std::atan2(from.y, from.x), a1 = std::atan2(to.y, to.x);
    while (a1 < a0) a1 += 2 * b2_pi;
    for (int k = 0; k <= kArcSteps; ++k) {
      float a = a0 + (a1 - a0) * float(k) / kArcSteps;
      out.push_back(p.m_vertices[i] + radius * b2Vec2(std::cos(a), std::sin(a)));
    }
  }
  return out;
}

b2MassData PolygonMass(const b2PolygonShape& p, float density, bool rounded) {
  // The outline is integrated here because Box2D's own polygon mass ignores the radius.
  if (rounded) return OutlineMass(RoundedOutline(p, p.m_radius), density);
  return OutlineMass(std::vector<b2Vec2>(p.m_vertices, p.m_vertices + p.m_count), density);
}

bool RayCastRounded(const b2PolygonShape& poly, const b2Transform& xf, const b2RayCastInput& in,
                    b2RayCastOutput* out) {
  // Works in the shape's frame, where the vertices and normals are. Rotation and translation keep
  // lengths, so the fraction found here holds in world space too.
  b2Vec2 p = b2MulT(xf, in.p1);
  b2Vec2 d = b2MulT(xf.q, in.p2 - in.p1);
  float r = poly.m_radius;
  int n = poly.m_count;
  const b2Vec2* v = poly.m_vertices;
  const b2Vec2* nrm = poly.m_normals;

  // Starting inside the rounded outline is no hit, as for Box2D's own shapes.
  bool insideCore = true;
  // Squared distance from the start to the closest side, each side clamped to its ends. The start
  // is inside the rounded outline when this is at most r * r, even if it lies outside the core.
  float nearest = b2_maxFloat;
  for (int i = 0; i < n; ++i) {
    b2Vec2 a = v[i], b = v[(i + 1) % n];
    if (b2Dot(nrm[i], p - a) > 0) insideCore = false;
    b2Vec2 e = b - a;
    float t = std::clamp(b2Dot(p - a, e) / std::max(b2Dot(e, e), b2_epsilon), 0.0f, 1.0f);
    nearest = std::min(nearest, (p - (a + t * e)).LengthSquared());
  }
  if (insideCore || nearest <= r * r) return false;

  float best = in.maxFraction;
  b2Vec2 bestNormal(0, 0);
  bool hit = false;
  for (int i = 0; i < n; ++i) {
    b2Vec2 a = v[i], b = v[(i + 1) % n];
    // The flat side, pushed out by the radius.
    float denom = b2Dot(nrm[i], d);
    if (denom < 0) {
      // Solves for the point at height r above the side. Starting 3 above it with r = 0.5 and
      // moving 5 straight down, t = (0.5 - 3) / -5 = 0.5.
      float t = (r - b2Dot(nrm[i], p - a)) / denom;
      if (t >= 0 && t <= best) {
        b2Vec2 e = b - a;
        float s = b2Dot(p + t * d - a, e);
        // Past the ends of the side the outline is an arc, which the circle test below handles.
        if (s >= 0 && s <= b2Dot(e, e)) {
          best = t, bestNormal = nrm[i], hit = true;
        }
      }
    }
    // The corner arc.
    b2Vec2 m = p - a;
    // The whole circle around the vertex is tested, not just its arc. The rest of it lies inside
    // the outline, so a ray from outside cannot reach that part before it has met the outline. The
    // smaller root is the point of entry.
    float qa = b2Dot(d, d), qb = b2Dot(m, d), qc = b2Dot(m, m) - r * r;
    float disc = qb * qb - qa * qc;
    if (qa > 0 && disc >= 0) {
      float t = (-qb - std::sqrt(disc)) / qa;
      if (t >= 0 && t <= best) {
        b2Vec2 hn = m + t * d;
        hn.Normalize();
        best = t, bestNormal = hn, hit = true;
      }
    }
  }
  if (!hit) return false;
  out->fraction = best;
  out->normal = b2Mul(xf.q, bestNormal);
  return true;
}

}  // namespace

// firstSegment and segments matter only for edges; the other types give exactly one piece.
std::vector<BuiltShape> BuildShapes(const ShapeDef& def, int firstSegment,
                                    std::vector<int>* segments) {
  std::vector<BuiltShape> out;
  switch (def.type) {
    case ShapeType::Circle: {
      b2CircleShape c;
      c.m_p = ToB2(def.offset);
      // A zero or tiny radius is raised to the slop, and a negative one is taken by its size.
      c.m_radius = std::max(std::abs(def.radius), b2_linearSlop);
      out.push_back(c);
      break;
    }
    case ShapeType::Box:
      out.push_back(BoxCore(def));
      break;
    case ShapeType::Capsule:
      out.push_back(CapsuleCore(def));
      break;
    case ShapeType::Edge: {
      const auto& pts = def.points;
      for (int i = std::max(firstSegment, 0); i + 1 < int(pts.size()); ++i) {
        b2Vec2 a = ToB2(pts[i] + def.offset), b = ToB2(pts[i + 1] + def.offset);
        b2Vec2 along = b - a;
        float length = along.Normalize();
        if (length < b2_linearSlop) continue;  // a repeated point: nothing to collide with
        if (def.edgeRadius <= 0) {
          b2EdgeShape e;
          e.SetTwoSided(a, b);
          out.push_back(e);
        } else {
          // A rounded segment is a thin quad around the line. kCoreHalf is taken off the radius
          // below, so the half thickness comes out as edgeRadius, and the ends are rounded past a
          // and b.
          b2Vec2 side(-along.y * kCoreHalf, along.x * kCoreHalf);
          b2Vec2 corners[4] = {a - side, b - side, b + side, a + side};
          b2PolygonShape p;
          p.Set(corners, 4);
          p.m_radius = std::max(def.edgeRadius - kCoreHalf, b2_polygonRadius);
          out.push_back(p);
        }
        // Reached only for kept segments, so this list stays parallel to the pieces. If points 1
        // and 2 coincide in a list of four, it receives 0 and 2.
        if (segments) segments->push_back(i);
      }
      break;
    }
  }
  return out;
}

b2MassData ShapeMass(const ShapeDef& def) {
  b2MassData md{};
  if (def.isSensor || def.density <= 0) return md;
  switch (def.type) {
    case ShapeType::Circle: {
      b2CircleShape c = std::get<b2CircleShape>(BuildShapes(def)[0]);
      c.ComputeMass(&md, def.density);
      return md;
    }
    case ShapeType::Box:
      // The same threshold as in BoxCore, so the rounding is counted exactly when the built
      // polygon carries it.
      return PolygonMass(BoxCore(def), def.density, def.edgeRadius > b2_polygonRadius);
    case ShapeType::Capsule:
      return PolygonMass(CapsuleCore(def), def.density, true);
    case ShapeType::Edge:
      return md;
  }
  return md;
}

float OutlineRadius(const b2Shape& shape) {
  switch (shape.GetType()) {
    case b2Shape::e_circle:
      return shape.m_radius;
    case b2Shape::e_polygon:
      return shape.m_radius > kRoundedRadius ? shape.m_radius : 0.0f;
    default:
      return 0.0f;
  }
}

bool CircleCastShape(const b2Shape& shape, int32 child, const b2Transform& xf, b2Vec2 origin,
                     float radius, b2Vec2 direction, float maxDistance, CircleCastHit* hit) {
  // Conservative advancement on the distance from the moving centre to the shape's core:
  // that distance is convex along the path, so each Newton step lands at or before the touch
  // and never tunnels through a thin shape.
  constexpr float kTolerance = 1e-4f;  // units
  constexpr int kMaxSteps = 32;        // a head-on touch takes one or two
  const float touch = OutlineRadius(shape) + std::max(radius, 0.0f);
  b2CircleShape centre;
  centre.m_radius = 0;
  b2DistanceInput input;
  input.proxyA.Set(&shape, child);
  input.proxyB.Set(&centre, 0);
  input.transformA = xf;
  // Distances are measured between the core and a bare centre point; both radii are already in
  // touch.
  input.useRadii = false;
  b2SimplexCache cache;
  // An empty cache is required for the first call; later steps reuse it to start from the previous
  // closest features.
  cache.count = 0;
  float travelled = 0;
  for (int step = 0; step < kMaxSteps; ++step) {
    input.transformB.Set(origin + travelled * direction, 0);
    b2DistanceOutput out;
    b2Distance(&out, &cache, &input);
    float gap = out.distance - touch;
    b2Vec2 toCentre = out.pointB - out.pointA;
    bool apart = out.distance > b2_epsilon;
    // With the centre on or in the core there is no separation to take a direction from, so the
    // normal opposes the motion.
    b2Vec2 normal = apart ? (1.0f / out.distance) * toCentre : -direction;
    if (gap <= kTolerance) {
      hit->distance = travelled;
      hit->normal = normal;
      hit->point = apart ? out.pointA + OutlineRadius(shape) * normal : out.pointB;
      return true;
    }
    float closing = -b2Dot(direction, normal);
    if (closing <= 1e-6f) return false;  // moving away or alongside: the nearest is behind
    // Moves by the gap divided by the closing speed per unit of travel. With a gap of 3 and a path
    // 60 degrees off the normal, closing is 0.5 and the step is 6.
    travelled += gap / closing;
    if (travelled > maxDistance) return false;
  }
  // Running out of steps counts as a miss.
  return false;
}

bool RayCastShape(const b2Shape& shape, const b2Transform& xf, const b2RayCastInput& input,
                  b2RayCastOutput* output) {
  // Box2D's polygon ray cast tests the core alone, so rounded polygons take the path above. The
  // rest go to Box2D with child 0, the only child of each built type.
  if (shape.GetType() == b2Shape::e_polygon && shape.m_radius > kRoundedRadius) {
    return RayCastRounded(static_cast<const b2PolygonShape&>(shape), xf, input, output);
  }
  return shape.RayCast(output, input, xf, 0);
}

}  // namespace ink::phys
