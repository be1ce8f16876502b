#pragma once
// Base of every behaviour. Components live on objects, are created by the runtime (or by the
// loaders through the type registry) and hear the lifecycle callbacks in the documented order.
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/contact.h"
#include "engine/core/handle.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/time.h"

namespace ink {

class Object;
class Transform;
class Routine;
struct TypeInfo;
class Runtime;

using RoutineId = Id;  // see scheduler.h
using TimerId = Id;

class Component {
 public:
  Component() = default;
  // Copies carry data only (a clone is a new component); identity and lifecycle start fresh.
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // Lifecycle, in the order the runtime calls them.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}
  virtual void OnCollisionEnter2D(const Collision2D&) {}
  virtual void OnTriggerEnter2D(const Trigger2D&) {}

  // Fields visible to data files and tools. Subclasses call their base's Reflect first.
  virtual void Reflect(FieldVisitor&) {}

  Object& object() const;
  Transform& transform() const;
  ObjectRef objectRef() const;
  Id componentId() const { return id_; }
  const TypeInfo& type() const { return *type_; }
  const std::string& typeName() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  // Routines owned by this component: they end with it, and when its object is deactivated.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // Delayed and repeating calls owned by this component (dropped when it is destroyed).
  TimerId Invoke(std::function<void()> fn, double delaySeconds, Clock clock = Clock::Game);
  TimerId InvokeRepeating(std::function<void()> fn, double firstSeconds, double periodSeconds,
                          Clock clock = Clock::Game);
  void CancelInvoke(TimerId id);
  void CancelAllInvokes();

  template <class T>
  T* GetComponent() const;

 private:
  friend class Runtime;
  friend class Object;
  friend void AttachType(Component& c, const TypeInfo* type);
  Object* owner_ = nullptr;
  const TypeInfo* type_ = nullptr;
  Id id_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool destroyRequested_ = false;
};

// Gives a newly made component its type record (the registry's factories call it).
inline void AttachType(Component& c, const TypeInfo* type) {
  c.type_ = type;
}

template <class T>
Ref<T>::Ref(const T* component) : ComponentRefBase(component ? component->componentId() : Id{}) {}

}  // namespace ink
