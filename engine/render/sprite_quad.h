#pragma once
// Drawing one textured rectangle of a transform's local space: the shared step of sprites,
// models and their broken pieces. Handles flips, the transform's rotation, scale (a negative
// scale mirrors), off-screen culling and sprite masks.
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/math.h"
#include "engine/render/backend/render_backend.h"
#include "engine/render/sprite_mask.h"

namespace ink {

class Camera;
class Transform;
struct WorldView;

struct SpriteQuad {
  std::array<Vec2, 4> corners;  // px: the picture's top-left, top-right, bottom-right, bottom-left
  PixelRect uv{0, 0, 1, 1};     // the part of the texture shown

  // A rect of `size` world units centred on `center` in the transform's local space.
  static SpriteQuad Of(const Transform& t, Vec2 center, Vec2 size, bool flipX, bool flipY,
                       const WorldView& view);
  // The longest side on screen, px: the size a picture should be rasterised at.
  float ScreenExtent() const;
  bool OffScreen(const WorldView& view) const;
};

// Makes ready the picture `quad` would show (see Renderer::Prepare) and, with `upload`, what
// its first draw would make (the picture at its size on screen) when it is drawn `whole`, as
// one quad (not cut by a mask or into pieces).
bool PrepareSpriteQuad(RenderBackend& backend, const SpriteQuad& quad, const std::string& sprite,
                       bool upload, bool whole);

// The look (see Renderer::Look) of a picture drawn by SpriteQuad::Of with these values.
uint64_t SpriteQuadLook(const Transform& t, const std::string& sprite, Color tint, Vec2 size,
                        bool flipX, bool flipY);

void DrawSpriteQuad(RenderBackend& backend, const WorldView& view, const SpriteQuad& quad,
                    TextureId texture, Color tint,
                    SpriteMaskInteraction masks = SpriteMaskInteraction::None);

}  // namespace ink
