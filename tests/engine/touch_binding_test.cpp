// A tap on a world object runs its bound calls; a tap beside it does not.
#include "engine/interact/touch_binding.h"

#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider_2d.h"
#include "engine/render/camera.h"

namespace ink {

// Counts calls that reach it by name: a binding names its target by object, component type and
// method strings, so the counters show whether the call arrived.
class TapCounter : public Component {
 public:
  int downs = 0, ups = 0;
  void Down() { ++downs; }
  void Up() { ++ups; }
};
INK_COMPONENT(TapCounter) {
  t.Method("Down", &TapCounter::Down);
  t.Method("Up", &TapCounter::Up);
}

namespace {

TEST(TouchBindingTest, PressOnTheColliderCallsDownThenUp) {
  Runtime rt;
  Object& cam = rt.CreateObject("Cam");
  cam.AddComponent<Camera>()->orthographicSize = 5;
  Object& wheel = rt.CreateObject("Wheel");
  wheel.transform().SetPosition({2, 1, 0});
  wheel.AddComponent<CircleCollider2D>()->radius = 1;
  auto* counter = wheel.AddComponent<TapCounter>();
  auto* touch = wheel.AddComponent<TouchBinding>();
  touch->onTouchDown.push_back({wheel.ref(), "TapCounter", "Down", {}});
  touch->onTouchUp.push_back({wheel.ref(), "TapCounter", "Up", {}});
  InputState& in = InputSystem::Get()->state();
  // Input events carry screen positions, so the world point goes through the camera first. Press
  // and release get a frame each, so that each is handled by its own Frame call.
  auto tap = [&](Vec2 world) {
    Vec2 s = cam.GetComponent<Camera>()->WorldToScreenPoint({world, 0}).xy();
    in.Push(InputEvent::MouseDown(s));
    rt.Frame(1.0 / 60);
    in.Push(InputEvent::MouseUp(s));
    rt.Frame(1.0 / 60);
  };
  rt.Frame(1.0 / 60);
  // This is (0.5, 0.5) off the wheel's centre at (2, 1), about 0.71 away and so inside the radius
  // of 1.
  tap({2.5f, 1.5f});
  EXPECT_EQ(counter->downs, 1);
  EXPECT_EQ(counter->ups, 1);
  tap({-3, -3});
  EXPECT_EQ(counter->downs, 1) << "a tap beside the wheel does nothing";
  wheel.GetComponent<CircleCollider2D>()->SetEnabled(false);
  // Aimed at the wheel's centre, so only the disabled collider can explain a miss.
  tap({2, 1});
  EXPECT_EQ(counter->downs, 1) << "without an enabled collider there is nothing to touch";
}

}  // namespace
}  // namespace ink
