#pragma once
// A fixed on-screen stick. The joystick's own UI object is the base: a press anywhere on it
// takes the pointer, and the handle (a child object) follows the pointer, kept within the
// base's radius (half its shorter side), until release springs it back to the centre.
//
// Horizontal() and Vertical() form a vector no longer than 1 (right and up are positive): the
// handle's offset from the centre in base radii. They are zero while the handle rests or stays
// inside the dead zone. Besides the mouse and the first finger, the arrow keys and WASD push
// the stick fully (diagonals kept at length 1), and a gamepad's left stick drives it, with a
// dead zone of its own for sticks that do not centre exactly. The pointer wins while it holds
// the stick, then the keys, then the gamepad.
//
// The handle's anchors are the joystick's to set: give the handle a size (sizeDelta) and leave
// its anchoredPosition at 0. Main thread only; values are read from this frame's input.
#include "engine/core/math.h"
#include "engine/core/transient.h"
#include "engine/ui/pointer_target.h"

namespace ink {

class Joystick : public PointerTarget {
 public:
  ObjectRef handle;              // the knob drawn over the base; none: values only
  float handleRange = 1;         // how far the handle may travel, in base radii
  float deadZone = 0.1f;         // base radii (0..1): an offset shorter than this reads zero
  bool keys = true;              // arrow keys and WASD push the stick
  bool gamepad = true;           // a controller's left stick drives it
  float gamepadDeadZone = 0.2f;  // stick travel (0..1) a controller must pass to count

  void OnDisable() override;
  void LateUpdate() override;  // places the handle
  void Reflect(FieldVisitor& v) override;

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerDrag(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e, bool over) override;

  float Horizontal() const { return Direction().x; }
  float Vertical() const { return Direction().y; }
  // (Horizontal(), Vertical()): length 0..1, zero inside the dead zone.
  Vec2 Direction() const;
  bool IsHeld() const { return *held_; }  // a pointer holds the stick

 private:
  // Where the stick points before the dead zone: the handle's offset in base radii.
  Vec2 Deflection() const;
  Vec2 KeyDeflection() const;
  Vec2 GamepadDeflection() const;
  void Follow(Vec2 screenPoint);
  void PlaceHandle(Vec2 deflection);

  Transient<bool> held_;
  Transient<Vec2> pointer_;  // the pointer's deflection while held
};

}  // namespace ink
