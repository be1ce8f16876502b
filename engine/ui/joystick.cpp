/*
 * Turns a pointer, keys or a gamepad stick into one deflection in base radii and moves the handle
 * to match. Pointer events leave their result in held_ and pointer_, and Deflection picks the
 * source. Direction applies the dead zone for the game, while LateUpdate places the handle without
 * it, so the handle can sit a little off centre while the values read zero.
 */
#include "engine/ui/joystick.h"

#include <algorithm>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/input/input_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace ink {

INK_COMPONENT(Joystick) {
  t.Method("SetInteractable", &Joystick::SetInteractable);
}

namespace {

// Longer than 1 comes back to 1, same direction.
Vec2 AtMostOne(Vec2 v) {
  float length = v.Length();
  return length > 1 ? v / length : v;
}

}  // namespace

void Joystick::Reflect(FieldVisitor& v) {
  PointerTarget::Reflect(v);
  v("handle", handle);
  v("handleRange", handleRange);
  v("deadZone", deadZone);
  v("keys", keys);
  v("gamepad", gamepad);
  v("gamepadDeadZone", gamepadDeadZone);
}

// Without this, a stick disabled in mid-drag would still count as held when enabled again.
void Joystick::OnDisable() {
  *held_ = false;
  *pointer_ = {};
  PlaceHandle({});
}

void Joystick::LateUpdate() {
  PlaceHandle(IsInteractable() ? Deflection() : Vec2{});
}

void Joystick::OnPointerDown(const PointerEvent& e) {
  *held_ = true;
  Follow(e.position);
}

void Joystick::OnPointerDrag(const PointerEvent& e) {
  if (*held_) Follow(e.position);
}

void Joystick::OnPointerUp(const PointerEvent&, bool) {
  // Let go anywhere, over the stick or not: it springs back.
  *held_ = false;
  *pointer_ = {};
  // Keys or a gamepad may still be pushing, so the handle goes where they point.
  PlaceHandle(Deflection());
}

void Joystick::Follow(Vec2 screenPoint) {
  UiSystem* ui = UiSystem::Get();
  std::optional<PixelRect> rect = ui ? ui->ScreenRect(object()) : std::nullopt;
  float radius = rect ? std::min(rect->w, rect->h) * 0.5f : 0;
  // Stops a missing or empty rect, and a NaN radius, before the division below.
  if (!(radius > 0)) {
    *pointer_ = {};
    return;
  }
  // The rect is top-left origin, the pointer bottom-left.
  Vec2 center{rect->x + rect->w * 0.5f,
              float(Runtime::Get().screenHeight()) - rect->y - rect->h * 0.5f};
  *pointer_ = AtMostOne((screenPoint - center) / radius);
}

Vec2 Joystick::KeyDeflection() const {
  if (!keys) return {};
  const InputState& in = InputSystem::Get()->state();
  auto held = [&](const char* a, const char* b) { return in.KeyHeld(a) || in.KeyHeld(b); };
  // Opposite keys cancel out; up with right gives (1, 1), normalised to about (0.71, 0.71).
  Vec2 v{float(held("right", "d")) - float(held("left", "a")),
         float(held("up", "w")) - float(held("down", "s"))};
  return v.Normalized();
}

Vec2 Joystick::GamepadDeflection() const {
  if (!gamepad) return {};
  Vec2 stick = AtMostOne(InputSystem::Get()->state().LeftStick());
  return stick.Length() < std::clamp(gamepadDeadZone, 0.0f, 1.0f) ? Vec2{} : stick;
}

Vec2 Joystick::Deflection() const {
  if (*held_) return *pointer_;
  if (Vec2 k = KeyDeflection(); !(k == Vec2{})) return k;
  return GamepadDeflection();
}

Vec2 Joystick::Direction() const {
  if (!IsInteractable()) return {};
  Vec2 v = Deflection();
  // Values past the dead zone are not rescaled: with 0.1, a length of 0.05 reads zero and 0.15
  // stays 0.15.
  return v.Length() < std::clamp(deadZone, 0.0f, 1.0f) ? Vec2{} : v;
}

void Joystick::PlaceHandle(Vec2 deflection) {
  Object* h = handle.get();
  RectTransform* knob = h ? h->GetComponent<RectTransform>() : nullptr;
  UiSystem* ui = UiSystem::Get();
  std::optional<PixelRect> rect = knob && ui ? ui->ScreenRect(object()) : std::nullopt;
  if (!rect || !(rect->w > 0) || !(rect->h > 0)) return;
  // Anchors are fractions of the base, so the handle lands right whatever the canvas scale.
  float radius = std::min(rect->w, rect->h) * 0.5f;
  Vec2 travel = deflection * (std::max(handleRange, 0.0f) * radius);
  // On a 200x100 base the radius is 50, so a full push right at range 1 puts the anchor at 0.5 +
  // 50 / 200 = 0.75.
  Vec2 anchor{0.5f + travel.x / rect->w, 0.5f + travel.y / rect->h};
  knob->anchorMin = knob->anchorMax = anchor;
}

}  // namespace ink
