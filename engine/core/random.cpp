/*
 * Maps raw 32-bit draws to integers, floats and points, and forwards the static Random calls to
 * the current runtime's source. Draws advance one generator, so an added or removed call shifts
 * the results after it.
 */
#include "engine/core/random.h"

#include "engine/core/runtime.h"

namespace ink {

int RandomSource::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(min));
  // Rejection keeps every value equally likely.
  uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
  // For a span of 6, 2^32 leaves a remainder of 4, so the top 4 draws are thrown away; otherwise 0
  // to 3 would come up more often.
  uint64_t x;
  do {
    x = NextU32();
  } while (x >= limit);
  return int(int64_t(min) + int64_t(x % span));
}

float RandomSource::Range(float min, float max) {
  double t = double(NextU32()) / 4294967295.0;
  return float(double(min) + (double(max) - double(min)) * t);
}

Vec3 RandomSource::InsideUnitSphere() {
  for (;;) {
    // Braces evaluate left to right, which fixes the draw order as x, y, z. Points in the cube's
    // corners are drawn again.
    Vec3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

Vec2 RandomSource::InsideUnitCircle() {
  for (;;) {
    Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    if (p.LengthSquared() <= 1.0f) return p;
  }
}

int Random::Range(int min, int maxExclusive) {
  return Runtime::Get().random().Range(min, maxExclusive);
}
float Random::Range(float min, float max) {
  return Runtime::Get().random().Range(min, max);
}
float Random::value() {
  return Runtime::Get().random().Value();
}
Vec3 Random::insideUnitSphere() {
  return Runtime::Get().random().InsideUnitSphere();
}
Vec2 Random::insideUnitCircle() {
  return Runtime::Get().random().InsideUnitCircle();
}

}  // namespace ink
