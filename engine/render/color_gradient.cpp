/*
 * Finds the nearest key on each side of a time in one pass, so the keys need no sorting, and
 * blends between the two.
 */
#include "engine/render/color_gradient.h"

#include <algorithm>

namespace ink {

Color ColorGradient::Evaluate(float t) const {
  if (keys.empty()) return Color::White();
  const GradientKey* below = nullptr;
  const GradientKey* above = nullptr;
  for (const GradientKey& k : keys) {
    if (k.time <= t && (!below || k.time >= below->time)) below = &k;
    if (k.time >= t && (!above || k.time < above->time)) above = &k;
  }
  if (!below) return above->color;
  if (!above) return below->color;
  float span = above->time - below->time;
  // At a key's own time both pointers share that time and the span is 0, which must not be divided
  // by. With keys at 0.2 and 0.6, t = 0.3 blends by 0.1 / 0.4 = 0.25.
  return span > 0 ? Lerp(below->color, above->color, (t - below->time) / span) : below->color;
}

}  // namespace ink
