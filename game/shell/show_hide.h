#pragma once
// Showing and hiding scene objects named by scene data. Scene data is trusted but not
// dereferenced blindly: a missing or destroyed object leaves the screen as it is instead of
// stopping a sequence halfway. Game thread only.
#include "engine/core/ref.h"

namespace ink {

// Activates (true) or deactivates (false) the object; nothing when it is gone.
void SetShown(const ObjectRef& object, bool shown);
// The object is alive and active in the hierarchy (its parents too).
bool IsShown(const ObjectRef& object);

}  // namespace ink
