#pragma once
// A floor or bottom wall that stops the line dead where it lands, so it does not bounce or
// slide off the level.
#include "engine/core/component.h"

namespace ink {

class BottomColliderScriptDTS : public Component {
 public:
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

}  // namespace ink
