#include "engine/ui/rect_transform.h"

#include "engine/core/type_registry.h"

namespace ink {

INK_COMPONENT(RectTransform) {}

void RectTransform::Reflect(FieldVisitor& v) {
  v("anchorMin", anchorMin);
  v("anchorMax", anchorMax);
  v("pivot", pivot);
  v("anchoredPosition", anchoredPosition);
  v("sizeDelta", sizeDelta);
}

UiRect RectTransform::LayoutIn(const UiRect& parent) const {
  Vec2 span{parent.w * (anchorMax.x - anchorMin.x), parent.h * (anchorMax.y - anchorMin.y)};
  Vec2 size = span + sizeDelta;
  // The anchors' reference point is where the pivot would sit with no offset: for stretched
  // anchors that is the pivot's share of the span, so a stretched rect stays centred on it.
  Vec2 reference{parent.x + parent.w * Lerp(anchorMin.x, anchorMax.x, pivot.x),
                 parent.y + parent.h * Lerp(anchorMin.y, anchorMax.y, pivot.y)};
  Vec2 at = reference + anchoredPosition;
  return {at.x - size.x * pivot.x, at.y - size.y * pivot.y, size.x, size.y};
}

void RectTransform::SetSize(Vec2 size, const UiRect& parent) {
  Vec2 span{parent.w * (anchorMax.x - anchorMin.x), parent.h * (anchorMax.y - anchorMin.y)};
  sizeDelta = size - span;
}

}  // namespace ink
