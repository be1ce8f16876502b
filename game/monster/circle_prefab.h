#pragma once
// On every circle of a trail: a hurdle that touches the trail fails the level. A hurdle
// swinging by an animation freezes where it struck; tween-animated hurdles (identifier
// "cutter") all stop, so the trail is not cut again while it winds back. Game thread only.
#include "engine/core/component.h"

namespace ink {

class CirclePrefab : public Component {
 public:
  void OnTriggerEnter2D(const Trigger2D& trigger) override;
};

}  // namespace ink
