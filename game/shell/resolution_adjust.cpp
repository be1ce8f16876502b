/*
 * Sets the main camera's orthographic size from the background's world size and the window's
 * aspect. Start fits once; Update compares the window with the size the last Fit stored and fits
 * again only on a difference.
 */
#include "game/shell/resolution_adjust.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"

namespace ink {

INK_COMPONENT(ResolutionAdjust) {
  t.Method("Fit", &ResolutionAdjust::Fit);
}

float ResolutionAdjust::FitSize(float w, float h, float screenAspect) {
  float bgAspect = w / h;
  if (screenAspect >= bgAspect) return h / 2;
  // A 16 x 9 picture on a 4:3 screen gives 1.778 / 1.333 * 9 / 2 = 6: the view is 12 high and 16
  // wide.
  return (bgAspect / screenAspect) * h / 2;
}

void ResolutionAdjust::Start() {
  Fit();
}

void ResolutionAdjust::Update() {
  if (Screen::width() != fittedWidth_ || Screen::height() != fittedHeight_) Fit();
}

void ResolutionAdjust::Fit() {
  // Stored before the early returns, so a fit that cannot be made is tried once per window size,
  // not in every frame.
  fittedWidth_ = Screen::width();
  fittedHeight_ = Screen::height();
  SpriteRenderer* bg = Gamebg.get();
  Camera* cam = Camera::main();
  if (!bg || !cam || fittedWidth_ <= 0 || fittedHeight_ <= 0) return;
  Vec2 size = bg->DrawSize();
  Vec3 scale = bg->transform().lossyScale();
  // A mirrored picture has a negative scale; its size must still come out positive.
  float w = std::abs(size.x * scale.x), h = std::abs(size.y * scale.y);
  if (w <= 0 || h <= 0) {
    LogError("ResolutionAdjust: the background has no size; the camera is left as it is");
    return;
  }
  cam->orthographicSize = FitSize(w, h, float(fittedWidth_) / float(fittedHeight_));
}

}  // namespace ink
