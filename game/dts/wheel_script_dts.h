#pragma once
// A wheel that waits until the player touches it after the line is drawn, then rolls free
// under physics. The characters' stall timer watches it once it is touched.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/sprite_renderer.h"

namespace ink {

class WheelScriptDTS : public Component {
 public:
  static constexpr float kReleasedMass = 0.01f;  // kg: light, so the line can push it

  static inline Ref<WheelScriptDTS> instance;
  Ref<Rigidbody2D> rb;
  bool isWheelClicked = false;
  ObjectRef handIcon;  // the hint hand, shown when a Wheel level's line is finished

  void Reflect(FieldVisitor& v) override {
    v("rb", rb);
    v("isWheelClicked", isWheelClicked);
    v("handIcon", handIcon);
  }
  void Awake() override;

  void WheelClicked();  // bound to the wheel's touch

 private:
  Ref<SpriteRenderer> sr;
};

}  // namespace ink
