#pragma once
// A trigger that completes the targets it meets (tag "Target"): a target with looks counts
// once and shows its after look, one without simply marks a target reached. Game thread only.
#include "engine/core/component.h"

namespace ink {

class Laser_behav : public Component {
 public:
  void OnTriggerEnter2D(const Trigger2D& trigger) override;
};

}  // namespace ink
