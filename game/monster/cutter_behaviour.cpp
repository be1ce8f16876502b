/*
 * Handles a cutter's two kinds of contact: triggers switch off ice and hurdles, collisions count a
 * target or press a button. A target lowers Player::enemies and sets GameManager::isTarget, the
 * pair DrawLine checks before it winds the trail back.
 */
#include "game/monster/cutter_behaviour.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "game/monster/game_manager.h"
#include "game/monster/level_pieces.h"
#include "game/monster/player.h"

namespace ink {

INK_COMPONENT(CutterBehaviour) {}

void CutterBehaviour::OnTriggerEnter2D(const Trigger2D& trigger) {
  Object* other = trigger.other.get();
  if (!other || (!other->CompareTag("ice") && !other->CompareTag("Hurdle"))) return;
  monster::SpawnHazardEffect(transform().position(), &transform());
  other->SetActive(false);
}

void CutterBehaviour::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other) return;
  if (other->CompareTag("Target")) {
    // With its box collider off, the target is not met again through it and counted twice.
    monster::DisableBoxCollider(*other);
    --Player::enemies;
    Log(Format("Total_enemies in enemies code = {0} GameObject is: {1}", Player::enemies,
               object().name()));
    if (monster::HasChildren(*other)) monster::ShowAfterLook(*other);
    GameManager::isTarget = true;
    monster::PlayCompleteSound();
  } else if (other->CompareTag("Button") && monster::HasChildren(*other)) {
    // A button without children is ignored: it keeps its collider and plays no tween.
    monster::ShowAfterLook(*other);
    monster::DisableBoxCollider(*other);
    monster::PlayAfterLookTween(*other);
  }
}

}  // namespace ink
