#pragma once
// Picks the idle pose of a character model: the pose given in the level, or a random one.
#include "engine/core/component.h"
#include "engine/core/reflect.h"

namespace ink {

class poses : public Component {
 public:
  static constexpr int kLastPose = 12;       // poses run 1..12
  static constexpr int kRandomPoseEnd = 12;  // a random pick is 1..11 (end exclusive)

  int pose = 0;  // 1..12; anything else picks one at random

  void Reflect(FieldVisitor& v) override { v("pose", pose); }
  void Start() override;
};

}  // namespace ink
