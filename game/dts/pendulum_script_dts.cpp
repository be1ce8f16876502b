#include "game/dts/pendulum_script_dts.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/tween/tween_runner.h"

namespace ink {

INK_COMPONENT(PendulumScriptDTS) {
  t.Method("ChangeSwingAngle", &PendulumScriptDTS::ChangeSwingAngle);
}

void PendulumScriptDTS::Start() {
  initialRotation = transform().rotation();
  initialPosition = transform().position();
  currentRotationAngle = initialSwingAngle;
}

void PendulumScriptDTS::Update() {
  transform().SetPosition(initialPosition);
  if (hasCollided) {
    // A fresh turn every frame, as the struck pendulum has always done; they all end on the
    // same angle.
    Tweens::Rotate(transform(), enemyAngle, enemyKillTime).SetEase(Ease::Linear).OnComplete([] {
      Log("Rotation complete!");
    });
  } else {
    // The game clock, not the level's: the phase carries over from level to level.
    float swing = currentRotationAngle * std::sin(float(Time::time()) * swingSpeed);
    transform().SetRotation(initialRotation + swing * rotationAxis.z);
  }
}

void PendulumScriptDTS::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other || !other->CompareTag("Player") || once) return;
  once = true;
  hasCollided = true;
  float otherX = other->transform().position().x, ownX = transform().position().x;
  if (otherX < ownX)
    Log("left collision");
  else if (otherX > ownX)
    Log("right collision");
}

void PendulumScriptDTS::ChangeSwingAngle(float newSwingAngle) {
  initialRotation += (newSwingAngle - currentRotationAngle) * rotationAxis.z;
  currentRotationAngle = newSwingAngle;
}

}  // namespace ink
