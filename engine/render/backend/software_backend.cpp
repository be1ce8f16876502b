// Draws into an RGBA picture in memory with our own rasteriser (soft_raster.h). It needs no
// video driver and no display, so tests, screenshots and headless runs use it anywhere; and a
// frame of large translucent shapes costs a pass over their pixels, nothing more.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/slot_table.h"
#include "engine/render/backend/backends.h"
#include "engine/render/backend/prescaled_copies.h"
#include "engine/render/backend/soft_raster.h"

namespace ink {
namespace {

// px a side; a bigger texture is refused like one the renderer can't hold.
constexpr int kMaxTextureSide = 16384;

// Textures live in slots_ and draws go to target_, which is surface_ except between DoBeginLayer
// and DoEndLayer, when it is layer_. prescaled_ holds pictures derived from texture pixels, so
// changing or removing a texture must also forget its copies.
class SoftwareBackend final : public RenderBackend {
 public:
  bool Open(const BackendDef& def) {
    if (def.width <= 0 || def.height <= 0 || def.width > kMaxTextureSide ||
        def.height > kMaxTextureSide) {
      LogError(Format("render: cannot make a {}x{} surface", def.width, def.height));
      return false;
    }
    surface_.Resize(def.width, def.height);
    // Comes after the resize because FullClip reads the surface's size; before it the box would be
    // empty and nothing would draw.
    clip_ = FullClip();
    return true;
  }

  BackendKind Kind() const override { return BackendKind::Software; }
  PixelSize Size() const override { return {surface_.width, surface_.height}; }

  TextureId CreateTexture(int width, int height, const uint8_t* rgba, int pitch) override {
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
      LogError(Format("texture: refused a {}x{} texture", width, height));
      return {};
    }
    const TextureId id = slots_.Insert({});
    SoftImage& image = slots_[id.index].image;
    image.Resize(width, height);
    // With null pixels the texture stays transparent black from Resize, ready to be filled through
    // UpdateTexture.
    if (rgba) CopyRows(image, 0, 0, width, height, rgba, pitch);
    CountTextureCreated();
    return id;
  }

  bool UpdateTexture(TextureId texture, int x, int y, int width, int height, const uint8_t* rgba,
                     int pitch) override {
    Slot* slot = Find(texture);
    // The region must fit whole, as nothing is cropped: 8 px at x = 60 in a 64 px wide texture
    // ends at 68 and is refused, leaving the texture unchanged.
    if (!slot || !rgba || width <= 0 || height <= 0 || x < 0 || y < 0 ||
        x + width > slot->image.width || y + height > slot->image.height) {
      return false;
    }
    CopyRows(slot->image, x, y, width, height, rgba, pitch);
    // Copies were resampled from the old pixels; kept, they would go on showing the old picture.
    prescaled_.Forget(texture);
    CountPrescaledCopies(prescaled_.made());
    return true;
  }

  void DestroyTexture(TextureId texture) override {
    // An unknown id returns before the counters, so only a real removal is counted.
    if (!Find(texture)) return;
    slots_.Remove(texture);  // frees the pixels
    prescaled_.Forget(texture);
    CountPrescaledCopies(prescaled_.made());
    CountTextureDestroyed();
  }

  bool IsTexture(TextureId texture) const override { return Find(texture) != nullptr; }

  PixelSize TextureSize(TextureId texture) const override {
    const Slot* slot = Find(texture);
    return slot ? PixelSize{slot->image.width, slot->image.height} : PixelSize{};
  }

 protected:
  // The fill ignores the clip, so a clip left from earlier drawing can't leave stale pixels
  // behind.
  void DoBeginFrame(Color clear) override { FillImage(surface_, clear); }
  bool DoBeginLayer(Color clear) override {
    if (layer_.width != surface_.width || layer_.height != surface_.height)
      layer_.Resize(surface_.width, surface_.height);
    FillImage(layer_, clear);
    // clip_ stays valid across the switch, since the layer has just been given the surface's size.
    target_ = &layer_;
    prescaled_.BeginLayer();
    return true;
  }
  void DoEndLayer() override {
    target_ = &surface_;
    prescaled_.EndLayer();
  }
  // Replaces the whole surface, so no clear is needed first. Only the pixels are assigned, not the
  // size, so a layer must have been drawn before; HasLayerOfSize tells.
  void DoBeginFrameFromLayer() override { surface_.pixels = layer_.pixels; }
  bool HasLayerOfSize(PixelSize size) const override {
    // The check for pixels matters for a 0x0 size, which would otherwise match a layer never
    // drawn.
    return layer_.width == size.width && layer_.height == size.height && !layer_.pixels.empty();
  }
  void DoEndFrame() override {
    if (Stats().frames % 30 == 0) prescaled_.Trim(Stats().frames);
    CountPrescaledCopies(prescaled_.made());
  }

  void DoDrawTriangles(const Vertex* vertices, int n, const int* indices, int ni,
                       TextureId texture) override {
    // A dead texture draws untextured rather than failing: the shape stays visible.
    const Slot* slot = Find(texture);
    // Only four vertices with six indices can be a textured quad with a pre-scaled copy; other
    // shapes, and quads for which Find returns null, are sampled from the full texture below.
    if (slot && n == 4 && ni == 6) {
      Vertex quad[4];
      if (const SoftImage* copy =
              prescaled_.Find(texture, slot->image, vertices, indices, Stats().frames, quad)) {
        // Replaces the caller's indices, because Find supplies its own corners in `quad`. The two
        // triangles share the diagonal 0-2, whose pixels are still drawn once.
        static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
        RasterTriangles(*target_, clip_, quad, 4, kQuad, 6, copy);
        CountPrescaledCopies(prescaled_.made());
        return;
      }
    }
    RasterTriangles(*target_, clip_, vertices, n, indices, ni, slot ? &slot->image : nullptr);
  }

  // Makes the copy ahead of drawing and touches no target; DoDrawTriangles then looks it up by the
  // same texture, vertices and indices.
  void DoPrepareQuad(const Vertex* vertices, const int* indices, TextureId texture) override {
    if (const Slot* slot = Find(texture)) {
      prescaled_.Make(texture, slot->image, vertices, indices, Stats().frames);
      CountPrescaledCopies(prescaled_.made());
    }
  }

  void ApplyClip(const PixelRect* rect) override {
    if (!rect) {
      clip_ = FullClip();
      return;
    }
    // Whole pixels that the rectangle touches, as the window backend clips.
    auto whole = [](float v, bool up) {
      float r = up ? std::ceil(v) : std::floor(v);
      // Limited before the cast, because converting a float beyond int's range is undefined.
      return static_cast<int>(std::clamp(r, -1e9f, 1e9f));
    };
    // RasterTriangles needs the clip inside its target. Edges 10.2 and 20.5 give 10 and 21, so
    // columns 10 to 20 are drawn; a rectangle wholly right of an 800 px surface gives 800 and 800,
    // which is empty.
    clip_.x0 = std::clamp(whole(rect->x, false), 0, surface_.width);
    clip_.y0 = std::clamp(whole(rect->y, false), 0, surface_.height);
    clip_.x1 = std::clamp(whole(rect->Right(), true), 0, surface_.width);
    clip_.y1 = std::clamp(whole(rect->Bottom(), true), 0, surface_.height);
  }

  bool DoReadPixels(RgbaImage& out) override {
    out.width = surface_.width;
    out.height = surface_.height;
    out.pixels = surface_.pixels;
    return true;
  }

 private:
  struct Slot {
    SoftImage image;
  };

  Slot* Find(TextureId id) { return slots_.Get(id); }
  const Slot* Find(TextureId id) const { return slots_.Get(id); }

  ClipBox FullClip() const { return {0, 0, surface_.width, surface_.height}; }

  // Checks no bounds: callers make sure the region lies inside the image. `pitch` is the source's
  // bytes per row, and zero or less means rows are tightly packed.
  static void CopyRows(SoftImage& image, int x, int y, int width, int height, const uint8_t* rgba,
                       int pitch) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t stride = pitch > 0 ? static_cast<size_t>(pitch) : rowBytes;
    for (int row = 0; row < height; ++row) {
      // In a 64 px wide image, x = 3, y = 2 puts the first row at byte (2 * 64 + 3) * 4 = 524.
      std::memcpy(&image.pixels[(static_cast<size_t>(y + row) * image.width + x) * 4],
                  rgba + row * stride, rowBytes);
    }
  }

  SoftImage surface_;
  SoftImage layer_;  // what stands still, kept from frame to frame (empty until drawn)
  // Points into this same object, so a copied or moved backend would still draw into the
  // original's surface.
  SoftImage* target_ = &surface_;
  ClipBox clip_;
  SlotTable<Slot, TextureId> slots_;
  PrescaledCopies prescaled_;
};

}  // namespace

// Returns null when Open refuses the size; otherwise the caller owns the backend.
std::unique_ptr<RenderBackend> CreateSoftwareBackend(const BackendDef& def) {
  auto backend = std::make_unique<SoftwareBackend>();
  if (!backend->Open(def)) return nullptr;
  return backend;
}

}  // namespace ink
