#pragma once
// A box the player moves with a touch once the line is drawn. A line that lands on the box
// rides on it: it is parented to the box and its local pose is put back every frame. The
// characters' stall timer starts from `hasMoved` in Box levels.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class BoxMoverDTS : public Component {
 public:
  static inline Ref<BoxMoverDTS> instance;
  Vec3 targetPosition;      // world position to move to
  Vec3 targetPositionDown;  // second stop of the up-down move
  float duration = 1;       // seconds per move
  bool hasMoved = false;

 private:
  bool hasCollided = false;  // the line rests on the box

 public:
  ObjectRef upIndicator;  // shown once the box moves
  ObjectRef handIcon;     // the hint hand
  Vec3 localPos;          // the line's pose under the box, captured when it lands
  float localRot = 0;     // degrees

  void Reflect(FieldVisitor& v) override {
    v("targetPosition", targetPosition);
    v("targetPositionDown", targetPositionDown);
    v("duration", duration);
    v("hasMoved", hasMoved);
    v("upIndicator", upIndicator);
    v("handIcon", handIcon);
    v("localPos", localPos);
    v("localRot", localRot);
  }
  void Awake() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  // Bound to the box's touch; each box uses one of them.
  void MoveBoxNew();           // once to targetPosition, linear
  void MoveBoxUpDown();        // to targetPosition, then targetPositionDown; stops the line
  void MoveBox();              // to targetPosition and back, for ever
  void MoveBoxNewLeftRight();  // once to targetPosition, the default ease

  bool lineRiding() const { return hasCollided; }

 private:
  bool BeginMove(bool needsLevelStarted);
  void DisableOwnCollider();
  ObjectRef line_;  // the line that landed on the box
};

}  // namespace ink
