/*
 * Implements the parent and child links, the world-space maths and the active state of scene
 * objects. World values are computed by walking up the parent handles and are not cached, so a
 * change to an ancestor shows at the next read. Setters of world values convert to local ones
 * through the parent. Reparenting and activation compare the state in the hierarchy before and
 * after, and tell the runtime when it differs, leaving out dormant objects.
 */
#include "engine/core/object.h"

#include <cmath>

#include "engine/core/check.h"
#include "engine/core/runtime.h"

namespace ink {

// ---- Transform ----

Transform::Affine Transform::LocalMatrix() const {
  float r = localRotation_ * kDeg2Rad, c = std::cos(r), s = std::sin(r);
  // The first pair is where the local x axis lands, the second pair the y axis: 90 degrees with
  // scale (2, 1) gives about (0, 2) and (-1, 0).
  return {c * localScale_.x, s * localScale_.x, -s * localScale_.y, c * localScale_.y,
          localPosition_.x,  localPosition_.y,  localPosition_.z};
}

Transform::Affine Transform::WorldMatrix() const {
  Affine l = LocalMatrix();
  Transform* p = parent();
  if (!p) return l;
  Affine m = p->WorldMatrix();
  // Parent times local, so the child's own scale and rotation apply first. z is just added up,
  // untouched by scale.
  return {m.a * l.a + m.c * l.b,
          m.b * l.a + m.d * l.b,
          m.a * l.c + m.c * l.d,
          m.b * l.c + m.d * l.d,
          m.a * l.tx + m.c * l.ty + m.tx,
          m.b * l.tx + m.d * l.ty + m.ty,
          m.tz + l.tz};
}

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  Touch();
}
void Transform::SetLocalRotation(float degrees) {
  localRotation_ = degrees;
  Touch();
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  Touch();
}

Vec3 Transform::position() const {
  if (!parent()) return localPosition_;
  Affine m = WorldMatrix();
  return {m.tx, m.ty, m.tz};
}

float Transform::rotation() const {
  float r = localRotation_;
  for (Transform* p = parent(); p; p = p->parent()) r += p->localRotation_;
  return r;
}

Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent(); p; p = p->parent())
    s = {s.x * p->localScale_.x, s.y * p->localScale_.y, s.z * p->localScale_.z};
  return s;
}

// Under a parent whose x or y scale is zero the inverse yields 0 for both, so the object lands on
// the parent's origin in x and y.
void Transform::SetPosition(Vec3 world) {
  Transform* p = parent();
  SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(float worldDegrees) {
  Transform* p = parent();
  SetLocalRotation(p ? worldDegrees - p->rotation() : worldDegrees);
}

Vec3 Transform::TransformPoint(Vec3 local) const {
  return WorldMatrix().Apply(local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  Affine m = WorldMatrix();
  // The determinant of the 2x2 part. For an unrotated transform at x = 10 with scale 2, world x 14
  // becomes 2 * 4 / 4 = 2.
  float det = m.a * m.d - m.b * m.c;
  if (std::fabs(det) < 1e-12f) return {0, 0, world.z - m.tz};  // a zero scale flattens space
  float x = world.x - m.tx, y = world.y - m.ty;
  return {(m.d * x - m.c * y) / det, (-m.b * x + m.a * y) / det, world.z - m.tz};
}

Vec2 Transform::TransformDirection(Vec2 local) const {
  return ink::Rotate(local, rotation());
}

Transform* Transform::parent() const {
  Object* o = parent_.get();
  return o ? &o->transform() : nullptr;
}

Transform& Transform::GetChild(int i) const {
  INK_CHECK(i >= 0 && i < childCount());
  return children_[size_t(i)]->transform();
}

int Transform::GetSiblingIndex() const {
  Transform* p = parent();
  // A root reports 0, the same as a first child.
  if (!p) return 0;
  for (size_t i = 0; i < p->children_.size(); ++i)
    if (p->children_[i].id() == owner_->id()) return int(i);
  return 0;
}

void Transform::SetAsLastSibling() {
  Transform* p = parent();
  if (!p) return;
  auto& ch = p->children_;
  ObjectRef me = owner_->ref();
  ch.erase(std::remove(ch.begin(), ch.end(), me), ch.end());
  ch.push_back(me);
}

bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &other) return true;
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* t = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const Transform* next = nullptr;
    // The first child with the name wins and there is no backtracking, so a second "Panel" is not
    // searched for "Button". Handles that no longer resolve are skipped.
    for (auto& c : t->children_) {
      Object* o = c.get();
      if (o && o->name() == head) {
        next = &o->transform();
        break;
      }
    }
    if (!next) return nullptr;
    t = next;
  }
  return const_cast<Transform*>(t);
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  Transform* old = parent();
  if (old == newParent) return;
  // IsChildOf counts the transform itself, so this also refuses self-parenting. A cycle would make
  // the loops over parents endless.
  INK_CHECK(!(newParent && newParent->IsChildOf(*this)), "an object cannot be its own ancestor");
  Runtime& rt = Runtime::Get();
  bool wasActive = owner_->activeInHierarchy();
  // The world pose must be read while the old parent is still linked.
  Vec3 wp = position();
  float wr = rotation();
  Vec3 ws = lossyScale();

  ObjectRef me = owner_->ref();
  if (old) {
    auto& ch = old->children_;
    ch.erase(std::remove(ch.begin(), ch.end(), me), ch.end());
  }
  // Linked before the pose is restored below, because SetRotation and SetPosition convert through
  // parent().
  parent_ = newParent ? newParent->owner_->ref() : ObjectRef();
  if (newParent) {
    newParent->children_.push_back(me);
    if (newParent->owner_->scene() != owner_->scene())
      rt.SetSceneOfTree(*owner_, newParent->owner_->scene());
  }
  if (worldPositionStays) {
    Vec3 ps = newParent ? newParent->lossyScale() : Vec3{1, 1, 1};
    // A near-zero parent scale keeps the world value as the local one instead of dividing: 6 under
    // 2 gives 3, 6 under 0 stays 6.
    auto div = [](float a, float b) { return std::fabs(b) < 1e-12f ? a : a / b; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    SetRotation(wr);
    SetPosition(wp);
  }
  Touch();
  bool nowActive = owner_->activeInHierarchy();
  if (wasActive != nowActive && !owner_->dormant()) rt.ActivateTree(*owner_, nowActive);
}

// ---- Object ----

Object::~Object() = default;

void Object::SetLayer(int layer) {
  INK_CHECK(layer >= 0 && layer < 32);
  layer_ = layer;
}

bool Object::activeInHierarchy() const {
  for (const Object* o = this; o; o = o->transform_.parent_.get())
    if (!o->activeSelf_) return false;
  return true;
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Under an inactive ancestor both reads are false, so just the flag changes and the runtime is
  // not called.
  bool before = activeInHierarchy();
  activeSelf_ = active;
  bool after = activeInHierarchy();
  if (before != after && !dormant_) Runtime::Get().ActivateTree(*this, after);
}

std::string Object::Path() const {
  std::string path = name_;
  for (Object* p = transform_.parent_.get(); p; p = p->transform_.parent_.get())
    path = p->name_ + "/" + path;
  return path;
}

Component* Object::AddComponent(std::unique_ptr<Component> c) {
  // type_ must be set by now, since GetComponentByTypeName dereferences it unchecked.
  INK_CHECK(c && c->type_, "components are created through AddComponent<T> or the registry");
  Component* raw = c.get();
  components_.push_back(std::move(c));
  Runtime::Get().RegisterComponent(*this, *raw);
  return raw;
}

Component* Object::GetComponentByTypeName(std::string_view typeName) const {
  for (auto& c : components_)
    if (!c->destroyRequested_ && c->type_->name == typeName) return c.get();
  return nullptr;
}

}  // namespace ink
