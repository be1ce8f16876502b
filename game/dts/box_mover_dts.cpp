/*
 * Tweens a box when one of its four bound methods is called, and carries along a Player-tagged
 * object that hits it. Each move first goes through BeginMove, which refuses until the line is
 * drawn and otherwise sets hasMoved, the flag Update reads for the hint hand. Separately, a
 * collision parents the object to the box and records its local pose, which Update writes back
 * while the level is started.
 */
#include "game/dts/box_mover_dts.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/tween/tween_runner.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/line_new_dts.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(BoxMoverDTS) {
  t.Method("MoveBoxNew", &BoxMoverDTS::MoveBoxNew)
      .Method("MoveBoxUpDown", &BoxMoverDTS::MoveBoxUpDown)
      .Method("MoveBox", &BoxMoverDTS::MoveBox)
      .Method("MoveBoxNewLeftRight", &BoxMoverDTS::MoveBoxNewLeftRight);
}

void BoxMoverDTS::Awake() {
  instance = this;
}

// False means nothing was changed and the caller must not start its tween. A missing indicator is
// only logged, and the move still goes ahead.
bool BoxMoverDTS::BeginMove(bool needsLevelStarted) {
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  if (!gm || !gm->hasDrawn || (needsLevelStarted && !gm->levelStarted)) return false;
  hasMoved = true;
  if (Object* indicator = upIndicator.get())
    indicator->SetActive(true);
  else
    LogError("BoxMoverDTS on " + object().Path() + ": no upIndicator");
  return true;
}

void BoxMoverDTS::DisableOwnCollider() {
  if (auto* box = GetComponent<BoxCollider2D>()) box->SetEnabled(false);
}

void BoxMoverDTS::MoveBoxNew() {
  if (!BeginMove(false)) return;
  Tweens::Move(transform(), targetPosition, duration).SetEase(Ease::Linear);
}

void BoxMoverDTS::MoveBoxUpDown() {
  if (!BeginMove(true)) return;
  // The second leg starts from the first one's completion, so with duration 1 the line's velocity
  // is zeroed about two seconds after the call.
  Tweens::Move(transform(), targetPosition, duration).SetEase(Ease::Linear).OnComplete([this] {
    Tweens::Move(transform(), targetPositionDown, duration).SetEase(Ease::Linear).OnComplete([] {
      Log("Loop completed!");
      if (LineNewDTS* line = LineNewDTS::instance.get())
        if (Rigidbody2D* body = line->rb.get()) body->SetVelocity({0, 0});
    });
  });
  DisableOwnCollider();
}

void BoxMoverDTS::MoveBox() {
  if (!BeginMove(false)) return;
  // Endless, so this log is never written; it is kept with the move it belongs to.
  Tweens::Move(transform(), targetPosition, duration)
      .SetEase(Ease::Linear)
      .SetLoops(-1, LoopType::Yoyo)
      .OnComplete([] { Log("Loop completed!"); });
  DisableOwnCollider();
}

void BoxMoverDTS::MoveBoxNewLeftRight() {
  if (!BeginMove(false)) return;
  Tweens::Move(transform(), targetPosition, duration);
  DisableOwnCollider();
}

void BoxMoverDTS::OnCollisionEnter2D(const Collision2D& collision) {
  Object* other = collision.other.get();
  if (!other || !other->CompareTag("Player")) return;
  Log("Player collided");
  hasCollided = true;
  line_ = other->ref();
  // Parenting comes first because the pose read next must be relative to the box.
  other->transform().SetParent(&transform(), true);
  localPos = other->transform().localPosition();
  localRot = other->transform().localRotation();
}

void BoxMoverDTS::Update() {
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  if (!gm || !gm->levelStarted) return;
  if (hasCollided)
    if (Object* line = line_.get()) {
      // A fixed local pose makes the line follow the box's tween and undoes any drift since
      // landing.
      line->transform().SetLocalPosition(localPos);
      line->transform().SetLocalRotation(localRot);
    }
  SetShown(handIcon, gm->hasDrawn && !hasMoved);
}

}  // namespace ink
