#pragma once
// A wheel that the finished line sets free: the line drawer turns its body dynamic. The
// characters' stall timer waits for it to rest as well as the line.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/physics/rigidbody_2d.h"

namespace ink {

class SimpleWheelScriptDTS : public Component {
 public:
  static constexpr float kMass = 0.01f;  // kg

  static inline Ref<SimpleWheelScriptDTS> instance;
  Ref<Rigidbody2D> rb;

  void Reflect(FieldVisitor& v) override { v("rb", rb); }
  void Awake() override;
};

}  // namespace ink
