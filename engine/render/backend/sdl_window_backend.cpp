#include "engine/render/backend/sdl_window_backend.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"
#include "engine/input/sdl_input.h"
#include "engine/render/backend/backends.h"

namespace ink {
namespace {

// Vsync alone keeps the beat only on a display near the target rate.
bool RefreshMatches(int refreshHz, float targetFps) {
  return refreshHz == 0 || std::abs(refreshHz - targetFps) <= 2;
}

double NowSeconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

void WaitSeconds(double seconds) {
  // SDL_Delay may oversleep by a millisecond or so; sleep short of the mark, then yield-spin.
  double end = NowSeconds() + seconds;
  if (seconds > 0.002) SDL_Delay(static_cast<Uint32>((seconds - 0.002) * 1000));
  while (NowSeconds() < end) SDL_Delay(0);
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

bool IsDisplaylessVideoDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool HasVisibleDisplay() {
  // Without a session SDL would try Wayland (which complains on stderr) before falling back.
  if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) return false;
  if (!StartSdl(SDL_INIT_VIDEO)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool visible = driver && !IsDisplaylessVideoDriver(driver);
  // A window opens on a visible display next: video stays up for it, because starting it
  // again costs the launch as much again (50 ms under a virtual X server).
  if (!visible) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return visible;
}

SdlWindowBackend::~SdlWindowBackend() {
  DetachRenderer();
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<SdlWindowBackend> SdlWindowBackend::Open(const BackendDef& def) {
  std::unique_ptr<SdlWindowBackend> backend(new SdlWindowBackend(def.targetFps));
  if (!StartSdl(SDL_INIT_VIDEO)) {
    LogError(Format("render: no video: {}", SDL_GetError()));
    return nullptr;
  }
  backend->videoStarted_ = true;
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  if (def.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  backend->window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, def.width, def.height, flags);
  if (!backend->window_) {
    LogError(
        Format("render: cannot open a {}x{} window: {}", def.width, def.height, SDL_GetError()));
    return nullptr;
  }
  SDL_SetWindowMinimumSize(backend->window_, def.minWidth, def.minHeight);

  SDL_DisplayMode mode{};
  int display = SDL_GetWindowDisplayIndex(backend->window_);
  int refresh = SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0;
  bool wantVsync = def.vsync && RefreshMatches(refresh, def.targetFps);

  const Uint32 vsyncFlag = wantVsync ? Uint32{SDL_RENDERER_PRESENTVSYNC} : 0u;
  const Uint32 attempts[] = {SDL_RENDERER_ACCELERATED | vsyncFlag, vsyncFlag,
                             SDL_RENDERER_SOFTWARE};
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool displayless = driver && IsDisplaylessVideoDriver(driver);
  SDL_Renderer* renderer = nullptr;
  for (Uint32 rendererFlags : attempts) {
    if (displayless && rendererFlags != SDL_RENDERER_SOFTWARE) continue;
    renderer = SDL_CreateRenderer(backend->window_, -1, rendererFlags);
    if (renderer) break;
  }
  if (!renderer) {
    LogError(Format("render: no renderer for the window: {}", SDL_GetError()));
    return nullptr;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  backend->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  // The software renderer reports vsync but never waits for the display.
  bool software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  backend->paced_ = !backend->vsync_ || software;
  backend->AttachRenderer(renderer);
  Log(Format("render: window {}x{} on '{}', {} Hz display, vsync {}", def.width, def.height,
             info.name ? info.name : "?", refresh, backend->vsync_ ? "on" : "off"));
  // The opening thread may not be the drawing one: a GL renderer's context is let go here and
  // taken by whichever thread draws first.
  if (SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(backend->window_, nullptr);
  return backend;
}

PixelSize SdlWindowBackend::Size() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(sdlRenderer(), &w, &h);
  return {w, h};
}

float SdlWindowBackend::PixelsPerPoint() const {
  int points = 0, h = 0;
  SDL_GetWindowSize(window_, &points, &h);
  return points > 0 ? static_cast<float>(Size().width) / points : 1.0f;
}

bool SdlWindowBackend::IsFullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindowBackend::ToggleFullscreen() {
  if (SDL_SetWindowFullscreen(window_, IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    LogWarning(Format("render: fullscreen switch refused: {}", SDL_GetError()));
  }
}

bool SdlWindowBackend::HandleEvent(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11 && !event.key.repeat) {
    ToggleFullscreen();
    return true;
  }
  return false;
}

void SdlWindowBackend::DoEndFrame() {
  const double start = NowSeconds();
  Flush();
  const double flushed = NowSeconds();
  if (paced_) WaitSeconds(pacer_.WaitBeforePresent(flushed));
  const double waited = NowSeconds();
  SDL_RenderPresent(sdlRenderer());
  NoteEndFrame(flushed - start, waited - flushed, NowSeconds() - waited);
}

std::unique_ptr<RenderBackend> CreateSdlWindowBackend(const BackendDef& def) {
  return SdlWindowBackend::Open(def);
}

}  // namespace ink
