#pragma once
// Turns a drawn line object into a falling body: a dynamic rigid body, its line drawn in the
// object's own space so it moves with it, and a thin edge radius on its edge collider. For
// scene events; nothing in the game calls it. Game thread only.
#include "engine/core/component.h"

namespace ink {

class DropLine : public Component {
 public:
  void AddRBFunc();
};

}  // namespace ink
