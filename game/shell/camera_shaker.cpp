#include "game/shell/camera_shaker.h"

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"

namespace ink {

void CameraShaker::Start() {
  initialPosition = transform().localPosition();
}

// A camera switched off mid-shake loses its routine; put it back so the next shake can run.
void CameraShaker::OnDisable() {
  if (!isShaking) return;
  transform().SetLocalPosition(initialPosition);
  isShaking = false;
}

void CameraShaker::ShakeCamera() {
  if (isShaking) return;
  StartCoroutine(Shake());
}

Routine CameraShaker::Shake() {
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
