#pragma once
// Triangles drawn straight into an RGBA picture in memory: the software backend's own
// rasteriser. A pixel is drawn when its centre lies inside a triangle; a centre exactly on an
// edge belongs to the triangle whose top or left edge it is, so triangles sharing an edge never
// both draw a pixel of it and a translucent fan or strip blends once everywhere.
//
// Colours are interpolated per pixel and blended source-over with straight alpha. Textures are
// sampled bilinearly, clamped at their edges; a quad showing a texture at its own size (text,
// sprites rasterised for their screen size) is copied texel for texel instead, so it stays sharp
// at half-pixel positions.
#include <cstdint>
#include <vector>

#include "engine/render/backend/draw_geometry.h"

namespace ink {

// 8-bit RGBA, rows from the top, 4 bytes a pixel, no padding.
struct SoftImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
  void Resize(int w, int h);  // contents become transparent black
};

// Pixels x0..x1-1, y0..y1-1; empty when x1 <= x0 or y1 <= y0.
struct ClipBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Every pixel set to `color` (no blending), whatever the clip.
void FillImage(SoftImage& image, Color color);

// Blends triangles over `target` inside `clip` (which must lie within the target). Indices as
// RenderBackend::DrawTriangles: three a triangle, or none to take the vertices three at a time.
// Vertex uv spans 0..1 of `texture`; a null texture draws the vertex colours alone.
void RasterTriangles(SoftImage& target, const ClipBox& clip, const Vertex* vertices, int n,
                     const int* indices, int ni, const SoftImage* texture);

// `source` resampled into all of `out` (sized by the caller): texel (i, j) of out is the
// bilinear sample of source at u0 + (i + 0.5) / out.width * (u1 - u0), likewise v, where u and v
// run 0..1 across source and u1 < u0 (or v1 < v0) mirrors it. A picture pre-scaled to the size a
// quad shows it at, for the texel-for-texel path.
void ResampleBilinear(const SoftImage& source, float u0, float v0, float u1, float v1,
                      SoftImage& out);

}  // namespace ink
