#pragma once
// A cutter: it clears the ice and hurdles it meets (each leaves the hazard effect), reaches
// the targets it meets (counted even without looks) and presses the buttons it meets.
// Game thread only.
#include "engine/core/component.h"

namespace ink {

class CutterBehaviour : public Component {
 public:
  void OnTriggerEnter2D(const Trigger2D& trigger) override;
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

}  // namespace ink
