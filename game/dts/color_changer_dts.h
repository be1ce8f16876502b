#pragma once
// The screen flash of a death: one clip when a friend dies, another when an enemy does.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class AnimationPlayer;

class ColorChangerDTS : public Component {
 public:
  static inline Ref<ColorChangerDTS> instance;
  Ref<AnimationPlayer> anim;  // on the same object

  void Reflect(FieldVisitor& v) override;
  void Awake() override;

  void StartColorChange();   // a friend died: "ColorChange"
  void StartColorChange2();  // an enemy died: "ColorChange2"
};

}  // namespace ink
