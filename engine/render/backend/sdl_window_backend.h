#pragma once
// The on-screen backend: an SDL window (resizable, with a minimum size, desktop fullscreen on
// F11) and the best SDL_Renderer it can get, accelerated with vsync first, anything after.
// Frames are held to BackendDef::targetFps when vsync doesn't already do it.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include "engine/render/backend/frame_pacer.h"
#include "engine/render/backend/sdl_renderer_backend.h"

namespace ink {

class SdlWindowBackend final : public SdlRendererBackend {
 public:
  ~SdlWindowBackend() override;

  BackendKind Kind() const override { return BackendKind::Window; }
  PixelSize Size() const override;  // the drawable, which a HiDPI screen makes bigger

  void ToggleFullscreen();
  bool IsFullscreen() const;
  // Handles the window's own keys (F11); true when the event was used up here.
  bool HandleEvent(const SDL_Event& event);

  SDL_Window* window() const { return window_; }
  float PixelsPerPoint() const;  // drawable width / window width; 1 except on HiDPI screens
  bool vsync() const { return vsync_; }
  bool paced() const { return paced_; }  // frames are held by our timer, not by vsync

  // Null when no window or renderer can be had; the reason is logged.
  static std::unique_ptr<SdlWindowBackend> Open(const BackendDef& def);

 protected:
  void DoEndFrame() override;

 private:
  explicit SdlWindowBackend(double targetFps) : pacer_(targetFps) {}

  SDL_Window* window_ = nullptr;
  bool videoStarted_ = false;
  bool vsync_ = false;
  bool paced_ = true;
  FramePacer pacer_;
};

}  // namespace ink
