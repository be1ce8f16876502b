#pragma once
// Turns shapes into triangles: thick polylines with round joins, discs, rings, rounded
// rectangles and quads. Pure geometry in pixel coordinates (origin top-left, y down); the
// backend only ever sees the triangles.
#include <array>
#include <span>
#include <vector>

#include "engine/core/math.h"

namespace ink {

struct Vertex {
  Vec2 position;  // px
  Color color;    // multiplies the texture, or is the colour when untextured
  Vec2 uv;        // 0..1 across the texture
};

struct PixelRect {
  float x = 0, y = 0;  // top-left corner, px
  float w = 0, h = 0;  // px
  constexpr bool operator==(const PixelRect&) const = default;
  constexpr float Right() const { return x + w; }
  constexpr float Bottom() const { return y + h; }
  constexpr bool Contains(Vec2 p) const {
    return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
  }
};

PixelRect Intersect(const PixelRect& a, const PixelRect& b);  // empty (w or h 0) when apart

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<int> indices;  // three a triangle
  void Clear() { vertices.clear(), indices.clear(); }
  int AddVertex(Vec2 p, Color c, Vec2 uv = {}) {
    vertices.push_back({p, c, uv});
    return static_cast<int>(vertices.size()) - 1;
  }
  void AddTriangle(int a, int b, int c) { indices.insert(indices.end(), {a, b, c}); }
};

// How many straight pieces an arc of `sweepRadians` on a circle of `radius` px needs so that no
// chord strays more than a quarter pixel from the true curve.
int ArcSegments(float radius, float sweepRadians);

// Per-point widths (px) and colours; both spans are either empty or as long as points.
// Consecutive points closer than a hundredth of a pixel count as one.
void AppendPolyline(Mesh& mesh, std::span<const Vec2> points, std::span<const float> widths,
                    std::span<const Color> colors, bool roundCaps);
void AppendDisc(Mesh& mesh, Vec2 center, float radius, Color color);
void AppendRing(Mesh& mesh, Vec2 center, float radius, float thickness, Color color,
                float startDegrees, float sweepDegrees);
void AppendRoundedRect(Mesh& mesh, const PixelRect& rect, float cornerRadius, Color top,
                       Color bottom);
// Corners top-left, top-right, bottom-right, bottom-left; uv a sub-rectangle in 0..1.
void AppendQuad(Mesh& mesh, const std::array<Vec2, 4>& corners, Color tint, const PixelRect& uv,
                bool flipX, bool flipY);

}  // namespace ink
