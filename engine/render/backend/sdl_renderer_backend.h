#pragma once
// The window backend's drawing through an SDL_Renderer. Triangles are gathered into one
// SDL_RenderGeometry call until the texture or the clip changes, so a frame of many small shapes
// costs few renderer calls.
#include <SDL2/SDL_render.h>

#include <vector>

#include "engine/core/slot_table.h"
#include "engine/render/backend/render_backend.h"

namespace ink {

class SdlRendererBackend : public RenderBackend {
 public:
  ~SdlRendererBackend() override;

  TextureId CreateTexture(int width, int height, const uint8_t* rgba, int pitch) override;
  bool UpdateTexture(TextureId texture, int x, int y, int width, int height, const uint8_t* rgba,
                     int pitch) override;
  void DestroyTexture(TextureId texture) override;
  bool IsTexture(TextureId texture) const override;
  PixelSize TextureSize(TextureId texture) const override;

  SDL_Renderer* sdlRenderer() const { return renderer_; }

 protected:
  SdlRendererBackend() = default;
  // Takes the renderer; sets the blend mode every draw uses.
  void AttachRenderer(SDL_Renderer* renderer);
  // Destroys the textures and the renderer; a subclass calls it before its own teardown.
  void DetachRenderer();
  void Flush();  // hands the gathered triangles to SDL

  void DoBeginFrame(Color clear) override;
  void DoDrawTriangles(const Vertex* vertices, int n, const int* indices, int ni,
                       TextureId texture) override;
  void ApplyClip(const PixelRect* rect) override;
  bool DoReadPixels(RgbaImage& out) override;

 private:
  struct Slot {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  const Slot* Find(TextureId id) const;
  // Batch vertices a..f: two triangles making an upright, unmirrored rectangle in one colour.
  bool IsPlainRectangle(int a, int b, int c, int d, int e, int f) const;
  // Adds the batch triangle a, b, c, split in four as often as SDL's software renderer needs.
  void AddSplitTriangle(int a, int b, int c, const Slot& slot, int depth);

  SDL_Renderer* renderer_ = nullptr;
  SlotTable<Slot, TextureId> slots_;
  // The batch being gathered.
  std::vector<SDL_Vertex> batchVertices_;
  std::vector<int> batchIndices_;
  TextureId batchTexture_;
  // SDL's software renderer (the fallback without a GPU, and every displayless window) needs
  // large textured triangles in smaller pieces; see AddSplitTriangle.
  bool splitsLargeTriangles_ = false;
};

}  // namespace ink
