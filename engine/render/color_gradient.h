#pragma once
// A colour that changes along 0..1 (a line's length, a particle's life): keys at times,
// straight blends between them, the end keys held beyond them.
#include <vector>

#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace ink {

struct GradientKey {
  float time = 0;  // 0..1
  Color color = Color::White();
  void Reflect(FieldVisitor& v) {
    v("time", time);
    v("color", color);
  }
};

struct ColorGradient {
  std::vector<GradientKey> keys{{0, Color::White()}, {1, Color::White()}};  // by time

  static ColorGradient Of(Color start, Color end) { return {{{0, start}, {1, end}}}; }

  void Reflect(FieldVisitor& v) { v("keys", keys); }
  // White when there are no keys. Keys out of order are taken in time order.
  Color Evaluate(float t) const;
};

}  // namespace ink
