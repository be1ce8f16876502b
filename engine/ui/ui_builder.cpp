/*
 * Builds UI object trees from code. Child makes an object with its rect under a parent, and Box,
 * Picture and Label each add one component to such an object. TextButton and Bar nest a second
 * object inside the first, and Overlay prepares the root they all hang from.
 */
#include "engine/ui/ui_builder.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace ink::ui {

Place Fill() {
  // Size is added to the span between the anchors, so zero here means exactly the parent's size.
  return {{0, 0}, {1, 1}, {0, 0}, {0, 0}};
}

Place Centered(Vec2 offset, Vec2 size) {
  return {{0.5f, 0.5f}, {0.5f, 0.5f}, offset, size};
}

// Equal anchors span nothing, so size is the whole size, and the offset places the rect's centre.
// Anchored({1, 1}, {-60, -60}, {80, 80}) leaves a gap of 20 units to the parent's top and right
// edges.
Place Anchored(Vec2 anchor, Vec2 offset, Vec2 size) {
  return {anchor, anchor, offset, size};
}

namespace {
void Lay(RectTransform& r, const Place& place) {
  r.anchorMin = place.anchorMin;
  r.anchorMax = place.anchorMax;
  r.anchoredPosition = place.position;
  r.sizeDelta = place.size;
  r.pivot = place.pivot;
}
}  // namespace

Canvas& Overlay(Object& root, int sortingOrder) {
  auto* canvas = root.AddComponent<Canvas>();
  canvas->sortingOrder = sortingOrder;
  // Overlays are cards drawn inside a square: the whole square fits any window shape, at the
  // size a 16:9 or a 9:16 window gives it.
  canvas->referenceResolution = {1080, 1080};
  canvas->screenMatchMode = ScreenMatchMode::Expand;
  Lay(*root.AddComponent<RectTransform>(), Fill());
  return *canvas;
}

Object& Child(Object& parent, const char* name, const Place& place) {
  Object& o = Runtime::Get().CreateObject(name, parent.scene());
  o.transform().SetParent(&parent.transform(), false);
  Lay(*o.AddComponent<RectTransform>(), place);
  return o;
}

Image& Box(Object& parent, const char* name, const Place& place, Color color, float cornerRadius) {
  auto* image = Child(parent, name, place).AddComponent<Image>();
  image->color = color;
  image->cornerRadius = cornerRadius;
  return *image;
}

Image& Picture(Object& parent, const char* name, const Place& place, const std::string& sprite) {
  auto* image = Child(parent, name, place).AddComponent<Image>();
  image->sprite = sprite;
  return *image;
}

Text& Label(Object& parent, const char* name, const Place& place, const std::string& text,
            const TextStyle& style) {
  auto* t = Child(parent, name, place).AddComponent<Text>();
  t->text = text;
  t->fontSize = style.fontSize;
  t->color = style.color;
  t->bold = style.bold;
  t->outlineWidth = style.outlineWidth;
  t->outlineColor = style.outlineColor;
  t->lineSpacing = style.lineSpacing;
  return *t;
}

Button& TextButton(Object& parent, const char* name, const Place& place, const ButtonLook& look,
                   const std::string& caption, const TextStyle& style,
                   std::function<void()> onClick) {
  // The image goes on the button's own object and gives it a surface to tap. The caption, a child,
  // lets taps through to it.
  Image& image = look.sprite.empty() ? Box(parent, name, place, look.color, look.cornerRadius)
                                     : Picture(parent, name, place, look.sprite);
  Object& o = image.object();
  auto* button = o.AddComponent<Button>();
  if (onClick) button->AddListener(std::move(onClick));
  Label(o, "Label", Fill(), caption, style);
  return *button;
}

void ProgressBar::Show(double fraction) const {
  // NaN and infinity count as empty, and other values are clamped: 0.25 of a 400 unit bar is 100
  // wide. The zero height adds nothing to the anchors' vertical stretch.
  if (RectTransform* r = fill.get())
    r->sizeDelta = {float(width * std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0)),
                    0};
}

ProgressBar Bar(Object& parent, const char* name, const Place& place, Color back, Color fill,
                float cornerRadius) {
  Image& backImage = Box(parent, name, place, back, cornerRadius);
  // Both anchors lie on the left edge and the pivot's x is 0, so a growing width extends to the
  // right only.
  Place left{{0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f}};
  Image& fillImage = Box(backImage.object(), "Progress", left, fill, cornerRadius);
  fillImage.raycastTarget = false;
  // The full width is place.size.x, so place needs equal x anchors; with stretched ones that
  // number is only what is added to the span.
  ProgressBar bar{fillImage.object().GetComponent<RectTransform>(), place.size.x};
  bar.Show(0);
  return bar;
}

}  // namespace ink::ui
