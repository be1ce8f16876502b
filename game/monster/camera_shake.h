#pragma once
// Mode 3's camera shake (see CameraShaker). Nothing in the mode asks for one; scene data may.
#include "engine/core/ref.h"
#include "game/shell/camera_shaker.h"

namespace ink {

class CameraShake : public CameraShaker {
 public:
  static inline Ref<CameraShake> instance;  // the last one that started

  void Start() override;
};

}  // namespace ink
