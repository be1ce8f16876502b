#pragma once
// Handles to objects and components that know when their target is gone.
#include <string>

#include "engine/core/error.h"
#include "engine/core/handle.h"

namespace ink {

class Object;
class Component;

// Resolve a handle against the current runtime; nullptr when dead.
Object* ResolveObject(Id id);
Component* ResolveComponent(Id id);

class ObjectRef {
 public:
  ObjectRef() = default;
  explicit ObjectRef(Id id) : id_(id) {}
  ObjectRef(const Object* object);  // NOLINT: a live object converts to its handle

  Id id() const { return id_; }
  bool alive() const { return ResolveObject(id_) != nullptr; }
  explicit operator bool() const { return alive(); }
  Object* get() const { return ResolveObject(id_); }
  Object& operator*() const { return Checked(); }
  Object* operator->() const { return &Checked(); }
  // Two handles are equal when they name the same live object; a dead handle equals nothing
  // but another null handle.
  bool operator==(const ObjectRef& o) const { return id_ == o.id_; }
  void Reset() { id_ = {}; }

 private:
  Object& Checked() const;
  Id id_;
};

class ComponentRefBase {
 public:
  ComponentRefBase() = default;
  explicit ComponentRefBase(Id id) : id_(id) {}
  Id id() const { return id_; }
  bool alive() const { return ResolveComponent(id_) != nullptr; }
  explicit operator bool() const { return alive(); }
  Component* base() const { return ResolveComponent(id_); }
  void SetId(Id id) { id_ = id; }
  void Reset() { id_ = {}; }
  bool operator==(const ComponentRefBase& o) const { return id_ == o.id_; }

 protected:
  [[noreturn]] void ThrowDead(const char* type) const;
  Id id_;
};

// Handle to a component of type T (or a subclass). Static `instance` fields are these.
template <class T>
class Ref : public ComponentRefBase {
 public:
  Ref() = default;
  Ref(const T* component);  // NOLINT
  explicit Ref(Id id) : ComponentRefBase(id) {}

  T* get() const { return static_cast<T*>(base()); }
  T& operator*() const { return Checked(); }
  T* operator->() const { return &Checked(); }
  bool operator==(const Ref& o) const { return id_ == o.id_; }

 private:
  T& Checked() const {
    T* t = get();
    if (!t) ThrowDead("component");
    return *t;
  }
};

}  // namespace ink
