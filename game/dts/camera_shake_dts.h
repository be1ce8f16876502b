#pragma once
// Shakes the camera briefly when an enemy dies. Shakes do not stack: a request during a shake
// is ignored, and every shake ends where the camera started.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/routine.h"

namespace ink {

class CameraShakeDTS : public Component {
 public:
  static inline Ref<CameraShakeDTS> instance;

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
