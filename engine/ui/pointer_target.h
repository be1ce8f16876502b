#pragma once
// A UI control the player works with: a button, a toggle, a joystick. The UI system routes the
// primary pointer (mouse button 0 or the first finger) to the topmost target under it when it
// goes down, and keeps sending that target the pointer's drags and its release, wherever the
// pointer goes, until it is let go: the target has captured the pointer.
//
// A target can also be pressed without a pointer (a scripted click now; keyboard and gamepad
// focus later), and UiSystem::Targets() lists the targets a player could reach now, with where
// they are on screen. Main thread only. Positions are the input's: pixels, bottom-left origin,
// y up.
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace ink {

struct PointerEvent {
  int64_t pointerId = 0;  // kMousePointerId, or the finger's id
  Vec2 position;          // pixels, bottom-left origin
};

class PointerTarget : public Component {
 public:
  bool interactable = true;  // false: seen, drawn greyed out, but never pressed

  void Reflect(FieldVisitor& v) override;

  // Interactable, enabled and on an active object.
  bool IsInteractable() const;
  void SetInteractable(bool on) { interactable = on; }

  // The pointer went down on this target; it holds the pointer until OnPointerUp.
  virtual void OnPointerDown(const PointerEvent&) {}
  // Once a frame while held, after the frame of the press, wherever the pointer is.
  virtual void OnPointerDrag(const PointerEvent&) {}
  // The pointer was let go; `over` says whether it was still over this target. Also called with
  // over false when the press is cut short (the target stopped being interactable, the scene
  // went).
  virtual void OnPointerUp(const PointerEvent&, bool /*over*/) {}
  // What a press without a pointer does: a button clicks. A joystick has nothing to press (its
  // keys and stick drive it directly), so the default does nothing.
  virtual void Press() {}
};

}  // namespace ink
