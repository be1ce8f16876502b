#pragma once
// A mode-2 level mechanism: a platform with a kinematic body that travels to and fro between
// where it starts and `travel` away, for ever. It moves by its body's velocity in the physics
// step (not by jumps), so people and a shield resting on it ride along. It waits for the
// stroke when `waitForStroke` is set (the people are kinematic until then and would not ride),
// and stops where it is once the level is won or lost, as everything freezes then.
//
// Game thread only; physics step. Units: world units, seconds.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/tween/ease.h"

namespace ink {

class Rigidbody2D;

class MovingPlatformSD : public Component {
 public:
  Vec3 travel;           // world units from the start to the far end
  float legSeconds = 2;  // one way, s
  Ease ease = Ease::InOutSine;
  bool waitForStroke = true;  // sets off when the countdown starts
  Ref<Rigidbody2D> rb;        // the object's own when unset

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void FixedUpdate() override;

  // Where the platform is after `seconds` of travel (0 at the start).
  Vec3 PositionAfter(double seconds) const;

 private:
  Vec3 start_;
  double travelled_ = 0;  // s of travel so far
};

}  // namespace ink
