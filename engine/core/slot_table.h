#pragma once
// Values reached through handles that know when their value is gone. Slots are reused (the
// last freed first), but each occupant gets a generation never used before in the process, so
// a handle to a removed value stays dead for good. Lookups are an index and a compare.
//
// One thread at a time (the owner's). References into the table are invalidated by Insert;
// keep handles (or indices) across calls that may insert, not references.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/handle.h"

namespace ink {

template <class T, class H = Id>
class SlotTable {
 public:
  H Insert(T value) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = uint32_t(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.value = std::move(value);
    s.generation = NextGeneration();
    ++live_;
    return {index, s.generation};
  }

  bool Contains(H h) const {
    return h.generation != 0 && h.index < slots_.size() &&
           slots_[h.index].generation == h.generation;
  }
  T* Get(H h) { return Contains(h) ? &slots_[h.index].value : nullptr; }
  const T* Get(H h) const { return Contains(h) ? &slots_[h.index].value : nullptr; }

  // The handle is dead from here on; the value is handed back, so the caller chooses when it
  // goes (a destructor that looks its own handle up finds it dead).
  T Remove(H h) {
    INK_CHECK(Contains(h), "removing a value whose handle is not alive");
    Slot& s = slots_[h.index];
    s.generation = 0;
    T out = std::move(s.value);
    s.value = T{};
    free_.push_back(h.index);
    --live_;
    return out;
  }

  // By slot number, for callers that store slots where a handle does not fit (the physics
  // engine's user data). The slot must be in use.
  T& operator[](uint32_t index) {
    INK_CHECK(InUse(index), "slot is not in use");
    return slots_[index].value;
  }
  const T& operator[](uint32_t index) const {
    INK_CHECK(InUse(index), "slot is not in use");
    return slots_[index].value;
  }
  bool InUse(uint32_t index) const { return index < slots_.size() && slots_[index].generation; }
  H HandleAt(uint32_t index) const {  // null when the slot is free
    return InUse(index) ? H{index, slots_[index].generation} : H{};
  }

  size_t size() const { return live_; }                           // values alive
  uint32_t slotCount() const { return uint32_t(slots_.size()); }  // slot numbers run below this

  // Every live value in slot order, as f(handle, value). f may remove values but must not
  // insert: an insert may move the value f was given.
  template <class F>
  void ForEach(F&& f) {
    for (uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].generation) f(H{i, slots_[i].generation}, slots_[i].value);
  }
  template <class F>
  void ForEach(F&& f) const {
    for (uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].generation) f(H{i, slots_[i].generation}, slots_[i].value);
  }

 private:
  struct Slot {
    T value{};
    uint32_t generation = 0;  // 0: free
  };
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;
  size_t live_ = 0;
};

}  // namespace ink
