#pragma once
// A platform that slides between two points for ever, by itself or from the first touch.
// A line that lands on it is parented to it and otherwise left to the physics.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_reflect.h"

namespace ink {

class LeftRightMovementDTS : public Component {
 public:
  float moveDuration = 2;        // seconds per leg
  Vec3 leftTarget, rightTarget;  // world positions of the two ends
  Ease easeType = Ease::OutBounce;
  ObjectRef leftLight, rightLight;  // show the direction of travel
  bool moveWithClick = false;       // the first leg waits for a touch
  ObjectRef handIcon;               // optional hint hand

  void Reflect(FieldVisitor& v) override {
    v("moveDuration", moveDuration);
    v("leftTarget", leftTarget);
    v("rightTarget", rightTarget);
    v("easeType", easeType);
    v("leftLight", leftLight);
    v("rightLight", rightLight);
    v("moveWithClick", moveWithClick);
    v("handIcon", handIcon);
  }
  void Awake() override;
  void Start() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  // Bound to the platform's touch when moveWithClick is set.
  void MoveLeft();
  void MoveRight();

 private:
  void ShowLights(bool leftOn);
  bool warnedNoLight_ = false;
};

}  // namespace ink
