/*
 * Resolves the handle on each call, so an object destroyed in the meantime is skipped or counts as
 * not shown.
 */
#include "game/shell/show_hide.h"

#include "engine/core/object.h"

namespace ink {

void SetShown(const ObjectRef& object, bool shown) {
  if (Object* o = object.get()) o->SetActive(shown);
}

bool IsShown(const ObjectRef& object) {
  Object* o = object.get();
  return o && o->activeInHierarchy();
}

}  // namespace ink
