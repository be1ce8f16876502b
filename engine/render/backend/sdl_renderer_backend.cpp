/*
 * Draw calls are turned into SDL vertices and indices that collect in a shared batch, and Flush
 * submits that batch under a single texture. Texture ids resolve through a slot table, so a
 * destroyed or null id is simply not found. Work that would change how gathered triangles come
 * out, such as a texture update, a new clip or a readback, flushes first. On a software renderer,
 * textured triangles take a detour that cuts up the large ones before they join the batch. A
 * renderer has to be attached before textures are made or frames drawn.
 */
#include "engine/render/backend/sdl_renderer_backend.h"

#include <SDL2/SDL.h>

#include <algorithm>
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
  // Halves round away from zero: 0.5 gives 127.5 and so 128.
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
  SDL_RendererInfo info{};
  // If the query fails the flag stays false and triangles go through whole.
  splitsLargeTriangles_ =
      SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void SdlRendererBackend::DetachRenderer() {
  // The window backend's destructor calls this while its window still exists; the base destructor
  // then calls it again and stops here.
  if (!renderer_) return;
  // Textures go before the renderer, because SDL_DestroyRenderer frees those still attached to it
  // and their pointers would then dangle.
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
    // A pitch of zero or less means tightly packed rows: 100 pixels wide is 400 bytes a row.
    SDL_UpdateTexture(texture, nullptr, rgba, pitch > 0 ? pitch : width * 4);
  } else {
    // SDL leaves a new texture's contents undefined, so one made without pixels is filled with
    // transparent black.
    std::vector<uint8_t> clear(static_cast<size_t>(width) * height * 4, 0);
    SDL_UpdateTexture(texture, nullptr, clear.data(), width * 4);
  }
  CountTextureCreated();
  return slots_.Insert({texture, width, height});
}

bool SdlRendererBackend::UpdateTexture(TextureId texture, int x, int y, int width, int height,
                                       const uint8_t* rgba, int pitch) {
  const Slot* slot = Find(texture);
  // A region that sticks out is refused whole, not trimmed: x 60 with width 10 on a 64-wide
  // texture returns false.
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
  // Flush looks the texture up by id, so it has to run before the slot is removed or the gathered
  // triangles would lose their texture.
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
  // A null id finds no slot, and SDL then fills the triangles with vertex colours alone.
  const Slot* slot = Find(batchTexture_);
  SDL_RenderGeometry(renderer_, slot ? slot->texture : nullptr, batchVertices_.data(),
                     static_cast<int>(batchVertices_.size()), batchIndices_.data(),
                     static_cast<int>(batchIndices_.size()));
  batchVertices_.clear();
  batchIndices_.clear();
}

void SdlRendererBackend::DoBeginFrame(Color clear) {
  // Triangles left over from a frame that was never flushed are dropped, not drawn into the new
  // one.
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
  // The limit is tested before appending: 32000 gathered plus 1000 new exceeds 32768, so the 32000
  // go first. A single larger call still enters whole, and splitting can add more vertices after
  // this test.
  if (texture != batchTexture_ || batchVertices_.size() + n > kMaxBatchVertices) {
    Flush();
    batchTexture_ = texture;
  }
  // Read after the possible Flush, which empties the batch and would make an earlier value wrong.
  const int base = static_cast<int>(batchVertices_.size());
  for (int i = 0; i < n; ++i) {
    const Vertex& v = vertices[i];
    batchVertices_.push_back({{v.position.x, v.position.y}, ToSdl(v.color), {v.uv.x, v.uv.y}});
  }
  auto corner = [&](int i) {
    // Indices count from this call's own vertices; one out of range would pick up another shape's
    // corner.
    INK_CHECK(i >= 0 && i < n);
    return base + i;
  };
  // Without indices the vertices are taken in order, three to a triangle.
  const int corners = ni > 0 ? ni : n;
  auto at = [&](int k) { return corner(ni > 0 ? indices[k] : k); };
  const Slot* slot = texture.IsNull() || !splitsLargeTriangles_ ? nullptr : Find(texture);
  for (int k = 0; k < corners; ++k) {
    // Indices pass straight through when nothing needs splitting, and so do trailing corners that
    // don't complete a triangle.
    if (!slot || k % 3 != 0 || k + 2 >= corners) {
      batchIndices_.push_back(at(k));
      continue;
    }
    // An upright, unmirrored rectangle in one colour is copied as a rectangle, which is safe.
    if (k + 5 < corners &&
        IsPlainRectangle(at(k), at(k + 1), at(k + 2), at(k + 3), at(k + 4), at(k + 5))) {
      for (int j = 0; j < 6; ++j) batchIndices_.push_back(at(k + j));
      // The loop's own increment adds the sixth step.
      k += 5;
      continue;
    }
    AddSplitTriangle(at(k), at(k + 1), at(k + 2), *slot, 0);
    k += 2;
  }
}

namespace {

// SDL's software triangle filler works out texels as (texel of the third corner) x (8 x area in
// px) in a 32-bit int: past 2^31 it reads far outside the texture. Half of that leaves room.
constexpr double kTexelAreaLimit = double(1 << 30);
constexpr int kMaxSplits = 6;  // 4096 pieces: a triangle 1000 screens wide, not worth more

float TexelReach(const SDL_Vertex& v, int width, int height) {
  return std::max(std::fabs(v.tex_coord.x) * width, std::fabs(v.tex_coord.y) * height);
}

SDL_Vertex Midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
  auto mid = [](float x, float y) { return (x + y) * 0.5f; };
  // Rounds halves up, so 0 and 255 give 128. Swapping the two ends gives the same result, so
  // triangles sharing an edge split it at the same point.
  auto midByte = [](Uint8 x, Uint8 y) { return Uint8((int(x) + int(y) + 1) / 2); };
  return {{mid(a.position.x, b.position.x), mid(a.position.y, b.position.y)},
          {midByte(a.color.r, b.color.r), midByte(a.color.g, b.color.g),
           midByte(a.color.b, b.color.b), midByte(a.color.a, b.color.a)},
          {mid(a.tex_coord.x, b.tex_coord.x), mid(a.tex_coord.y, b.tex_coord.y)}};
}

bool SameColor(const SDL_Color& a, const SDL_Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

}  // namespace

// Corners are matched by index, not position: (0, 1, 2) with (0, 2, 3) shares two and leaves 3
// alone, while a quad of six separate vertices shares none and is refused.
bool SdlRendererBackend::IsPlainRectangle(int a, int b, int c, int d, int e, int f) const {
  // Two triangles sharing a diagonal: {a, b, c} and {d, e, f} with two corners in common.
  int shared = 0, lone = -1;
  for (int x : {d, e, f}) {
    if (x == a || x == b || x == c)
      ++shared;
    else
      lone = x;
  }
  if (shared != 2) return false;
  const SDL_Vertex* q[4] = {&batchVertices_[size_t(a)], &batchVertices_[size_t(b)],
                            &batchVertices_[size_t(c)], &batchVertices_[size_t(lone)]};
  float x0 = q[0]->position.x, x1 = x0, y0 = q[0]->position.y, y1 = y0;
  for (const SDL_Vertex* v : q) {
    if (!SameColor(v->color, q[0]->color)) return false;
    x0 = std::min(x0, v->position.x), x1 = std::max(x1, v->position.x);
    y0 = std::min(y0, v->position.y), y1 = std::max(y1, v->position.y);
  }
  // Negated so that a NaN from the first corner is refused too.
  if (!(x1 > x0 && y1 > y0)) return false;
  // Every corner on the rectangle's corners, texels growing the way the screen does.
  float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  for (const SDL_Vertex* v : q) {
    bool left = v->position.x == x0, top = v->position.y == y0;
    if (!left && v->position.x != x1) return false;
    if (!top && v->position.y != y1) return false;
    (left ? u0 : u1) = v->tex_coord.x;
    (top ? v0 : v1) = v->tex_coord.y;
  }
  // The pass above kept just the last coordinate seen on each side, so this one checks that both
  // corners of a side agree.
  for (const SDL_Vertex* v : q) {
    if (v->tex_coord.x != (v->position.x == x0 ? u0 : u1)) return false;
    if (v->tex_coord.y != (v->position.y == y0 ? v0 : v1)) return false;
  }
  // Mirrored or constant texture coordinates fail here and take the splitting path.
  return u1 > u0 && v1 > v0;
}

void SdlRendererBackend::AddSplitTriangle(int a, int b, int c, const Slot& slot, int depth) {
  const SDL_Vertex &va = batchVertices_[size_t(a)], &vb = batchVertices_[size_t(b)],
                   &vc = batchVertices_[size_t(c)];
  const double area =
      0.5 * std::fabs(double(vb.position.x - va.position.x) * (vc.position.y - va.position.y) -
                      double(vb.position.y - va.position.y) * (vc.position.x - va.position.x));
  const float reach =
      std::max({TexelReach(va, slot.width, slot.height), TexelReach(vb, slot.width, slot.height),
                TexelReach(vc, slot.width, slot.height)});
  // Written as a negated comparison so that a NaN ends the recursion.
  if (depth >= kMaxSplits || !(8 * area * (reach + 1) >= kTexelAreaLimit)) {
    batchIndices_.insert(batchIndices_.end(), {a, b, c});
    return;
  }
  // The midpoints are computed before the insert below, which may move the vertex storage and
  // leave va, vb and vc dangling. From there on only indices are used.
  const SDL_Vertex ab = Midpoint(va, vb), bc = Midpoint(vb, vc), ca = Midpoint(vc, va);
  const int iab = static_cast<int>(batchVertices_.size());
  batchVertices_.insert(batchVertices_.end(), {ab, bc, ca});
  const int ibc = iab + 1, ica = iab + 2;
  // Three corner pieces, then the middle one, all wound like the parent.
  AddSplitTriangle(a, iab, ica, slot, depth + 1);
  AddSplitTriangle(iab, b, ibc, slot, depth + 1);
  AddSplitTriangle(ica, ibc, c, slot, depth + 1);
  AddSplitTriangle(iab, ibc, ica, slot, depth + 1);
}

void SdlRendererBackend::ApplyClip(const PixelRect* rect) {
  // SDL applies the clip in force when geometry is submitted, so earlier triangles must go out
  // under the old one.
  Flush();
  if (!rect) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  // Rounded outwards to keep partly covered pixels: 10.4 to 20.2 becomes 10 to 21, 11 pixels wide.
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
  // Triangles still in the batch would otherwise be missing from the image.
  Flush();
  PixelSize size = Size();
  out.width = size.width;
  out.height = size.height;
  // Sized and zeroed before the read, so the caller's earlier pixels don't survive a failure.
  out.pixels.assign(static_cast<size_t>(size.width) * size.height * 4, 0);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(),
                           size.width * 4) != 0) {
    LogError(Format("render: cannot read pixels back: {}", SDL_GetError()));
    return false;
  }
  return true;
}

}  // namespace ink
