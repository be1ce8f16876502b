#include "engine/core/binding.h"

#include "engine/core/format.h"
#include "engine/core/object.h"

namespace ink {

std::string MethodBinding::Invoke() const {
  Object* o = target.get();
  if (!o) return Format("call {0}.{1}: the target object is gone", component, method);
  Component* c = o->GetComponentByTypeName(component);
  if (!c) return Format("call {0}.{1}: {2} has no {0}", component, method, o->Path());
  return CallMethod(*c, method, arg);
}

}  // namespace ink
