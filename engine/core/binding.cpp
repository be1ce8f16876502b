/*
 * Carries out a call stored as data, resolving the target handle at call time. The call goes to
 * the object itself or to a component looked up by type name, and a dead target or missing
 * component comes back as text.
 */
#include "engine/core/binding.h"

#include "engine/core/format.h"
#include "engine/core/object.h"

namespace ink {

std::string MethodBinding::CheckObjectCall(std::string_view method, const MethodArg& arg) {
  if (method != "SetActive") return Format("Object has no bindable method \"{0}\"", method);
  if (!std::holds_alternative<bool>(arg)) return "Object.SetActive takes bool";
  return {};
}

std::string MethodBinding::Invoke() const {
  Object* o = target.get();
  if (!o) return Format("call {0}.{1}: the target object is gone", component, method);
  if (component == kObject) {
    // Must come before std::get, which throws when the argument is not a bool.
    if (std::string err = CheckObjectCall(method, arg); !err.empty()) return err;
    o->SetActive(std::get<bool>(arg));
    return {};
  }
  Component* c = o->GetComponentByTypeName(component);
  if (!c) return Format("call {0}.{1}: {2} has no {0}", component, method, o->Path());
  return CallMethod(*c, method, arg);
}

}  // namespace ink
