#pragma once
// Identity of runtime things as small values. A handle is {slot index, generation}; the
// generation of a slot changes whenever its occupant dies, and generations are unique for the
// whole process, so a handle can never come back to life, not even in the next runtime or in
// another table. Handles of different kinds are different types (the Tag), so a body's handle
// never passes for a shape's. SlotTable (slot_table.h) hands them out.
//
// Any thread may copy and compare handles; NextGeneration is thread-safe.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace ink {

template <class Tag>
struct Handle {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 is the null handle
  constexpr bool IsNull() const { return generation == 0; }
  constexpr bool operator==(const Handle&) const = default;
};

// Objects, components, scenes, routines and delayed calls of a runtime.
struct RuntimeTag;
using Id = Handle<RuntimeTag>;

// A fresh, never-used generation number (never 0).
uint32_t NextGeneration();

// A handle as one number, for the user data of physics shapes.
template <class Tag>
constexpr uint64_t PackId(Handle<Tag> id) {
  return (uint64_t(id.index) << 32) | id.generation;
}
constexpr Id UnpackId(uint64_t v) {
  return {uint32_t(v >> 32), uint32_t(v & 0xFFFFFFFFu)};
}

}  // namespace ink

template <class Tag>
struct std::hash<ink::Handle<Tag>> {
  size_t operator()(const ink::Handle<Tag>& h) const noexcept {
    return (size_t(h.index) << 32) ^ h.generation;
  }
};
