/*
 * Appends shapes to a caller's Mesh: each function adds vertices and joins them into triangles by
 * the indices AddVertex returns, so several shapes can share one mesh without disturbing what is
 * already there. Curves get their piece count from ArcSegments. The polyline builds one quad per
 * segment and fills its bends and round caps with AppendArcFan, reusing the quads' corner vertices
 * so the pieces meet without gaps.
 */
#include "engine/render/backend/draw_geometry.h"

#include <cmath>

#include "engine/core/check.h"

namespace ink {
namespace {

constexpr float kChordTolerance = 0.25f;  // px a chord may cut inside the true curve
// Bounds the vertices of a huge circle; from a radius of roughly 3,300 px this cap, not the
// tolerance, decides the count.
constexpr int kMaxCircleSegments = 256;

// A quarter turn from x towards y: (1, 0) becomes (0, 1), which points down on the screen. The
// polyline code calls this +normal side the left.
Vec2 Perp(Vec2 d) {
  return {-d.y, d.x};
}

Vec2 RotateRadians(Vec2 v, float radians) {
  float c = std::cos(radians), s = std::sin(radians);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A fan around `hub` through an arc of `radius` about `center`, starting at `from` (a unit
// direction) and turning by `sweep` radians. The arc's first and last vertex indices may be
// given to reuse vertices that already exist.
void AppendArcFan(Mesh& mesh, int hub, Vec2 center, Vec2 from, float sweep, float radius,
                  Color color, int firstIndex = -1, int lastIndex = -1) {
  int segments = ArcSegments(radius, std::abs(sweep));
  int previous = firstIndex >= 0 ? firstIndex : mesh.AddVertex(center + from * radius, color);
  for (int k = 1; k <= segments; ++k) {
    int current;
    // Ending on the existing vertex avoids a duplicate whose rounding could leave a hairline gap.
    if (k == segments && lastIndex >= 0) {
      current = lastIndex;
    } else {
      Vec2 dir = RotateRadians(from, sweep * static_cast<float>(k) / segments);
      current = mesh.AddVertex(center + dir * radius, color);
    }
    mesh.AddTriangle(hub, previous, current);
    previous = current;
  }
}

}  // namespace

// Rectangles apart give a negative span that is raised to 0: x ranges 0..10 and 20..30 give x0 =
// 20, x1 = 10, w = 0.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.Right(), b.Right()), y1 = std::min(a.Bottom(), b.Bottom());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// A chord of angle s cuts r * (1 - cos(s / 2)) inside the circle; solving that for the tolerance
// gives the step. Radius 50: acos(0.995) is about 0.1, the step 0.2, so 32 pieces a circle and 8 a
// quarter. Tiny circles still get 8.
int ArcSegments(float radius, float sweepRadians) {
  if (sweepRadians <= 0) return 0;
  float step = kPi / 2;
  if (radius > kChordTolerance * 2) step = 2 * std::acos(1 - kChordTolerance / radius);
  int full = std::min(kMaxCircleSegments, std::max(8, static_cast<int>(std::ceil(2 * kPi / step))));
  // The small subtraction keeps rounding from adding a piece when the share comes out a hair above
  // a whole number.
  int n = static_cast<int>(std::ceil(full * sweepRadians / (2 * kPi) - 1e-4f));
  return std::max(1, n);
}

void AppendPolyline(Mesh& mesh, std::span<const Vec2> points, std::span<const float> widths,
                    std::span<const Color> colors, bool roundCaps) {
  INK_CHECK(widths.size() == points.size() && colors.size() == points.size());
  // Points that coincide would give a segment with no direction.
  std::vector<int> kept;
  kept.reserve(points.size());
  // Each point is compared with the last one kept, not its neighbour, so a slow run of tiny steps
  // still gets a point once it has moved far enough.
  for (int i = 0; i < static_cast<int>(points.size()); ++i) {
    if (kept.empty() || (points[i] - points[kept.back()]).LengthSquared() > 1e-4f)
      kept.push_back(i);
  }
  const int n = static_cast<int>(kept.size());
  if (n == 0) return;
  auto P = [&](int i) { return points[kept[i]]; };
  auto H = [&](int i) { return std::max(0.0f, widths[kept[i]] * 0.5f); };
  auto C = [&](int i) { return colors[kept[i]]; };
  // All points in one place: only a round cap has a shape without a direction, so it becomes a
  // dot.
  if (n == 1) {
    if (roundCaps) AppendDisc(mesh, P(0), H(0), C(0));
    return;
  }

  const int segs = n - 1;
  std::vector<Vec2> dir(segs);
  std::vector<float> len(segs);
  for (int k = 0; k < segs; ++k) {
    Vec2 d = P(k + 1) - P(k);
    len[k] = d.Length();
    // Never divides by zero, as neighbouring kept points lie more than 0.01 px apart.
    dir[k] = d / len[k];
  }
  // Per segment: the vertex on its left (+normal) and right side at its start and its end.
  struct Ends {
    int startL, startR, endL, endR;
  };
  std::vector<Ends> ends(segs);

  {  // first point and its cap
    Vec2 nrm = Perp(dir[0]);
    float h = H(0);
    ends[0].startL = mesh.AddVertex(P(0) + nrm * h, C(0));
    ends[0].startR = mesh.AddVertex(P(0) - nrm * h, C(0));
    if (roundCaps && h > 0) {
      int hub = mesh.AddVertex(P(0), C(0));
      // Half a turn from +normal passes through the backward direction, so the cap bulges away
      // from the line.
      AppendArcFan(mesh, hub, P(0), nrm, kPi, h, C(0), ends[0].startL, ends[0].startR);
    }
  }
  for (int i = 1; i < n - 1; ++i) {
    Ends& in = ends[i - 1];
    Ends& out = ends[i];
    Vec2 p = P(i);
    float h = H(i);
    Color c = C(i);
    Vec2 na = Perp(dir[i - 1]), nb = Perp(dir[i]);
    float cross = Cross(dir[i - 1], dir[i]), dot = Dot(dir[i - 1], dir[i]);
    float turn = std::atan2(cross, dot);  // signed, radians
    float absTurn = std::abs(turn);
    if (absTurn < 1e-3f) {
      Vec2 nrm = (na + nb).Normalized();
      in.endL = out.startL = mesh.AddVertex(p + nrm * h, c);
      in.endR = out.startR = mesh.AddVertex(p - nrm * h, c);
      continue;
    }
    // The outer side of the bend gets a round join; the inner side meets at the miter point
    // so the two segments don't overlap there (overlap would show on translucent lines).
    float side = cross > 0 ? -1.0f : 1.0f;  // +1: outer side is the left (+normal) side
    Vec2 outerA = na * side, outerB = nb * side;
    int oa = mesh.AddVertex(p + outerA * h, c);
    int ob = mesh.AddVertex(p + outerB * h, c);
    // How far the inner corner reaches back along each segment. Half width 5 and a right-angle
    // bend give 5, so both neighbours must be at least 10 long; the half leaves room for a miter
    // at the other end.
    float miterAlong = h * std::tan(absTurn * 0.5f);
    bool miterFits = absTurn < kPi * 0.95f && miterAlong <= std::min(len[i - 1], len[i]) * 0.5f;
    int innerA, innerB, hub;
    if (miterFits) {
      Vec2 miter = p - (outerA + outerB).Normalized() * (h / std::cos(absTurn * 0.5f));
      innerA = innerB = hub = mesh.AddVertex(miter, c);
    } else {
      // Too sharp for the segments' length: square inner ends, overlapping a little.
      innerA = mesh.AddVertex(p - outerA * h, c);
      innerB = mesh.AddVertex(p - outerB * h, c);
      hub = mesh.AddVertex(p, c);
    }
    // Both normals turn by the same angle as the line, so sweeping outerA by turn lands on outerB.
    AppendArcFan(mesh, hub, p, outerA, turn, h, c, oa, ob);
    if (side > 0) {
      in.endL = oa, in.endR = innerA, out.startL = ob, out.startR = innerB;
    } else {
      in.endL = innerA, in.endR = oa, out.startL = innerB, out.startR = ob;
    }
  }
  {  // last point and its cap
    int last = n - 1;
    Vec2 nrm = Perp(dir[segs - 1]);
    float h = H(last);
    ends[segs - 1].endL = mesh.AddVertex(P(last) + nrm * h, C(last));
    ends[segs - 1].endR = mesh.AddVertex(P(last) - nrm * h, C(last));
    if (roundCaps && h > 0) {
      int hub = mesh.AddVertex(P(last), C(last));
      // Starts at -normal so that the same positive half turn now passes through the forward
      // direction.
      AppendArcFan(mesh, hub, P(last), -nrm, kPi, h, C(last), ends[segs - 1].endR,
                   ends[segs - 1].endL);
    }
  }
  for (const Ends& e : ends) {
    mesh.AddTriangle(e.startL, e.startR, e.endR);
    mesh.AddTriangle(e.startL, e.endR, e.endL);
  }
}

void AppendDisc(Mesh& mesh, Vec2 center, float radius, Color color) {
  if (radius <= 0) return;
  int hub = mesh.AddVertex(center, color);
  int segments = ArcSegments(radius, 2 * kPi);
  int first = mesh.AddVertex(center + Vec2{radius, 0}, color);
  int previous = first;
  // The last step returns to the first vertex, so the circle closes exactly.
  for (int k = 1; k <= segments; ++k) {
    int current = first;
    if (k < segments) {
      float a = 2 * kPi * k / segments;
      current = mesh.AddVertex(center + Vec2{std::cos(a), std::sin(a)} * radius, color);
    }
    mesh.AddTriangle(hub, previous, current);
    previous = current;
  }
}

void AppendRing(Mesh& mesh, Vec2 center, float radius, float thickness, Color color,
                float startDegrees, float sweepDegrees) {
  // radius is the outer edge and the thickness goes inward; one as large as the radius leaves no
  // hole.
  float outer = radius, inner = std::max(0.0f, radius - thickness);
  // More than a full turn would cover part of the ring twice, which shows on translucent colours.
  float sweep = std::clamp(sweepDegrees, -360.0f, 360.0f) * kDeg2Rad;
  if (outer <= 0 || thickness <= 0 || sweep == 0) return;
  float start = startDegrees * kDeg2Rad;
  int segments = ArcSegments(outer, std::abs(sweep));
  int prevIn = -1, prevOut = -1;
  for (int k = 0; k <= segments; ++k) {
    float a = start + sweep * static_cast<float>(k) / segments;
    Vec2 d{std::cos(a), std::sin(a)};
    int vin = mesh.AddVertex(center + d * inner, color);
    int vout = mesh.AddVertex(center + d * outer, color);
    if (k > 0) {
      mesh.AddTriangle(prevIn, prevOut, vout);
      mesh.AddTriangle(prevIn, vout, vin);
    }
    prevIn = vin, prevOut = vout;
  }
}

void AppendRoundedRect(Mesh& mesh, const PixelRect& rect, float cornerRadius, Color top,
                       Color bottom) {
  if (rect.w <= 0 || rect.h <= 0) return;
  auto colorAt = [&](float y) { return Lerp(top, bottom, Clamp01((y - rect.y) / rect.h)); };
  // Corners may not overlap: on a 100 by 20 rectangle a radius of 30 becomes 10, which rounds the
  // short ends fully.
  float r = std::clamp(cornerRadius, 0.0f, std::min(rect.w, rect.h) * 0.5f);
  if (r < 0.01f) {
    int a = mesh.AddVertex({rect.x, rect.y}, top);
    int b = mesh.AddVertex({rect.Right(), rect.y}, top);
    int c = mesh.AddVertex({rect.Right(), rect.Bottom()}, bottom);
    int d = mesh.AddVertex({rect.x, rect.Bottom()}, bottom);
    mesh.AddTriangle(a, b, c);
    mesh.AddTriangle(a, c, d);
    return;
  }
  // A convex outline fanned from the centre; colours are linear in y, which the triangles
  // reproduce exactly, so the gradient has no seams.
  Vec2 mid{rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f};
  int hub = mesh.AddVertex(mid, colorAt(mid.y));
  const Vec2 centers[4] = {{rect.x + r, rect.y + r},
                           {rect.Right() - r, rect.y + r},
                           {rect.Right() - r, rect.Bottom() - r},
                           {rect.x + r, rect.Bottom() - r}};
  const float startAngles[4] = {kPi, kPi * 1.5f, 0, kPi * 0.5f};  // left, up, right, down
  int segments = ArcSegments(r, kPi * 0.5f);
  int first = -1, previous = -1;
  for (int corner = 0; corner < 4; ++corner) {
    for (int k = 0; k <= segments; ++k) {
      float a = startAngles[corner] + kPi * 0.5f * static_cast<float>(k) / segments;
      Vec2 p = centers[corner] + Vec2{std::cos(a), std::sin(a)} * r;
      int v = mesh.AddVertex(p, colorAt(p.y));
      // previous carries over from one corner to the next, so the triangle between them covers the
      // straight edge.
      if (previous >= 0) mesh.AddTriangle(hub, previous, v);
      if (first < 0) first = v;
      previous = v;
    }
  }
  mesh.AddTriangle(hub, previous, first);
}

void AppendQuad(Mesh& mesh, const std::array<Vec2, 4>& corners, Color tint, const PixelRect& uv,
                bool flipX, bool flipY) {
  // Flipping swaps texture coordinates only; corners and triangle order stay as they are.
  float u0 = uv.x, u1 = uv.x + uv.w, v0 = uv.y, v1 = uv.y + uv.h;
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  int a = mesh.AddVertex(corners[0], tint, {u0, v0});
  int b = mesh.AddVertex(corners[1], tint, {u1, v0});
  int c = mesh.AddVertex(corners[2], tint, {u1, v1});
  int d = mesh.AddVertex(corners[3], tint, {u0, v1});
  mesh.AddTriangle(a, b, c);
  mesh.AddTriangle(a, c, d);
}

}  // namespace ink
