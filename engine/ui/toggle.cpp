/*
 * Keeps an on/off state, the two objects that picture it and the lists called when it flips.
 * Changes made through these methods end in SetIsOnWithoutNotify, which refreshes the looks before
 * SetIsOn calls any binding.
 */
#include "engine/ui/toggle.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"

namespace ink {

INK_COMPONENT(Toggle) {
  t.Method("Click", &Toggle::Click);
  t.Method("SetIsOn", &Toggle::SetIsOn);
  t.Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify);
  t.Method("SetInteractable", &Toggle::SetInteractable);
}

void Toggle::OnEnable() {
  ShowLooks();
}

void Toggle::Start() {
  ShowLooks();
}

void Toggle::Reflect(FieldVisitor& v) {
  Button::Reflect(v);
  v("isOn", isOn);
  v("onLook", onLook);
  v("offLook", offLook);
  v("onTurnedOn", onTurnedOn);
  v("onTurnedOff", onTurnedOff);
}

void Toggle::Click() {
  // Flipped first, so onClick handlers already see the new state.
  SetIsOn(!isOn);
  Button::Click();
}

void Toggle::SetIsOn(bool on) {
  // Setting the current state again calls no bindings.
  if (on == isOn) return;
  SetIsOnWithoutNotify(on);
  std::string where = object().Path();
  for (const MethodBinding& b : on ? onTurnedOn : onTurnedOff) {
    if (!b.IsSet()) continue;
    std::string err;
    SafeCall(on ? "onTurnedOn" : "onTurnedOff", this, [&] { err = b.Invoke(); });
    if (!err.empty()) LogError(Format("toggle {0}: {1}", where, err));
  }
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn = on;
  ShowLooks();
}

void Toggle::ShowLooks() {
  // Either look may be unset; a null reference is skipped.
  if (Object* o = onLook.get()) o->SetActive(isOn);
  if (Object* o = offLook.get()) o->SetActive(!isOn);
}

}  // namespace ink
