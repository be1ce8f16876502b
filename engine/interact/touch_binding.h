#pragma once
// A world object that reacts to being touched: when the primary pointer goes down over one of
// the object's colliders, the bound calls run in order (a wheel that spins when tapped, a box
// that moves). This module sits above input, rendering and physics, which it joins.
#include <vector>

#include "engine/core/binding.h"
#include "engine/core/component.h"

namespace ink {

class TouchBinding : public Component {
 public:
  std::vector<MethodBinding> onTouchDown;  // calls made when a press starts on the object
  std::vector<MethodBinding> onTouchUp;    // calls made when a press that started here ends

  void Reflect(FieldVisitor& v) override;
  void Update() override;
  void OnDisable() override { pressed_ = false; }

  // True when the world point lies on one of this object's colliders.
  bool Covers(Vec2 worldPoint) const;

 private:
  static void Run(const std::vector<MethodBinding>& calls, const char* what);
  bool pressed_ = false;
};

}  // namespace ink
