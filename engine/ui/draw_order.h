#pragma once
// Where a UI object stands in the order the screen is drawn: its root canvas's sortingOrder,
// then its place among its siblings at each level of the tree. Compare two keys with `<`: the
// greater is drawn later, on top. Also what counts as one screen of a canvas. Main thread only.
#include <vector>

namespace ink {

class Object;

std::vector<int> DrawOrder(const Object& o);

// An object stretched over the whole of its parent (anchors 0..1, no size change): a panel,
// a popup, a HUD. The layout check treats the top-most such object as one screen.
bool CoversItsParent(const Object& o);

}  // namespace ink
