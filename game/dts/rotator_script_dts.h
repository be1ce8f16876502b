#pragma once
// A platform that turns to its end angle once the finished line lands on it, carrying the
// line pinned in place for the rest of the level.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class RotatorScriptDTS : public Component {
 public:
  static constexpr double kTurnSeconds = 1;

  bool hasPlayerCollided = false;
  bool once = false;
  Vec3 pos;             // the line's local position under the platform, captured on contact
  float rot = 0;        // the line's local rotation, degrees
  Vec3 endingRotation;  // Euler degrees to turn to

  void Reflect(FieldVisitor& v) override {
    v("hasPlayerCollided", hasPlayerCollided);
    v("once", once);
    v("pos", pos);
    v("rot", rot);
    v("endingRotation", endingRotation);
  }
  void Awake() override;
  void Update() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

 private:
  ObjectRef line_;
};

}  // namespace ink
