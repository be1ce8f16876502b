#pragma once
// The root of a screen-space UI: it covers the whole window, and its children lay out in canvas
// units that scale with the window, so a screen designed at the reference resolution keeps its
// proportions on any window. Canvases draw after the world; a higher sortingOrder draws on top
// and is hit first.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace ink {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
template <>
struct EnumTraits<CanvasScaleMode> {
  static constexpr const char* names[] = {"ConstantPixelSize", "ScaleWithScreenSize"};
};

// How ScaleWithScreenSize meets a window of another shape: blend the width and height ratios
// (matchWidthOrHeight), or Expand: the whole reference rect always fits the window, so a
// layout drawn for it never leaves the screen (extra room appears on the longer side).
enum class ScreenMatchMode { MatchWidthOrHeight, Expand };
template <>
struct EnumTraits<ScreenMatchMode> {
  static constexpr const char* names[] = {"MatchWidthOrHeight", "Expand"};
};

class Canvas : public Component {
 public:
  CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  // Portrait phone screens are what the layouts are drawn for.
  Vec2 referenceResolution{1080, 1920};  // canvas units
  // 0 follows the window's width, 1 its height, between blends the two (geometrically).
  float matchWidthOrHeight = 0.5f;
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float scaleFactor = 1;  // pixels per canvas unit in ConstantPixelSize mode
  int sortingOrder = 0;   // higher draws later and is hit first

  void Awake() override;
  void Reflect(FieldVisitor& v) override;

  // Pixels per canvas unit on a screen of w x h pixels.
  float ScaleFor(int screenWidth, int screenHeight) const;
  // The canvas's own rect in canvas units on that screen: the whole window.
  UiRect RootRect(int screenWidth, int screenHeight) const;
};

}  // namespace ink
