/*
 * Turns primary pointer presses into bound calls. A press is tested against the object's colliders
 * at the pointer's world position, and a flag remembers that it began here, so the matching
 * release fires wherever the pointer is by then.
 */
#include "engine/interact/touch_binding.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider_2d.h"
#include "engine/render/camera.h"

namespace ink {

INK_COMPONENT(TouchBinding) {}

void TouchBinding::Reflect(FieldVisitor& v) {
  v("onTouchDown", onTouchDown);
  v("onTouchUp", onTouchUp);
}

bool TouchBinding::Covers(Vec2 p) const {
  for (Collider2D* c : object().GetComponents<Collider2D>())
    if (c->isActiveAndEnabled() && c->OverlapPoint(p)) return true;
  return false;
}

void TouchBinding::Run(const std::vector<MethodBinding>& calls, const char* what) {
  for (const MethodBinding& b : calls)
    if (std::string err = b.Invoke(); !err.empty()) LogError(Format("{0}: {1}", what, err));
}

void TouchBinding::Update() {
  bool down = Input::GetMouseButtonDown(0), up = Input::GetMouseButtonUp(0);
  if (!down && !(up && pressed_)) return;
  Camera* cam = Camera::main();
  if (!cam) return;
  Vec2 at = cam->ScreenToWorldPoint(Input::mousePosition()).xy();
  // If the button goes down and up within one frame, both blocks run, the down calls first.
  if (down && Covers(at)) {
    pressed_ = true;
    Run(onTouchDown, "touch down");
  }
  if (up && pressed_) {
    pressed_ = false;
    Run(onTouchUp, "touch up");
  }
}

}  // namespace ink
