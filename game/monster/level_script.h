#pragma once
// What each mode-3 level template tells the game about itself: where the creature starts and
// how many counted targets it must reach. Sits on the template's root.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class LevelScript : public Component {
 public:
  ObjectRef Start_Pos;    // the creature is created at this object's position
  int total_enemies = 0;  // counted targets to reach

  void Reflect(FieldVisitor& v) override {
    v("Start_Pos", Start_Pos);
    v("total_enemies", total_enemies);
  }
};

}  // namespace ink
