/*
 * Exposes the press switch to field visitors and combines it with active state.
 */
#include "engine/ui/pointer_target.h"

namespace ink {

void PointerTarget::Reflect(FieldVisitor& v) {
  v("interactable", interactable);
}

bool PointerTarget::IsInteractable() const {
  return interactable && isActiveAndEnabled();
}

}  // namespace ink
