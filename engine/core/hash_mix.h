#pragma once
// One step of an FNV-1a style hash over values, for keys that say "the same as before": a
// collider's shape, a sprite's look, a cached copy. Not for anything that must resist an
// attacker. Any thread.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ink {

inline constexpr uint64_t kHashSeed = 14695981039346656037ull;

inline uint64_t HashMix(uint64_t h, uint64_t v) {
  return (h ^ v) * 1099511628211ull;
}
// By its bits: 0.0 and -0.0 differ, as they may to whoever draws them.
inline uint64_t HashMix(uint64_t h, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return HashMix(h, uint64_t(bits));
}
inline uint64_t HashMix(uint64_t h, std::string_view s) {
  for (char c : s) h = HashMix(h, uint64_t(uint8_t(c)));
  return HashMix(h, uint64_t(s.size()));
}

}  // namespace ink
