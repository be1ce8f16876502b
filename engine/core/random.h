#pragma once
// The game's one random source. Deterministic for a seed on every platform: the generator
// is the standard Mersenne Twister and the mappings to ranges are our own.
#include <cstdint>
#include <random>

#include "engine/core/math.h"

namespace ink {

class RandomSource {
 public:
  explicit RandomSource(uint32_t seed = 1) : engine_(seed) {}
  void Seed(uint32_t seed) { engine_.seed(seed); }
  uint32_t NextU32() { return static_cast<uint32_t>(engine_()); }
  // min inclusive, max exclusive; returns min when max <= min.
  int Range(int min, int maxExclusive);
  // both ends possible.
  float Range(float min, float max);
  float Value() { return Range(0.0f, 1.0f); }
  Vec3 InsideUnitSphere();
  Vec2 InsideUnitCircle();

 private:
  std::mt19937 engine_;
};

// The current runtime's source.
struct Random {
  static int Range(int min, int maxExclusive);
  static float Range(float min, float max);
  static float value();
  static Vec3 insideUnitSphere();
  static Vec2 insideUnitCircle();
};

}  // namespace ink
