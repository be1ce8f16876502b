#pragma once
// The tutorial overlay of mode 3: its first picture shows from the start, the first press
// swaps it for the second, and reaching a target or hitting a hazard dismisses both for good.
// One at a time: a second overlay destroys itself when it wakes. Game thread only.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class TutorialMonster : public Component {
 public:
  static inline Ref<TutorialMonster> instance;

  ObjectRef tutorial1;  // shown at start
  ObjectRef tutorial2;  // shown after the first press
  bool hidden = false;  // dismissed for good

  void Reflect(FieldVisitor& v) override {
    v("tutorial1", tutorial1);
    v("tutorial2", tutorial2);
    v("hidden", hidden);
  }
  void Awake() override;
  void Update() override;

  void HideTutorial();
};

}  // namespace ink
