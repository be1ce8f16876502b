/*
 * Cuts a textured convex polygon along the edges of convex masks, one straight cut at a time.
 * Every cut goes through ClipHalfPlane, which blends uv together with position so the picture
 * stays in place. IntersectConvex keeps the inner side of the edges and SubtractConvex collects
 * the outer sides; InsideAny and OutsideAll repeat these over several masks. AppendPieces turns
 * the resulting pieces into triangles.
 */
#include "engine/render/convex_clip.h"

namespace ink {
namespace {

// +1 when the outline turns counter-clockwise in its own coordinates, -1 otherwise.
float Winding(std::span<const Vec2> outline) {
  float area = 0;
  for (size_t i = 0; i < outline.size(); ++i)
    area += Cross(outline[i], outline[(i + 1) % outline.size()]);
  return area >= 0 ? 1.0f : -1.0f;
}

// Keeps the side of the line a->b where side * Cross(b - a, p - a) >= 0.
ClipPolygon ClipHalfPlane(const ClipPolygon& in, Vec2 a, Vec2 b, float side) {
  ClipPolygon out;
  if (in.empty()) return out;
  Vec2 edge = b - a;
  auto dist = [&](Vec2 p) { return side * Cross(edge, p - a); };
  for (size_t i = 0; i < in.size(); ++i) {
    const ClipVertex& cur = in[i];
    const ClipVertex& next = in[(i + 1) % in.size()];
    float dc = dist(cur.position), dn = dist(next.position);
    if (dc >= 0) out.push_back(cur);
    if ((dc >= 0) != (dn >= 0)) {
      // The signs differ here, so dc - dn is never 0. With distances 3 and -1 the crossing lies at
      // 3 / 4 = 0.75 of the way to next.
      float t = dc / (dc - dn);
      out.push_back({Lerp(cur.position, next.position, t), Lerp(cur.uv, next.uv, t)});
    }
  }
  // Slivers thinner than a pixel's hundredth are noise from cutting along an edge.
  float area = 0;
  for (size_t i = 0; i < out.size(); ++i)
    area += Cross(out[i].position, out[(i + 1) % out.size()].position);
  // The sum is twice the signed area, so abs lets either winding through and the cut-off is
  // 0.00005 square pixels.
  if (out.size() < 3 || std::abs(area) < 1e-4f) out.clear();
  return out;
}

}  // namespace

ClipPolygon IntersectConvex(const ClipPolygon& polygon, std::span<const Vec2> mask) {
  if (mask.size() < 3) return {};
  float w = Winding(mask);
  ClipPolygon cur = polygon;
  for (size_t i = 0; i < mask.size() && !cur.empty(); ++i)
    cur = ClipHalfPlane(cur, mask[i], mask[(i + 1) % mask.size()], w);
  return cur;
}

std::vector<ClipPolygon> SubtractConvex(const ClipPolygon& polygon, std::span<const Vec2> mask) {
  if (mask.size() < 3) return {polygon};
  float w = Winding(mask);
  std::vector<ClipPolygon> pieces;
  ClipPolygon rest = polygon;
  // Peel off what lies outside each edge in turn; what stays inside every edge is the mask.
  for (size_t i = 0; i < mask.size() && !rest.empty(); ++i) {
    Vec2 a = mask[i], b = mask[(i + 1) % mask.size()];
    // Both cuts start from the same rest, before it shrinks. Each later piece comes from what this
    // edge left inside, so pieces share at most a border.
    ClipPolygon outside = ClipHalfPlane(rest, a, b, -w);
    if (!outside.empty()) pieces.push_back(std::move(outside));
    rest = ClipHalfPlane(rest, a, b, w);
  }
  return pieces;
}

std::vector<ClipPolygon> InsideAny(const ClipPolygon& polygon,
                                   const std::vector<std::vector<Vec2>>& masks) {
  std::vector<ClipPolygon> out;
  for (size_t k = 0; k < masks.size(); ++k) {
    ClipPolygon inside = IntersectConvex(polygon, masks[k]);
    if (inside.empty()) continue;
    // Drop what an earlier mask already showed.
    std::vector<ClipPolygon> fresh{std::move(inside)};
    // Only masks before k are subtracted: for masks A and B this gives the part in A, then the
    // part in B but not in A. Subtracting later ones too would lose the overlap altogether.
    for (size_t j = 0; j < k && !fresh.empty(); ++j) {
      std::vector<ClipPolygon> next;
      for (const ClipPolygon& p : fresh)
        for (ClipPolygon& q : SubtractConvex(p, masks[j])) next.push_back(std::move(q));
      fresh = std::move(next);
    }
    for (ClipPolygon& p : fresh) out.push_back(std::move(p));
  }
  return out;
}

std::vector<ClipPolygon> OutsideAll(const ClipPolygon& polygon,
                                    const std::vector<std::vector<Vec2>>& masks) {
  std::vector<ClipPolygon> pieces{polygon};
  for (const auto& mask : masks) {
    std::vector<ClipPolygon> next;
    for (const ClipPolygon& p : pieces)
      for (ClipPolygon& q : SubtractConvex(p, mask)) next.push_back(std::move(q));
    pieces = std::move(next);
    if (pieces.empty()) break;
  }
  return pieces;
}

void AppendPieces(Mesh& mesh, const std::vector<ClipPolygon>& pieces, Color color) {
  for (const ClipPolygon& p : pieces) {
    int first = -1;
    for (size_t i = 0; i < p.size(); ++i) {
      int v = mesh.AddVertex(p[i].position, color, p[i].uv);
      if (i == 0) first = v;
      // A fan from the first vertex covers the piece only because it is convex. Five vertices give
      // the triangles 0-1-2, 0-2-3 and 0-3-4.
      if (i >= 2) mesh.AddTriangle(first, v - 1, v);
    }
  }
}

}  // namespace ink
