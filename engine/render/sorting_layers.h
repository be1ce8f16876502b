#pragma once
// Named sorting layers. A renderer names its layer in data ("Background") or gives the number;
// lower layers draw first. The table starts with a few shared names and games may add more.
#include <string>
#include <string_view>

namespace ink {

struct SortingLayers {
  // The value of a named layer. An unknown name logs once and counts as "Default" (0).
  static int Value(std::string_view name);
  static bool Has(std::string_view name);
  // Adds or moves a name.
  static void Define(std::string name, int value);
};

}  // namespace ink
