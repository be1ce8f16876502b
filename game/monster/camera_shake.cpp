/*
 * Makes ShakeCamera callable by name and records the starting shake before the base class starts.
 */
#include "game/monster/camera_shake.h"

#include "engine/core/type_registry.h"

namespace ink {

INK_COMPONENT(CameraShake) {
  t.Method("ShakeCamera", &CameraShake::ShakeCamera);
}

void CameraShake::Start() {
  instance = this;
  CameraShaker::Start();
}

}  // namespace ink
