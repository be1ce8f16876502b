#pragma once
// Shakes the camera briefly when an enemy dies (see CameraShaker).
#include "engine/core/ref.h"
#include "game/shell/camera_shaker.h"

namespace ink {

class CameraShakeDTS : public CameraShaker {
 public:
  static inline Ref<CameraShakeDTS> instance;

  void Start() override;
};

}  // namespace ink
