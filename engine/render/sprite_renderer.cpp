/*
 * Draws one picture centred on its object by way of SpriteQuad. Prepare and Draw build the quad
 * from the same values, so the texture made ready ahead has the size Draw asks for, as long as the
 * object and camera stay put. Look reports the values that decide the picture, without needing a
 * camera.
 */
#include "engine/render/sprite_renderer.h"

#include "engine/render/sprite_library.h"
#include "engine/render/sprite_quad.h"
#include "engine/render/world_view.h"

namespace ink {

INK_COMPONENT(SpriteRenderer) {
  t.Method("SetSprite", &SpriteRenderer::SetSprite);
  t.Method("SetAlpha", &SpriteRenderer::SetAlpha);
}

void SpriteRenderer::Reflect(FieldVisitor& v) {
  Renderer::Reflect(v);
  v("sprite", sprite);
  v("color", color);
  v("size", size);
  v("flipX", flipX);
  v("flipY", flipY);
  v("maskInteraction", maskInteraction);
}

Vec2 SpriteRenderer::DrawSize() const {
  if (size.x > 0 && size.y > 0) return size;
  if (!sprite.empty())
    if (SpriteLibrary* lib = SpriteLibrary::Current()) return lib->NaturalSize(sprite);
  return {1, 1};
}

uint64_t SpriteRenderer::Look() const {
  // A mask moves on its own: what it cuts cannot be told from the sprite.
  if (maskInteraction != SpriteMaskInteraction::None) return 0;
  // The size as set: a sprite's natural size follows from its name.
  return SpriteQuadLook(transform(), sprite, color, size, flipX, flipY);
}

bool SpriteRenderer::Prepare(RenderBackend& backend, const Camera& camera, bool upload) {
  const WorldView view = WorldView::Of(camera, backend.Size());
  // With a mask setting the quad may be cut, so it is not announced as drawn whole.
  return PrepareSpriteQuad(backend, SpriteQuad::Of(transform(), {}, DrawSize(), flipX, flipY, view),
                           sprite, upload, maskInteraction == SpriteMaskInteraction::None);
}

void SpriteRenderer::Draw(RenderBackend& backend, const Camera& camera) {
  if (color.a <= 0) return;
  WorldView view = WorldView::Of(camera, backend.Size());
  SpriteQuad quad = SpriteQuad::Of(transform(), {}, DrawSize(), flipX, flipY, view);
  // Tested before the texture is fetched, so a sprite out of view does not cause its picture to be
  // rasterised.
  if (quad.OffScreen(view)) return;
  // Keeps its default value without a sprite name or library, which leaves the plain coloured
  // rectangle.
  TextureId texture;
  if (!sprite.empty())
    if (SpriteLibrary* lib = SpriteLibrary::Current())
      texture = lib->Texture(sprite, quad.ScreenExtent());
  DrawSpriteQuad(backend, view, quad, texture, color, maskInteraction);
}

}  // namespace ink
