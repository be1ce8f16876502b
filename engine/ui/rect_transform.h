#pragma once
// Where a UI object sits inside its parent's rectangle. A UI object's layout lives here, not in
// its Transform: anchors say which part of the parent it follows, the pivot is the point that
// anchoredPosition places and that scaling turns about, and sizeDelta is what it adds to the
// span between its anchors. Units are canvas units (see Canvas), y up, origin bottom-left.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace ink {

// A rectangle in canvas units, y up: (x, y) is the bottom-left corner.
struct UiRect {
  float x = 0, y = 0;
  float w = 0, h = 0;
  constexpr bool operator==(const UiRect&) const = default;
  constexpr float Right() const { return x + w; }
  constexpr float Top() const { return y + h; }
  constexpr Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  // Edges included on the low side only, so two touching buttons never both claim a point.
  constexpr bool Contains(Vec2 p) const {
    return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
  }
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};  // 0..1 of the parent, bottom-left anchor
  Vec2 anchorMax{0.5f, 0.5f};  // 0..1 of the parent; equal to anchorMin for a fixed size
  Vec2 pivot{0.5f, 0.5f};      // 0..1 of this rect
  Vec2 anchoredPosition;       // canvas units from the anchors' reference point to the pivot
  Vec2 sizeDelta{100, 100};    // canvas units added to the anchors' span

  void Reflect(FieldVisitor& v) override;

  // This rect inside the given parent rect, both in canvas units.
  UiRect LayoutIn(const UiRect& parent) const;
  // Sets sizeDelta so the rect has this size under the current anchors.
  void SetSize(Vec2 size, const UiRect& parent);
};

}  // namespace ink
