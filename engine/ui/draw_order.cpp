#include "engine/ui/draw_order.h"

#include <algorithm>
#include <limits>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace ink {

std::vector<int> DrawOrder(const Object& o) {
  std::vector<int> path;
  const Object* at = &o;
  const Canvas* rootCanvas = nullptr;
  while (at) {
    // Overwritten on the way up, so the outermost canvas wins and a nested canvas's sortingOrder
    // has no effect.
    if (const Canvas* c = at->GetComponent<Canvas>()) rootCanvas = c;
    const Transform* parent = at->transform().parent();
    if (!parent) break;
    const auto& siblings = parent->children();
    int index = 0;
    for (size_t i = 0; i < siblings.size(); ++i)
      if (siblings[i].get() == at) index = int(i);
    path.push_back(index);
    at = &parent->object();
  }
  // Pushed last so that it leads after the reverse: child 0 of child 1 of a root canvas with order
  // 2 gives {2, 1, 0}. Its parent's {2, 1} is a prefix and compares less, so parents draw first.
  path.push_back(rootCanvas ? rootCanvas->sortingOrder : std::numeric_limits<int>::min());
  std::reverse(path.begin(), path.end());
  return path;
}

bool CoversItsParent(const Object& o) {
  const auto* r = o.GetComponent<RectTransform>();
  return r && r->anchorMin == Vec2{0, 0} && r->anchorMax == Vec2{1, 1} &&
         r->sizeDelta == Vec2{0, 0};
}

}  // namespace ink
