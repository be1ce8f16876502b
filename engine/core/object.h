/*
 * Declares the scene tree: an object owns its components and contains one transform, and
 * transforms are linked by handles, so a parent or child that is gone resolves to null.
 * Construction is private and left to the friend classes. Component lookups scan an object's list,
 * follow the transform links when searching up or down, and pass over components already marked
 * for destruction.
 */
#pragma once
// Scene objects and their transforms.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/type_registry.h"

namespace ink {

class Object;

// Position, rotation about z (degrees) and scale, relative to the parent. World values are
// derived through the parent chain on request.
class Transform {
 public:
  explicit Transform(Object* owner) : owner_(owner) {}

  Vec3 localPosition() const { return localPosition_; }
  float localRotation() const { return localRotation_; }  // degrees about z
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(float degrees);
  void SetLocalScale(Vec3 s);

  Vec3 position() const;   // world
  float rotation() const;  // world, degrees about z
  Vec3 lossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(float worldDegrees);
  // Moves along world axes, so a rotated or scaled parent does not turn or stretch delta.
  void Translate(Vec3 delta) { SetPosition(position() + delta); }
  void Rotate(float degrees) { SetLocalRotation(localRotation_ + degrees); }

  Vec3 TransformPoint(Vec3 local) const;         // local -> world
  Vec3 InverseTransformPoint(Vec3 world) const;  // world -> local
  Vec2 TransformDirection(Vec2 local) const;     // rotation only
  Vec2 right() const { return TransformDirection({1, 0}); }
  Vec2 up() const { return TransformDirection({0, 1}); }

  Transform* parent() const;
  ObjectRef parentRef() const { return parent_; }
  // Keeps the world pose when worldPositionStays, else keeps the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return int(children_.size()); }
  Transform& GetChild(int i) const;
  // Returns a copy, so a loop over it stays valid while children are reparented.
  std::vector<ObjectRef> children() const { return children_; }
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  // A child by name, or a path of names below this one ("Panel/Button").
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& other) const;  // true for itself too

  Object& object() const { return *owner_; }
  // Counts every change of this transform's own values (physics uses it to notice teleports).
  uint64_t version() const { return version_; }

 private:
  friend class Object;
  friend class Runtime;
  struct Affine {  // 2D affine part of the world matrix, plus z offset
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0;
    Vec3 Apply(Vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
  };
  Affine LocalMatrix() const;
  Affine WorldMatrix() const;
  // A parent's move does not reach the version of its children, though their world pose changes.
  void Touch() { ++version_; }

  // Points to the object that contains this transform, so the two share one lifetime and no handle
  // is needed.
  Object* owner_;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  // Null for a root. Must agree with the parent's children_ list, which is why SetParent changes
  // both.
  ObjectRef parent_;
  // Kept in sibling order; SetAsLastSibling moves an entry to the end.
  std::vector<ObjectRef> children_;
  uint64_t version_ = 0;
};

// A named node that can be switched on and off, with a layer from 0 to 31. It cannot be copied:
// transform_ keeps a pointer back to it, and its components have a single owner.
class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  ObjectRef ref() const { return ObjectRef(id_); }
  Id id() const { return id_; }
  Id scene() const { return scene_; }
  bool dormant() const { return dormant_; }  // template prototypes: never woken, never run
  bool destroyRequested() const { return destroyRequested_; }
  // "Root/Child/Grandchild" from the scene root.
  std::string Path() const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  Component* AddComponent(std::unique_ptr<Component> c);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  Component* GetComponentByTypeName(std::string_view typeName) const;
  // The raw list, including components whose destruction is already requested, which the Get calls
  // leave out.
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Runtime;
  friend class Transform;
  explicit Object(std::string name) : name_(std::move(name)), transform_(this) {}
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  // This object's own switch; activeInHierarchy also needs the one of each ancestor to be on.
  bool activeSelf_ = true;
  bool dormant_ = false;
  bool destroyRequested_ = false;
  bool constructing_ = false;  // built in a batch that has not woken yet
  uint64_t serial_ = 0;        // creation order in its runtime: the order searches find objects in
  Id id_;
  Id scene_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ----

template <class T, class... Args>
T* Object::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  raw->type_ = &TypeOf<T>();
  // T cannot be deduced from this argument, so the call goes to the overload that takes ownership,
  // not back into this template. That overload checks type_, hence the assignment first.
  AddComponent(std::move(c));
  return raw;
}

template <class T>
T* Object::GetComponent() const {
  // Returns the first match in list order; the dynamic_cast also accepts a class derived from T.
  for (auto& c : components_)
    if (!c->destroyRequested_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyRequested_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
void Object::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  // Tested at each level, so an inactive child hides its whole subtree. Called on an inactive
  // object, the search finds nothing unless includeInactive is set.
  if (!includeInactive && !activeInHierarchy()) return;
  // An object's own components come before those below it, and the first child's subtree before
  // the second's.
  for (auto& c : components_) {
    if (c->destroyRequested_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (auto& child : transform_.children_) {
    if (Object* o = child.get()) {
      o->CollectInChildren(out, includeInactive, firstOnly);
      // out is shared by the whole recursion, so a hit deeper down ends the loops on the way back
      // up.
      if (firstOnly && !out.empty()) return;
    }
  }
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(out, includeInactive, false);
  return out;
}

template <class T>
T* Object::GetComponentInParent() const {
  // Starts at this object and, unlike the search downwards, does not look at the active state.
  for (const Object* o = this; o; o = o->transform_.parent_.get())
    if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

// Defined here because the body needs the complete Object type.
template <class T>
T* Component::GetComponent() const {
  return object().GetComponent<T>();
}

}  // namespace ink
