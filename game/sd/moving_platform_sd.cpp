/*
 * Moves a kinematic body to and fro by turning accumulated travel time into a position.
 * FixedUpdate decides whether this step may move, and PositionAfter maps the total to a point;
 * since waiting adds no time, the path begins at its start.
 */
#include "game/sd/moving_platform_sd.h"

#include <cmath>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/tween/tween_reflect.h"
#include "game/sd/game_manager_sd.h"

namespace ink {

INK_COMPONENT(MovingPlatformSD) {}

void MovingPlatformSD::Reflect(FieldVisitor& v) {
  v("travel", travel);
  v("legSeconds", legSeconds);
  v("ease", ease);
  v("waitForStroke", waitForStroke);
  v("rb", rb);
}

void MovingPlatformSD::Start() {
  if (!rb) rb = GetComponent<Rigidbody2D>();
  start_ = transform().position();
  const Rigidbody2D* body = rb.get();
  if (!body || body->bodyType != RigidbodyType2D::Kinematic)
    LogWarning(Format("MovingPlatformSD on {0}: no kinematic Rigidbody2D; it stays where it is",
                      object().Path()));
}

Vec3 MovingPlatformSD::PositionAfter(double seconds) const {
  // The negated test also catches a NaN, ahead of the division.
  if (!(legSeconds > 0)) return start_;
  // Out on even legs, back on odd ones.
  const double legs = seconds / double(legSeconds);
  const double leg = std::floor(legs);
  float t = float(legs - leg);
  // With 2 s legs, 2.5 s is 1.25 legs: leg 1 is odd, so 0.25 becomes 0.75, on the way back.
  if (std::fmod(leg, 2.0) != 0) t = 1 - t;
  return start_ + travel * Evaluate(ease, t);
}

void MovingPlatformSD::FixedUpdate() {
  Rigidbody2D* body = rb.get();
  if (!body || body->bodyType != RigidbodyType2D::Kinematic) return;
  const GameManagerSD* gm = GameManagerSD::instance.get();
  if (gm && (gm->hasCompleted || gm->hasFailed)) return;  // a move lasts one step: it stops
  // Without a game manager, a waiting platform never sets off.
  if (waitForStroke && !(gm && gm->hasTimerStarted)) return;
  travelled_ += Time::fixedDeltaTime();
  body->MovePosition(PositionAfter(travelled_).xy());
}

}  // namespace ink
