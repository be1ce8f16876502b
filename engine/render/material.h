#pragma once
// What a line is drawn with. Only the main colour matters here: it multiplies the line's own
// colours, so an alpha of 0 hides the stroke while the line keeps its shape and colliders.
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace ink {

struct Material {
  Color color = Color::White();  // main colour
  void Reflect(FieldVisitor& v) { v("color", color); }
};

}  // namespace ink
