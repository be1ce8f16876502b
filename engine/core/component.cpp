/*
 * Links a component to its owner object and passes its lifecycle changes, routines and timers on
 * to the current runtime. Routines and timers are registered under the component's id, which is
 * how the calls that stop all of them find them.
 */
#include "engine/core/component.h"

#include "engine/core/check.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

Object& Component::object() const {
  INK_CHECK(owner_, "component is not on an object");
  return *owner_;
}

Transform& Component::transform() const {
  return object().transform();
}
ObjectRef Component::objectRef() const {
  // Without an owner this gives a null handle, while object() fails its check.
  return owner_ ? owner_->ref() : ObjectRef();
}
const std::string& Component::typeName() const {
  return type_->name;
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && !owner_->dormant() && owner_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // Before Awake, or on a dormant or inactive object, only the flag changes and the runtime is not
  // told.
  if (!owner_ || owner_->dormant() || !awoken_ || !owner_->activeInHierarchy()) return;
  Runtime& rt = Runtime::Get();
  if (on)
    rt.EnableComponent(*this);
  else
    rt.DisableComponent(*this);
}

RoutineId Component::StartCoroutine(Routine routine) {
  if (!routine.valid()) return {};
  // A refused routine is dropped and the caller gets a null id. Invoke and InvokeRepeating make no
  // such test, so timers can be set while the object is inactive.
  if (!owner_ || !owner_->activeInHierarchy() || owner_->dormant()) {
    LogWarning(Format("Routine not started: {0} on {1} is inactive", typeName(),
                      owner_ ? owner_->Path() : std::string("?")));
    return {};
  }
  return Runtime::Get().scheduler().StartRoutine(id_, std::move(routine));
}
void Component::StopCoroutine(RoutineId id) {
  Runtime::Get().scheduler().StopRoutine(id);
}
void Component::StopAllCoroutines() {
  Runtime::Get().scheduler().StopRoutinesOf(id_);
}

TimerId Component::Invoke(std::function<void()> fn, double delaySeconds, Clock clock) {
  // The period of 0 marks a single call, which is why InvokeRepeating insists on one above 0.
  return Runtime::Get().scheduler().AddTimer(id_, clock, delaySeconds, 0, std::move(fn));
}
TimerId Component::InvokeRepeating(std::function<void()> fn, double firstSeconds,
                                   double periodSeconds, Clock clock) {
  INK_CHECK(periodSeconds > 0);
  return Runtime::Get().scheduler().AddTimer(id_, clock, firstSeconds, periodSeconds,
                                             std::move(fn));
}
void Component::CancelInvoke(TimerId id) {
  Runtime::Get().scheduler().CancelTimer(id);
}
void Component::CancelAllInvokes() {
  Runtime::Get().scheduler().CancelTimersOf(id_);
}

}  // namespace ink
