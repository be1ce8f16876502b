#pragma once
// An enemy that a laser beam knocks out (tag "EnemyDestroy"): it counts as one target reached
// and shows its knocked-out look. A beam resting on it hits it every frame, but it is counted
// once only, so one enemy can never stand in for several. Game thread only.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transient.h"

namespace ink {

class SecondEnemyDestroy : public Component {
 public:
  ObjectRef firstChild1;  // the look before
  ObjectRef firstChild2;  // the look after

  void Reflect(FieldVisitor& v) override {
    v("firstChild1", firstChild1);
    v("firstChild2", firstChild2);
  }

  void EnemyDestroy();
  bool knockedOut() const { return *knockedOut_; }

 private:
  Transient<bool> knockedOut_;
};

}  // namespace ink
