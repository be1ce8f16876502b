/*
 * Turns a pointer release or a scripted press into calls to the bound methods and then the code
 * listeners, and tints a graphic to match the button's state. Both routes meet in Click, which an
 * override can extend. The look is stored apart from the tint, so the drawn scale follows it too.
 */
#include "engine/ui/button.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace ink {

INK_COMPONENT(Button) {
  t.Method("Click", &Button::Click);
  t.Method("SetInteractable", &Button::SetInteractable);
}

void Button::Awake() {
  UiSystem::Get();
}

void Button::OnDisable() {
  // Without this, a button disabled while pressed would keep its pressed tint and scale.
  ApplyLook(ButtonLook::Normal);
}

void Button::Reflect(FieldVisitor& v) {
  PointerTarget::Reflect(v);
  v("targetGraphic", targetGraphic);
  v("normalColor", normalColor);
  v("highlightedColor", highlightedColor);
  v("pressedColor", pressedColor);
  v("disabledColor", disabledColor);
  v("pressedScale", pressedScale);
  v("onClick", onClick);
}

void Button::OnPointerUp(const PointerEvent&, bool over) {
  if (over) Click();
}

void Button::Click() {
  // Taken before any handler runs, so the log names the button as it was when clicked, even if a
  // handler renames or moves it.
  std::string where = object().Path();
  for (const MethodBinding& b : onClick) {
    if (!b.IsSet()) continue;
    std::string err;
    SafeCall("onClick", this, [&] { err = b.Invoke(); });
    if (!err.empty()) LogError(Format("button {0}: {1}", where, err));
  }
  // A listener may add or clear listeners; run the ones there were at the tap.
  auto listeners = *listeners_;
  for (auto& listener : listeners) SafeCall("listener", this, listener);
}

void Button::AddListener(std::function<void()> listener) {
  listeners_->push_back(std::move(listener));
}

void Button::RemoveAllListeners() {
  listeners_->clear();
}

Graphic* Button::Target() const {
  // A set target that has no Graphic gives null; only an unset or missing one falls back to this
  // object.
  Object* o = targetGraphic.get();
  if (!o) o = &object();
  return o->GetComponent<Graphic>();
}

void Button::ApplyLook(ButtonLook look) {
  *look_ = look;
  Graphic* g = Target();
  if (!g) return;
  switch (look) {
    case ButtonLook::Normal:
      g->SetTint(normalColor);
      break;
    case ButtonLook::Highlighted:
      g->SetTint(highlightedColor);
      break;
    case ButtonLook::Pressed:
      g->SetTint(pressedColor);
      break;
    case ButtonLook::Disabled:
      g->SetTint(disabledColor);
      break;
  }
}

}  // namespace ink
