#include "game/dts/pendulum_script_new_dts.h"

#include "engine/core/object.h"
#include "engine/tween/tween_runner.h"

namespace ink {

INK_COMPONENT(PendulumScriptNewDTS) {}

// Before any contact callback can start a turn inside the physics step.
void PendulumScriptNewDTS::Awake() {
  TweenRunner::Get();
}

void PendulumScriptNewDTS::Start() {
  MoveRight();
}

void PendulumScriptNewDTS::MoveRight() {
  Tweens::Rotate(transform(), target.z, duration).SetEase(Ease::Linear).OnComplete([this] {
    MoveLeft();
  });
}

void PendulumScriptNewDTS::MoveLeft() {
  Tweens::Rotate(transform(), -target.z, duration).SetEase(Ease::Linear).OnComplete([this] {
    MoveRight();
  });
}

// The swing keeps running alongside the hit turn.
void PendulumScriptNewDTS::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other || !other->CompareTag("Player")) return;
  Tweens::Rotate(transform(), hitTarget.z, duration * 0.5).SetEase(Ease::Linear);
}

}  // namespace ink
