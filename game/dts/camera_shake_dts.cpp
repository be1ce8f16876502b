#include "game/dts/camera_shake_dts.h"

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(CameraShakeDTS) {
  t.Method("ShakeCamera", &CameraShakeDTS::ShakeCamera);
}

void CameraShakeDTS::Start() {
  instance = this;
  initialPosition = transform().localPosition();
}

// A camera switched off mid-shake loses its routine; put it back so the next shake can run.
void CameraShakeDTS::OnDisable() {
  if (!isShaking) return;
  transform().SetLocalPosition(initialPosition);
  isShaking = false;
}

void CameraShakeDTS::ShakeCamera() {
  if (isShaking) return;
  StartCoroutine(Shake());
}

Routine CameraShakeDTS::Shake() {
  isShaking = true;
  float elapsed = 0;
  // Game time: while the game stands still the camera keeps jumping until time runs again.
  while (elapsed < shakeDuration) {
    transform().SetLocalPosition(initialPosition + Random::insideUnitSphere() * shakeIntensity);
    elapsed += Time::deltaTime();
    co_await NextFrame{};
  }
  transform().SetLocalPosition(initialPosition);
  isShaking = false;
}

}  // namespace ink
