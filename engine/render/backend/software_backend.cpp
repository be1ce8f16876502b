// Draws into an RGBA surface in memory through SDL's software renderer. It needs no video
// driver and no display, so tests, screenshots and headless runs use it anywhere.
#include <SDL2/SDL.h>

#include "engine/core/log.h"
#include "engine/render/backend/backends.h"
#include "engine/render/backend/sdl_renderer_backend.h"

namespace ink {
namespace {

class SoftwareBackend final : public SdlRendererBackend {
 public:
  ~SoftwareBackend() override {
    DetachRenderer();
    if (surface_) SDL_FreeSurface(surface_);
  }

  bool Open(const BackendDef& def) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, def.width, def.height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface_) {
      LogError(
          Format("render: cannot make a {}x{} surface: {}", def.width, def.height, SDL_GetError()));
      return false;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer) {
      LogError(Format("render: no software renderer: {}", SDL_GetError()));
      return false;
    }
    AttachRenderer(renderer);
    return true;
  }

  BackendKind Kind() const override { return BackendKind::Software; }
  PixelSize Size() const override { return {surface_->w, surface_->h}; }

 protected:
  void DoEndFrame() override {
    Flush();
    SDL_RenderPresent(sdlRenderer());
  }

  bool DoReadPixels(RgbaImage& out) override {
    // The surface is the picture: copy it rather than asking the renderer to.
    Flush();
    SDL_RenderFlush(sdlRenderer());
    out.width = surface_->w;
    out.height = surface_->h;
    out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
    SDL_LockSurface(surface_);
    for (int y = 0; y < out.height; ++y) {
      const auto* row = static_cast<const uint8_t*>(surface_->pixels) + y * surface_->pitch;
      std::copy(row, row + out.width * 4,
                out.pixels.begin() + static_cast<size_t>(y) * out.width * 4);
    }
    SDL_UnlockSurface(surface_);
    return true;
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

}  // namespace

std::unique_ptr<RenderBackend> CreateSoftwareBackend(const BackendDef& def) {
  auto backend = std::make_unique<SoftwareBackend>();
  if (!backend->Open(def)) return nullptr;
  return backend;
}

}  // namespace ink
