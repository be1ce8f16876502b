#pragma once
// The neck a hanging character hangs by. When the line or a wheel touches it, it goes, and the
// character it held drops.
#include "engine/core/component.h"

namespace ink {

class EnemyNeckCollisionDTS : public Component {
 public:
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

}  // namespace ink
