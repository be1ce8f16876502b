/*
 * Places a picture's four corners in output pixels, then prepares, fingerprints or draws it.
 * SpriteQuad::Of does the placing, and the other steps read size and visibility from those corners
 * rather than from the transform. Drawing takes one of two paths: a single quad when no mask
 * applies, or a mesh of the pieces left after clipping against the active mask outlines.
 */
#include "engine/render/sprite_quad.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/render/convex_clip.h"
#include "engine/render/sprite_library.h"
#include "engine/render/world_view.h"

namespace ink {

SpriteQuad SpriteQuad::Of(const Transform& t, Vec2 center, Vec2 size, bool flipX, bool flipY,
                          const WorldView& view) {
  // Mirroring the corners mirrors the picture; a negative scale does the same on its own.
  float hx = size.x * 0.5f * (flipX ? -1.0f : 1.0f);
  // The corner order stays put while the positions swap: a 0.64 wide picture with flipX gets hx =
  // -0.32, so corner 0, the picture's top-left, lands on the right.
  float hy = size.y * 0.5f * (flipY ? -1.0f : 1.0f);
  auto at = [&](float x, float y) {
    return view.ToPixels(t.TransformPoint({center.x + x, center.y + y, 0}).xy());
  };
  SpriteQuad q;
  q.corners = {at(-hx, hy), at(hx, hy), at(hx, -hy), at(-hx, -hy)};
  return q;
}

float SpriteQuad::ScreenExtent() const {
  // Opposite sides are equally long, so the top and left edges are enough.
  return std::max(Distance(corners[0], corners[1]), Distance(corners[0], corners[3]));
}

bool SpriteQuad::OffScreen(const WorldView& view) const {
  // The box around a turned quad is larger than the quad, so one just past a screen corner may
  // still count as visible; it is then drawn for nothing, but never wrongly dropped.
  Vec2 lo = corners[0], hi = corners[0];
  for (Vec2 c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  return view.OffScreen(lo, hi);
}

bool PrepareSpriteQuad(RenderBackend& backend, const SpriteQuad& quad, const std::string& sprite,
                       bool upload, bool whole) {
  SpriteLibrary* lib = sprite.empty() ? nullptr : SpriteLibrary::Current();
  // A plain rectangle has no picture to wait for and counts as ready.
  if (!lib) return true;
  const float extent = quad.ScreenExtent();
  if (!lib->Prefetch(sprite, extent, upload)) return false;
  // Texture gets the same extent as Prefetch, so it asks for the picture just made ready. A quad
  // that will be cut is skipped, since it is not drawn in this form.
  if (upload && whole) backend.PrepareQuad(lib->Texture(sprite, extent), quad.corners, quad.uv);
  return true;
}

uint64_t SpriteQuadLook(const Transform& t, const std::string& sprite, Color tint, Vec2 size,
                        bool flipX, bool flipY) {
  uint64_t h = HashText(kHashSeed, sprite);
  // The origin and the two axis ends together catch a move, turn, scale or mirroring.
  for (Vec3 p :
       {t.TransformPoint({0, 0, 0}), t.TransformPoint({1, 0, 0}), t.TransformPoint({0, 1, 0})})
    h = HashFloat(HashFloat(h, p.x), p.y);
  for (float f : {tint.r, tint.g, tint.b, tint.a, size.x, size.y}) h = HashFloat(h, f);
  // The flips take bits 0 and 1. Setting the lowest bit afterwards would hide flipX, but HashBits
  // has mixed it in by then; it keeps the result from being 0, which SpriteRenderer::Look returns
  // when a look cannot be told.
  return HashBits(h, uint64_t(flipX) | uint64_t(flipY) << 1) | 1;
}

void DrawSpriteQuad(RenderBackend& backend, const WorldView& view, const SpriteQuad& quad,
                    TextureId texture, Color tint, SpriteMaskInteraction masks) {
  if (tint.a <= 0 || quad.OffScreen(view)) return;
  if (masks == SpriteMaskInteraction::None) {
    backend.DrawQuad(texture, quad.corners, tint, quad.uv);
    return;
  }
  std::vector<std::vector<Vec2>> outlines = SpriteMask::ActiveOutlines(view);
  if (outlines.empty()) {
    // Nothing to be inside of: hidden; nothing to be hidden by: whole.
    if (masks == SpriteMaskInteraction::VisibleOutsideMask)
      backend.DrawQuad(texture, quad.corners, tint, quad.uv);
    return;
  }
  const PixelRect& uv = quad.uv;
  // Each corner carries its own texture point, so cut pieces keep the right part of the picture,
  // mirrored or not.
  ClipPolygon whole{{quad.corners[0], {uv.x, uv.y}},
                    {quad.corners[1], {uv.x + uv.w, uv.y}},
                    {quad.corners[2], {uv.x + uv.w, uv.y + uv.h}},
                    {quad.corners[3], {uv.x, uv.y + uv.h}}};
  std::vector<ClipPolygon> pieces = masks == SpriteMaskInteraction::VisibleInsideMask
                                        ? InsideAny(whole, outlines)
                                        : OutsideAll(whole, outlines);
  if (pieces.empty()) return;
  Mesh mesh;
  AppendPieces(mesh, pieces, tint);
  backend.DrawMesh(mesh, texture);
}

}  // namespace ink
