#include "engine/ui/image.h"

#include <cmath>
#include <filesystem>

#include "engine/core/type_registry.h"
#include "engine/render/backend/texture_cache.h"
#include "engine/ui/ui_system.h"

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

std::string Image::SpritePath(const std::string& dataRoot, const std::string& name) {
  if (name.empty()) return {};
  namespace fs = std::filesystem;
  fs::path base = fs::path(dataRoot) / "sprites" / name;
  if (base.has_extension()) return base.string();
  fs::path svg = fs::path(base).concat(".svg");
  fs::path png = fs::path(base).concat(".png");
  std::error_code ec;
  if (!fs::exists(svg, ec) && fs::exists(png, ec)) return png.string();
  // A missing file is reported once by the texture cache, naming this path.
  return svg.string();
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

void Image::Draw(UiDrawContext& context, const PixelRect& rect) {
  Color c = DrawColor();
  if (c.a <= 0 || fillAmount_ <= 0 || rect.w <= 0 || rect.h <= 0) return;
  Mesh& mesh = *mesh_;
  mesh.Clear();
  TextureId texture;
  PixelRect drawn = rect;
  if (!sprite.empty() && context.textures) {
    if (cache_->sprite != sprite) {
      cache_->sprite = sprite;
      cache_->path = SpritePath(UiSystem::DataRoot(), sprite);
    }
    texture = context.textures->Load(cache_->path, int(std::ceil(std::max(rect.w, rect.h))));
    if (preserveAspect) {
      PixelSize size = context.backend.TextureSize(texture);
      if (size.height > 0) drawn = FitRect(rect, float(size.width) / float(size.height));
    }
    AppendQuad(mesh, QuadCorners(drawn), c, {0, 0, 1, 1}, false, false);
  } else {
    AppendRoundedRect(mesh, rect, cornerRadius * context.pixelsPerUnit, c, c);
  }
  ClipMeshToFill(mesh, drawn, {fillMethod, fillOrigin, fillClockwise, fillAmount_});
  if (!mesh.vertices.empty()) context.backend.DrawMesh(mesh, texture);
}

}  // namespace ink
