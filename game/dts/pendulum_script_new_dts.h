#pragma once
// A pendulum swung by tweens between two end angles for ever; a strike by the line adds a
// turn towards its hit angle on top of the swing.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace ink {

class PendulumScriptNewDTS : public Component {
 public:
  Vec3 target;         // Euler degrees of one end; the other end is -target
  Vec3 hitTarget;      // Euler degrees to turn to when struck
  float duration = 1;  // seconds per swing leg

  void Reflect(FieldVisitor& v) override {
    v("target", target);
    v("hitTarget", hitTarget);
    v("duration", duration);
  }
  void Awake() override;
  void Start() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

 private:
  void MoveRight();
  void MoveLeft();
};

}  // namespace ink
