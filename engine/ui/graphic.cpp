/*
 * Reflects a graphic's colour and pointer flag, and multiplies that colour by the tint.
 */
#include "engine/ui/graphic.h"

namespace ink {

void Graphic::Reflect(FieldVisitor& v) {
  v("color", color);
  v("raycastTarget", raycastTarget);
}

Color Graphic::DrawColor() const {
  Color t = *tint_;
  return {color.r * t.r, color.g * t.g, color.b * t.b, color.a * t.a};
}

}  // namespace ink
