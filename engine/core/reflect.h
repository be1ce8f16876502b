#pragma once
// Field reflection. A component (or a plain data struct inside one) lists its fields in a
// Reflect(FieldVisitor&) function; loaders, savers, the clone remapper and inspectors are all
// visitors, so a field is declared once and every tool sees it.
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/binding.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace ink {

class FieldVisitor;

// Names for an enum stored as its underlying int. Specialise EnumTraits<E> with
// `static constexpr const char* names[] = {...}` listing the values 0, 1, 2... in order.
template <class E>
struct EnumTraits;

struct EnumInfo {
  const char* const* names;
  int count;
};

// A reference to a template (a prefab file), by file name; the loader resolves it.
struct TemplateRef {
  std::string name;     // e.g. "line" for data/templates/line.json
  ObjectRef prototype;  // the loaded template root, dormant; set by the loader
  bool IsSet() const { return !name.empty(); }
};

// A template read when first used rather than with the file that names it: a mode's list of
// levels reads only the one played, and a broken level costs only itself. The loader checks
// that the file exists; LoadTemplate (engine/data) reads it.
struct LazyTemplateRef : TemplateRef {};

// A component handle field seen by a visitor: lets a loader check that the target component
// has the right type before storing it.
struct ComponentRefField {
  ComponentRefBase* ref;
  bool (*accepts)(const Component*);
  const char* typeName;
};

class ListField {
 public:
  virtual ~ListField() = default;
  virtual size_t Size() const = 0;
  virtual void Resize(size_t n) = 0;
  virtual void VisitElement(size_t i, FieldVisitor& v) = 0;
};

class StructField {
 public:
  virtual ~StructField() = default;
  virtual void Visit(FieldVisitor& v) = 0;
};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
concept Reflectable = requires(T t, FieldVisitor& v) {
  t.Reflect(v);
};
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires {
  EnumTraits<E>::names;
};

class FieldVisitor {
 public:
  virtual ~FieldVisitor() = default;
  virtual void Visit(const char* name, bool& v) = 0;
  virtual void Visit(const char* name, int& v) = 0;
  virtual void Visit(const char* name, float& v) = 0;
  virtual void Visit(const char* name, std::string& v) = 0;
  virtual void Visit(const char* name, Vec2& v) = 0;
  virtual void Visit(const char* name, Vec3& v) = 0;
  virtual void Visit(const char* name, Color& v) = 0;
  virtual void Visit(const char* name, ObjectRef& v) = 0;
  virtual void Visit(const char* name, ComponentRefField v) = 0;
  virtual void Visit(const char* name, TemplateRef& v) = 0;
  virtual void Visit(const char* name, LazyTemplateRef& v) {
    Visit(name, static_cast<TemplateRef&>(v));
  }
  virtual void Visit(const char* name, MethodBinding& v) = 0;
  virtual void VisitEnum(const char* name, int& v, const EnumInfo& info) = 0;
  virtual void VisitList(const char* name, ListField& list) = 0;
  virtual void VisitStruct(const char* name, StructField& s) = 0;

  // The one call components write: v("speed", speed);
  template <class T>
  void operator()(const char* name, T& value);
};

namespace detail {
template <class T>
class VectorField final : public ListField {
 public:
  explicit VectorField(std::vector<T>& v) : v_(v) {}
  size_t Size() const override { return v_.size(); }
  void Resize(size_t n) override { v_.resize(n); }
  void VisitElement(size_t i, FieldVisitor& v) override { v("", v_[i]); }

 private:
  std::vector<T>& v_;
};

template <class T>
class ReflectStruct final : public StructField {
 public:
  explicit ReflectStruct(T& t) : t_(t) {}
  void Visit(FieldVisitor& v) override { t_.Reflect(v); }

 private:
  T& t_;
};
}  // namespace detail

template <class T>
void FieldVisitor::operator()(const char* name, T& value) {
  if constexpr (IsRef<T>::value) {
    using Target = typename IsRef<T>::Target;
    Visit(name,
          ComponentRefField{
              &value, [](const Component* c) { return dynamic_cast<const Target*>(c) != nullptr; },
              typeid(Target).name()});
  } else if constexpr (IsVector<T>::value) {
    detail::VectorField<typename T::value_type> list(value);
    VisitList(name, list);
  } else if constexpr (NamedEnum<T>) {
    int v = static_cast<int>(value);
    constexpr int count = int(std::size(EnumTraits<T>::names));
    VisitEnum(name, v, EnumInfo{EnumTraits<T>::names, count});
    value = static_cast<T>(v);
  } else if constexpr (Reflectable<T>) {
    detail::ReflectStruct<T> s(value);
    VisitStruct(name, s);
  } else if constexpr (std::is_same_v<T, double>) {
    float f = static_cast<float>(value);
    Visit(name, f);
    value = f;
  } else {
    Visit(name, value);
  }
}

// A visitor that ignores every field but the handles; clone remapping and reference
// resolution override only what they need.
class RefVisitor : public FieldVisitor {
 public:
  void Visit(const char*, bool&) override {}
  void Visit(const char*, int&) override {}
  void Visit(const char*, float&) override {}
  void Visit(const char*, std::string&) override {}
  void Visit(const char*, Vec2&) override {}
  void Visit(const char*, Vec3&) override {}
  void Visit(const char*, Color&) override {}
  void Visit(const char*, ObjectRef&) override {}
  void Visit(const char*, ComponentRefField) override {}
  void Visit(const char*, TemplateRef&) override {}
  void Visit(const char*, MethodBinding& b) override { Visit("target", b.target); }
  void VisitEnum(const char*, int&, const EnumInfo&) override {}
  void VisitList(const char*, ListField& list) override {
    for (size_t i = 0; i < list.Size(); ++i) list.VisitElement(i, *this);
  }
  void VisitStruct(const char*, StructField& s) override { s.Visit(*this); }
  using FieldVisitor::Visit;
};

}  // namespace ink
