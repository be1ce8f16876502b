/*
 * Takes one enemy off the creature's shared count on the first hit and swaps its look; later hits
 * return at once.
 */
#include "game/monster/second_enemy_destroy.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/monster/player.h"

namespace ink {

INK_COMPONENT(SecondEnemyDestroy) {
  t.Method("EnemyDestroy", &SecondEnemyDestroy::EnemyDestroy);
}

void SecondEnemyDestroy::EnemyDestroy() {
  if (*knockedOut_) return;
  *knockedOut_ = true;
  --Player::enemies;
  Log(Format("Total_enemies in enemies code = {0} GameObject is: {1}", Player::enemies,
             object().name()));
  // The second look appears only if there is a first one to hide.
  if (Object* before = firstChild1.get()) {
    before->SetActive(false);
    if (Object* after = firstChild2.get()) after->SetActive(true);
  }
}

}  // namespace ink
