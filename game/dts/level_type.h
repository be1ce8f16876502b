#pragma once
// What decides that a mode-1 level with enemies alive has stalled.
#include "engine/core/reflect.h"

namespace ink {

enum class LevelType { Simple = 0, Wheel = 1, Box = 2, SimpleWheel = 3 };

template <>
struct EnumTraits<LevelType> {
  static constexpr const char* names[] = {"Simple", "Wheel", "Box", "SimpleWheel"};
};

}  // namespace ink
