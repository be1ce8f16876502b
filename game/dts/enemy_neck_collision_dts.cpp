/*
 * Switches its own object off when a Player or Wheel tag touches it; EnemyScriptDTS then lets the
 * body fall.
 */
#include "game/dts/enemy_neck_collision_dts.h"

#include "engine/core/object.h"

namespace ink {

INK_COMPONENT(EnemyNeckCollisionDTS) {}

void EnemyNeckCollisionDTS::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (other && (other->CompareTag("Player") || other->CompareTag("Wheel")))
    object().SetActive(false);
}

}  // namespace ink
