#pragma once
// A call that scene data makes into a component: a button's click, a touch binding.
#include <string>

#include "engine/core/ref.h"
#include "engine/core/type_registry.h"

namespace ink {

// The component name "Object" addresses the object itself: "SetActive" with true or false shows
// or hides it, so a button can open or close a panel without a script of its own.
struct MethodBinding {
  static constexpr const char* kObject = "Object";

  ObjectRef target;       // the object carrying the component
  std::string component;  // its type name, e.g. "GameManagerDTS", or "Object"
  std::string method;     // a method the type registered as bindable
  MethodArg arg;          // none, int, float, bool or text

  bool IsSet() const { return !method.empty(); }
  // Calls it; returns "" or why it could not.
  std::string Invoke() const;
  // "" when an object can take this call (the loader checks every binding with it).
  static std::string CheckObjectCall(std::string_view method, const MethodArg& arg);
};

}  // namespace ink
