#include "engine/render/backend/sdl_renderer_backend.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstring>

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/render/backend/backends.h"

namespace ink {
namespace {

// Past this many vertices a batch is handed over anyway, to bound the buffer.
constexpr size_t kMaxBatchVertices = 1 << 15;

uint8_t ToByte(float c) {
  return static_cast<uint8_t>(std::lround(Clamp01(c) * 255.0f));
}

SDL_Color ToSdl(Color c) {
  return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

}  // namespace

SdlRendererBackend::~SdlRendererBackend() {
  DetachRenderer();
}

void SdlRendererBackend::AttachRenderer(SDL_Renderer* renderer) {
  INK_CHECK(!renderer_ && renderer);
  renderer_ = renderer;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlRendererBackend::DetachRenderer() {
  if (!renderer_) return;
  slots_.ForEach([](TextureId, Slot& slot) {
    if (slot.texture) SDL_DestroyTexture(slot.texture);
  });
  slots_ = {};
  SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

const SdlRendererBackend::Slot* SdlRendererBackend::Find(TextureId id) const {
  const Slot* slot = slots_.Get(id);
  return slot && slot->texture ? slot : nullptr;
}

TextureId SdlRendererBackend::CreateTexture(int width, int height, const uint8_t* rgba, int pitch) {
  INK_CHECK(renderer_);
  if (width <= 0 || height <= 0) {
    LogError(Format("texture: refused a {}x{} texture", width, height));
    return {};
  }
  SDL_Texture* texture =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) {
    LogError(Format("texture: cannot make a {}x{} texture: {}", width, height, SDL_GetError()));
    return {};
  }
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  if (rgba) {
    SDL_UpdateTexture(texture, nullptr, rgba, pitch > 0 ? pitch : width * 4);
  } else {
    std::vector<uint8_t> clear(static_cast<size_t>(width) * height * 4, 0);
    SDL_UpdateTexture(texture, nullptr, clear.data(), width * 4);
  }
  CountTextureCreated();
  return slots_.Insert({texture, width, height});
}

bool SdlRendererBackend::UpdateTexture(TextureId texture, int x, int y, int width, int height,
                                       const uint8_t* rgba, int pitch) {
  const Slot* slot = Find(texture);
  if (!slot || !rgba || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > slot->width ||
      y + height > slot->height) {
    return false;
  }
  // Triangles already gathered must see the old pixels.
  if (batchTexture_ == texture) Flush();
  SDL_Rect region{x, y, width, height};
  return SDL_UpdateTexture(slot->texture, &region, rgba, pitch > 0 ? pitch : width * 4) == 0;
}

void SdlRendererBackend::DestroyTexture(TextureId texture) {
  if (!Find(texture)) return;
  if (batchTexture_ == texture) Flush();
  SDL_DestroyTexture(slots_.Remove(texture).texture);
  CountTextureDestroyed();
}

bool SdlRendererBackend::IsTexture(TextureId texture) const {
  return Find(texture) != nullptr;
}

PixelSize SdlRendererBackend::TextureSize(TextureId texture) const {
  const Slot* slot = Find(texture);
  return slot ? PixelSize{slot->width, slot->height} : PixelSize{};
}

void SdlRendererBackend::Flush() {
  if (batchIndices_.empty()) return;
  const Slot* slot = Find(batchTexture_);
  SDL_RenderGeometry(renderer_, slot ? slot->texture : nullptr, batchVertices_.data(),
                     static_cast<int>(batchVertices_.size()), batchIndices_.data(),
                     static_cast<int>(batchIndices_.size()));
  batchVertices_.clear();
  batchIndices_.clear();
}

void SdlRendererBackend::DoBeginFrame(Color clear) {
  batchVertices_.clear();
  batchIndices_.clear();
  SDL_Color c = ToSdl(clear);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
}

void SdlRendererBackend::DoDrawTriangles(const Vertex* vertices, int n, const int* indices, int ni,
                                         TextureId texture) {
  // A dead texture draws untextured rather than failing: the shape stays visible.
  if (!texture.IsNull() && !Find(texture)) texture = {};
  if (texture != batchTexture_ || batchVertices_.size() + n > kMaxBatchVertices) {
    Flush();
    batchTexture_ = texture;
  }
  const int base = static_cast<int>(batchVertices_.size());
  for (int i = 0; i < n; ++i) {
    const Vertex& v = vertices[i];
    batchVertices_.push_back({{v.position.x, v.position.y}, ToSdl(v.color), {v.uv.x, v.uv.y}});
  }
  if (ni > 0) {
    for (int i = 0; i < ni; ++i) {
      INK_CHECK(indices[i] >= 0 && indices[i] < n);
      batchIndices_.push_back(base + indices[i]);
    }
  } else {
    for (int i = 0; i < n; ++i) batchIndices_.push_back(base + i);
  }
}

void SdlRendererBackend::ApplyClip(const PixelRect* rect) {
  Flush();
  if (!rect) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  int x0 = static_cast<int>(std::floor(rect->x)), y0 = static_cast<int>(std::floor(rect->y));
  int x1 = static_cast<int>(std::ceil(rect->Right())),
      y1 = static_cast<int>(std::ceil(rect->Bottom()));
  if (x1 <= x0 || y1 <= y0) {
    // SDL reads an empty clip rect as "no clip"; a one-pixel rect off screen clips everything.
    SDL_Rect nothing{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &nothing);
    return;
  }
  SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
  SDL_RenderSetClipRect(renderer_, &r);
}

bool SdlRendererBackend::DoReadPixels(RgbaImage& out) {
  Flush();
  PixelSize size = Size();
  out.width = size.width;
  out.height = size.height;
  out.pixels.assign(static_cast<size_t>(size.width) * size.height * 4, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(),
                           size.width * 4) != 0) {
    LogError(Format("render: cannot read pixels back: {}", SDL_GetError()));
    return false;
  }
  return true;
}

}  // namespace ink
