/*
 * Marks a target as reached when it enters the laser's trigger, through the same flag and enemy
 * count that CutterBehaviour writes.
 */
#include "game/monster/laser_behav.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_pieces.h"
#include "game/monster/player.h"

namespace ink {

INK_COMPONENT(Laser_behav) {}

void Laser_behav::OnTriggerEnter2D(const Trigger2D& trigger) {
  Object* target = trigger.other.get();
  if (!target || !target->CompareTag("Target")) return;
  // A target without children leaves the count as it is, yet still sets isTarget and plays the
  // sound.
  if (monster::HasChildren(*target)) {
    --Player::enemies;
    Log(Format("Total_enemies in target = {0}", Player::enemies));
    if (monster::ShowAfterLook(*target)) monster::DisableBoxCollider(*target);
  }
  GameManager::isTarget = true;
  monster::PlayCompleteSound();
}

}  // namespace ink
