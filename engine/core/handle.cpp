/*
 * Hands out generation numbers and turns handles into pointers through the current runtime. With
 * no runtime a handle resolves to null, and Checked turns null into an exception.
 */
#include "engine/core/handle.h"

#include <atomic>

#include "engine/core/runtime.h"

namespace ink {

uint32_t NextGeneration() {
  static std::atomic<uint32_t> next{1};
  uint32_t g = next.fetch_add(1, std::memory_order_relaxed);
  // After 4294967295 the counter wraps to 0, the null generation, so another number is drawn.
  return g == 0 ? next.fetch_add(1) : g;
}

Object* ResolveObject(Id id) {
  Runtime* rt = Runtime::Current();
  return rt ? rt->Resolve(id) : nullptr;
}

Component* ResolveComponent(Id id) {
  Runtime* rt = Runtime::Current();
  return rt ? rt->ResolveComponent(id) : nullptr;
}

ObjectRef::ObjectRef(const Object* object) : id_(object ? object->id() : Id{}) {}

Object& ObjectRef::Checked() const {
  Object* o = get();
  if (!o) throw DeadHandleError("dead object handle");
  return *o;
}

void ComponentRefBase::ThrowDead(const char* type) const {
  throw DeadHandleError(std::string("dead ") + type + " handle");
}

}  // namespace ink
