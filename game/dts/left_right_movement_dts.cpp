#include "game/dts/left_right_movement_dts.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/tween/tween_runner.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(LeftRightMovementDTS) {
  t.Method("MoveLeft", &LeftRightMovementDTS::MoveLeft)
      .Method("MoveRight", &LeftRightMovementDTS::MoveRight);
}

// A touch may start the first leg while the frame walks its systems; the tween runner must
// not be added then.
void LeftRightMovementDTS::Awake() {
  TweenRunner::Get();
}

void LeftRightMovementDTS::Start() {
  if (!moveWithClick) MoveLeft();
}

void LeftRightMovementDTS::MoveLeft() {
  SetShown(handIcon, false);
  Tweens::Move(transform(), leftTarget, moveDuration).SetEase(easeType).OnComplete([this] {
    MoveRight();
  });
  ShowLights(true);
}

void LeftRightMovementDTS::MoveRight() {
  SetShown(handIcon, false);
  Tweens::Move(transform(), rightTarget, moveDuration).SetEase(easeType).OnComplete([this] {
    MoveLeft();
  });
  ShowLights(false);
}

void LeftRightMovementDTS::ShowLights(bool leftOn) {
  Object* left = leftLight.get();
  Object* right = rightLight.get();
  if ((!left || !right) && !warnedNoLight_) {
    LogError("LeftRightMovementDTS on " + object().Path() + ": a light is missing");
    warnedNoLight_ = true;
  }
  if (left) left->SetActive(leftOn);
  if (right) right->SetActive(!leftOn);
}

// Only parented: the line's own body keeps acting on the platform.
void LeftRightMovementDTS::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other || !other->CompareTag("Player")) return;
  other->transform().SetParent(&transform(), true);
}

}  // namespace ink
