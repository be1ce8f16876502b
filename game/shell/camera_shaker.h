#pragma once
// A short camera shake, shared by the modes' shake components: for shakeDuration game seconds
// the camera's local position jumps to a random point within shakeIntensity of where it was at
// start, then it settles back there. Shakes do not stack: a request during a shake is ignored.
// Each mode's subclass keeps its own static instance. Game thread only.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"

namespace ink {

class CameraShaker : public Component {
 public:
  float shakeDuration = 0.5f;   // game seconds
  float shakeIntensity = 0.2f;  // units: the largest offset
  Vec3 initialPosition;         // local position at start; every shake returns here
  bool isShaking = false;

  void Reflect(FieldVisitor& v) override {
    v("shakeDuration", shakeDuration);
    v("shakeIntensity", shakeIntensity);
    v("initialPosition", initialPosition);
    v("isShaking", isShaking);
  }
  void Start() override;
  void OnDisable() override;

  void ShakeCamera();

 private:
  Routine Shake();
};

}  // namespace ink
