/*
 * Gives the 2D rigid bodies under this object one push away from its centre when Start runs.
 */
#include "game/dts/explosion_force_script_dts.h"

#include "engine/core/object.h"
#include "engine/physics/rigidbody_2d.h"

namespace ink {

INK_COMPONENT(ExplosionForceScriptDTS) {}

void ExplosionForceScriptDTS::Start() {
  const Vec2 centre = transform().position().xy();
  for (Rigidbody2D* body : object().GetComponentsInChildren<Rigidbody2D>()) {
    Vec2 away = body->transform().position().xy() - centre;
    float distance = away.Length();
    if (distance > explosionRadius) continue;
    // A piece right at the centre goes straight up rather than nowhere.
    Vec2 direction = distance > 1e-6f ? away / distance : Vec2{0, 1};
    // With force 100 and radius 50, a piece 20 units out gets 1 - 20/50 = 0.6, a push of 60. The
    // radius test avoids dividing by zero.
    float falloff = explosionRadius > 0 ? 1 - distance / explosionRadius : 1;
    body->AddForce(direction * (explosionForce * falloff), ForceMode2D::Force);
  }
}

}  // namespace ink
