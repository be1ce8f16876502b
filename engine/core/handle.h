#pragma once
// Identity of runtime things as small values. A handle is {slot index, generation}; the
// generation of a slot changes whenever its occupant dies, and generations are unique for the
// whole process, so a handle can never come back to life, not even in the next runtime.
#include <cstdint>
#include <functional>

namespace ink {

struct Id {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is the null handle
  constexpr bool IsNull() const { return generation == 0; }
  constexpr bool operator==(const Id&) const = default;
};

// A fresh, never-used generation number.
uint32_t NextGeneration();

// A handle as one number, for the user data of physics shapes.
constexpr uint64_t PackId(Id id) {
  return (uint64_t(id.index) << 32) | id.generation;
}
constexpr Id UnpackId(uint64_t v) {
  return {uint32_t(v >> 32), uint32_t(v & 0xFFFFFFFFu)};
}

}  // namespace ink

template <>
struct std::hash<ink::Id> {
  size_t operator()(const ink::Id& id) const noexcept {
    return (size_t(id.index) << 32) ^ id.generation;
  }
};
