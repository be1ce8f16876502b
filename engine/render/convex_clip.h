#pragma once
// Cutting textured convex polygons by convex masks, in pixels. A sprite seen through a mask
// keeps the part inside it; a sprite hidden by a mask keeps the rest, as a few convex pieces
// that do not overlap (so a half-transparent sprite is not drawn twice anywhere).
#include <span>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/backend/draw_geometry.h"

namespace ink {

struct ClipVertex {
  Vec2 position;  // px
  Vec2 uv;        // 0..1 across the texture
};
using ClipPolygon = std::vector<ClipVertex>;

// `mask` is a convex outline, either winding. Results are empty when nothing is left.
ClipPolygon IntersectConvex(const ClipPolygon& polygon, std::span<const Vec2> mask);
std::vector<ClipPolygon> SubtractConvex(const ClipPolygon& polygon, std::span<const Vec2> mask);

// Inside the union of the masks / outside all of them, as non-overlapping convex pieces.
std::vector<ClipPolygon> InsideAny(const ClipPolygon& polygon,
                                   const std::vector<std::vector<Vec2>>& masks);
std::vector<ClipPolygon> OutsideAll(const ClipPolygon& polygon,
                                    const std::vector<std::vector<Vec2>>& masks);

// Fans each piece into `mesh` with one colour.
void AppendPieces(Mesh& mesh, const std::vector<ClipPolygon>& pieces, Color color);

}  // namespace ink
