/*
 * Maps layer names to the numbers renderers sort by, through one table shared by the whole process
 * and built on first use. Define changes that table, and later Value calls see the change.
 */
#include "engine/render/sorting_layers.h"

#include <map>
#include <set>

#include "engine/core/log.h"

namespace ink {
namespace {

std::map<std::string, int, std::less<>>& Table() {
  static std::map<std::string, int, std::less<>> table{{"Background", -100},
                                                       {"Default", 0},
                                                       {"Foreground", 100},
                                                       {"Effects", 200},
                                                       {"Overlay", 300}};
  return table;
}

}  // namespace

int SortingLayers::Value(std::string_view name) {
  auto& table = Table();
  if (auto it = table.find(name); it != table.end()) return it->second;
  static std::set<std::string, std::less<>> told;
  // The insert succeeds only the first time a name is seen, which limits the warning to one per
  // name.
  if (told.insert(std::string(name)).second)
    LogWarning(Format("unknown sorting layer \"{}\"; drawing it in Default", name));
  return 0;
}

bool SortingLayers::Has(std::string_view name) {
  return Table().count(name) > 0;
}

void SortingLayers::Define(std::string name, int value) {
  // Gaps of 100 leave room between the starting names: a layer defined at 50 draws above Default
  // and below Foreground.
  Table()[std::move(name)] = value;
}

}  // namespace ink
