#pragma once
// The on-screen backend: an SDL window (resizable, with a minimum size, desktop fullscreen on
// F11) and the best SDL_Renderer it can get, accelerated with vsync first, anything after.
// Frames are held to BackendDef::targetFps when vsync doesn't already do it.
//
// SDL falls back to its "offscreen" or "dummy" video driver when there is no display: the
// window opens and nobody sees it. The game treats that as no display (HasVisibleDisplay);
// a window opened there anyway (tests) draws with SDL's software renderer, because the GL
// renderer on those drivers never presents and piles up every frame's commands.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

#include <string_view>

#include "engine/render/backend/frame_pacer.h"
#include "engine/render/backend/sdl_renderer_backend.h"

namespace ink {

// True for the video drivers that open windows nobody can see.
bool IsDisplaylessVideoDriver(std::string_view driver);
// Whether a window would be seen: a desktop session (X11 or Wayland, or a driver the player
// named in SDL_VIDEODRIVER) whose driver is not a displayless one. Main thread; starts SDL's
// video, and leaves it started for the window when the answer is yes.
bool HasVisibleDisplay();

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

  // Null when no window or renderer can be had; the reason is logged. May run on a thread other
  // than the one that draws, while no other thread makes a video call; the window is then used
  // from the drawing thread only.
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
