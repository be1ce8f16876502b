#pragma once
// A call that scene data makes into a component: a button's click, a touch binding.
#include <string>

#include "engine/core/ref.h"
#include "engine/core/type_registry.h"

namespace ink {

struct MethodBinding {
  ObjectRef target;       // the object carrying the component
  std::string component;  // its type name, e.g. "GameManagerDTS"
  std::string method;     // a method the type registered as bindable
  MethodArg arg;          // none, int, float, bool or text

  bool IsSet() const { return !method.empty(); }
  // Calls it; returns "" or why it could not.
  std::string Invoke() const;
};

}  // namespace ink
