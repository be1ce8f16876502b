#include "engine/ui/image.h"

#include <cmath>

#include "engine/core/type_registry.h"
#include "engine/render/sprite_library.h"

namespace ink {

INK_COMPONENT(Image) {
  t.Method("SetFillAmount", &Image::SetFillAmount);
}

void Image::Reflect(FieldVisitor& v) {
  Graphic::Reflect(v);
  v("sprite", sprite);
  v("cornerRadius", cornerRadius);
  v("preserveAspect", preserveAspect);
  v("fillMethod", fillMethod);
  v("fillOrigin", fillOrigin);
  v("fillClockwise", fillClockwise);
  v("fillAmount", fillAmount_);
  SetFillAmount(fillAmount_);  // data gets the same clamp as code
}

void Image::SetFillAmount(float amount) {
  fillAmount_ = std::isnan(amount) ? 0 : Clamp01(amount);
}

PixelRect Image::FitRect(const PixelRect& rect, float aspect) {
  if (aspect <= 0 || rect.w <= 0 || rect.h <= 0) return rect;
  if (rect.w / rect.h > aspect) {
    float w = rect.h * aspect;
    return {rect.x + (rect.w - w) * 0.5f, rect.y, w, rect.h};
  }
  float h = rect.w / aspect;
  return {rect.x, rect.y + (rect.h - h) * 0.5f, rect.w, h};
}

// The part of `rect` the picture covers.
PixelRect Image::Drawn(UiDrawContext& context, const PixelRect& rect) const {
  if (!preserveAspect || !context.sprites) return rect;
  Vec2 size = context.sprites->NaturalSize(sprite);
  return size.y > 0 ? FitRect(rect, size.x / size.y) : rect;
}

namespace {

// The picture's longest side on screen, px, as drawn and as it is at rest (0: not known).
struct Extents {
  float drawn = 0, rest = 0;
};
Extents ExtentsOf(const UiDrawContext& context, const PixelRect& drawn) {
  const Vec2 s = context.visualScale;
  Extents e{std::max(drawn.w, drawn.h)};
  if (s.x > 0 && s.y > 0) e.rest = std::max(drawn.w / s.x, drawn.h / s.y);
  return e;
}

}  // namespace

bool Image::Prepare(UiDrawContext& context, const PixelRect& rect, bool upload) {
  if (sprite.empty() || !context.sprites || rect.w <= 0 || rect.h <= 0) return true;
  const PixelRect drawn = Drawn(context, rect);
  const Extents extents = ExtentsOf(context, drawn);
  const float extent = extents.drawn;
  // Hidden mid-way through a scale, it is shown next at rest.
  if (extents.rest > 0 && extents.rest != extent &&
      !context.sprites->Prefetch(sprite, extents.rest, upload))
    return false;
  if (!context.sprites->Prefetch(sprite, extent, upload)) return false;
  if (upload)
    context.backend.PrepareQuad(context.sprites->Texture(sprite, extent), QuadCorners(drawn));
  return true;
}

void Image::Draw(UiDrawContext& context, const PixelRect& rect) {
  Color c = DrawColor();
  if (c.a <= 0 || fillAmount_ <= 0 || rect.w <= 0 || rect.h <= 0) return;
  Mesh& mesh = *mesh_;
  mesh.Clear();
  TextureId texture;
  PixelRect drawn = rect;
  if (!sprite.empty() && context.sprites) {
    drawn = Drawn(context, rect);
    const Extents extents = ExtentsOf(context, drawn);
    // Scaled on its way in or out, it passes through sizes that would each rasterise the
    // picture again on this frame: the picture at rest serves until it settles.
    if (extents.rest > 0 && extents.rest != extents.drawn)
      texture = context.sprites->MadeTexture(sprite, extents.drawn);
    if (texture.IsNull() && extents.rest > 0 && extents.rest != extents.drawn)
      texture = context.sprites->MadeTexture(sprite, extents.rest);
    if (texture.IsNull()) texture = context.sprites->Texture(sprite, extents.drawn);
    AppendQuad(mesh, QuadCorners(drawn), c, {0, 0, 1, 1}, false, false);
  } else {
    AppendRoundedRect(mesh, rect, cornerRadius * context.pixelsPerUnit, c, c);
  }
  ClipMeshToFill(mesh, drawn, {fillMethod, fillOrigin, fillClockwise, fillAmount_});
  if (!mesh.vertices.empty()) context.backend.DrawMesh(mesh, texture);
}

}  // namespace ink
