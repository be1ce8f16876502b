// Draws nothing. Frames, draw calls and triangles are still counted (by RenderBackend), and
// textures keep their sizes, so code above this layer runs unchanged at full speed.
#include <vector>

#include "engine/core/slot_table.h"
#include "engine/render/backend/backends.h"

namespace ink {
namespace {

// Holds one slot with a size per texture, so ids, bounds checks and size queries work without any
// pixels.
class NullBackend final : public RenderBackend {
 public:
  explicit NullBackend(const BackendDef& def) : size_{def.width, def.height} {}

  BackendKind Kind() const override { return BackendKind::Null; }
  PixelSize Size() const override { return size_; }

  // The pixels are never read, so a null pointer is accepted here. A size of 0 or less gives a
  // default id and isn't counted.
  TextureId CreateTexture(int width, int height, const uint8_t*, int) override {
    if (width <= 0 || height <= 0) return {};
    CountTextureCreated();
    return slots_.Insert({{width, height}});
  }
  bool UpdateTexture(TextureId texture, int x, int y, int width, int height, const uint8_t* rgba,
                     int) override {
    // Copies nothing but still judges the call: on a texture 64 wide, x = 60 with width 8 reaches
    // 68 and returns false.
    const Slot* slot = Find(texture);
    return slot && rgba && x >= 0 && y >= 0 && width > 0 && height > 0 &&
           x + width <= slot->size.width && y + height <= slot->size.height;
  }
  void DestroyTexture(TextureId texture) override {
    // An unknown or already removed id returns before the count, so one texture isn't counted as
    // destroyed twice.
    if (!Find(texture)) return;
    slots_.Remove(texture);
    CountTextureDestroyed();
  }
  bool IsTexture(TextureId texture) const override { return Find(texture) != nullptr; }
  PixelSize TextureSize(TextureId texture) const override {
    const Slot* slot = Find(texture);
    return slot ? slot->size : PixelSize{};
  }

 protected:
  void DoBeginFrame(Color) override {}
  void DoEndFrame() override {}
  void DoDrawTriangles(const Vertex*, int, const int*, int, TextureId) override {}
  void ApplyClip(const PixelRect*) override {}
  // There is no picture to read back, so the answer is false and the image is left untouched.
  bool DoReadPixels(RgbaImage&) override { return false; }

 private:
  struct Slot {
    PixelSize size;
  };
  const Slot* Find(TextureId id) const { return slots_.Get(id); }

  PixelSize size_;
  SlotTable<Slot, TextureId> slots_;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateNullBackend(const BackendDef& def) {
  return std::make_unique<NullBackend>(def);
}

}  // namespace ink
