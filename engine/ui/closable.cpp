#include "engine/ui/closable.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/core/safe_call.h"
#include "engine/core/type_registry.h"
#include "engine/ui/pointer_target.h"
#include "engine/ui/ui_system.h"

namespace ink {

INK_COMPONENT(Closable) {
  t.Method("Close", &Closable::Close);
}

void Closable::Reflect(FieldVisitor& v) {
  v("onClose", onClose);
  v("closeButton", closeButton);
}

void Closable::Close() {
  // Any entry here, even an unset one, rules out the button and the hiding below.
  if (!onClose.empty()) {
    for (const MethodBinding& b : onClose) {
      if (!b.IsSet()) continue;
      std::string err;
      SafeCall("onClose", this, [&] { err = b.Invoke(); });
      if (!err.empty()) LogError(Format("closable {0}: {1}", object().Path(), err));
    }
    return;
  }
  // Tests the stored id, not the resolved button: if the reference is set but the button is gone
  // or not interactable, Close does nothing rather than hide the panel.
  if (!closeButton.id().IsNull()) {
    if (PointerTarget* button = closeButton.get(); button && button->IsInteractable())
      if (UiSystem* ui = UiSystem::Get()) ui->Press(*button);
    return;
  }
  object().SetActive(false);
}

}  // namespace ink
