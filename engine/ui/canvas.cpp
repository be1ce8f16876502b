#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/type_registry.h"
#include "engine/ui/ui_system.h"

namespace ink {

INK_COMPONENT(Canvas) {}

void Canvas::Awake() {
  UiSystem::Get();
}

void Canvas::Reflect(FieldVisitor& v) {
  v("scaleMode", scaleMode);
  v("referenceResolution", referenceResolution);
  v("matchWidthOrHeight", matchWidthOrHeight);
  v("screenMatchMode", screenMatchMode);
  v("scaleFactor", scaleFactor);
  v("sortingOrder", sortingOrder);
}

float Canvas::ScaleFor(int screenWidth, int screenHeight) const {
  if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  if (screenWidth <= 0 || screenHeight <= 0 || referenceResolution.x <= 0 ||
      referenceResolution.y <= 0)
    return 1;
  if (screenMatchMode == ScreenMatchMode::Expand)
    return std::min(float(screenWidth) / referenceResolution.x,
                    float(screenHeight) / referenceResolution.y);
  // Blending in log space makes a window twice as wide and half as tall come out at 1 when
  // matching halfway, which a straight average would not.
  float byWidth = std::log2(float(screenWidth) / referenceResolution.x);
  float byHeight = std::log2(float(screenHeight) / referenceResolution.y);
  return std::exp2(Lerp(byWidth, byHeight, Clamp01(matchWidthOrHeight)));
}

UiRect Canvas::RootRect(int screenWidth, int screenHeight) const {
  float s = ScaleFor(screenWidth, screenHeight);
  return {0, 0, float(screenWidth) / s, float(screenHeight) / s};
}

}  // namespace ink
