#pragma once
// A beam that may tilt under the line but never leaves its place.
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/reflect.h"

namespace ink {

class BalanceScriptDTS : public Component {
 public:
  Vec3 initialPosition;  // world, captured at start

  void Reflect(FieldVisitor& v) override { v("initialPosition", initialPosition); }
  void Start() override;
  void Update() override;
};

}  // namespace ink
