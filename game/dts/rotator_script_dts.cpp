#include "game/dts/rotator_script_dts.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/tween/tween_runner.h"
#include "game/dts/game_manager_dts.h"

namespace ink {

INK_COMPONENT(RotatorScriptDTS) {}

// The turn starts from a contact callback, inside the physics step: the tween runner must
// exist before then.
void RotatorScriptDTS::Awake() {
  TweenRunner::Get();
}

void RotatorScriptDTS::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other || !other->CompareTag("Player")) return;
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  if (!gm || !gm->hasDrawn || once) return;
  Log("player collided to rotator");
  line_ = other->ref();
  other->transform().SetParent(&transform(), true);
  pos = other->transform().localPosition();
  rot = other->transform().localRotation();
  once = true;
  hasPlayerCollided = true;
  Tweens::Rotate(transform(), endingRotation.z, kTurnSeconds);
  // Posed on the plank every frame, the line is carried into the floor as the plank turns:
  // held, it passes through what does not move instead of being pushed out of it each step.
  if (auto* body = other->GetComponent<Rigidbody2D>())
    body->HoldOn(object().GetComponentInParent<Rigidbody2D>());
}

// The line is held still on the platform while it turns, and afterwards.
void RotatorScriptDTS::Update() {
  if (!hasPlayerCollided) return;
  Object* line = line_.get();
  if (!line) return;
  line->transform().SetLocalPosition(pos);
  line->transform().SetLocalRotation(rot);
  // Pinned means no spin either: a knock's spin would turn the body about its centre inside
  // each step, away from where the line is drawn.
  if (auto* body = line->GetComponent<Rigidbody2D>()) {
    body->SetVelocity({0, 0});
    body->SetAngularVelocity(0);
  }
}

}  // namespace ink
