/*
 * Publishes itself as the shared instance, then lets CameraShaker do its own start.
 */
#include "game/dts/camera_shake_dts.h"

#include "engine/core/type_registry.h"

namespace ink {

INK_COMPONENT(CameraShakeDTS) {
  t.Method("ShakeCamera", &CameraShakeDTS::ShakeCamera);
}

void CameraShakeDTS::Start() {
  instance = this;
  CameraShaker::Start();
}

}  // namespace ink
