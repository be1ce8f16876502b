#pragma once
// Every component type known by name: how to create it, clone it, and which of its methods
// scene data may call (buttons, touch bindings). Types register from their .cpp with
// INK_COMPONENT; a type used in code but never registered still gets an entry on first use,
// named after the C++ type, so tests can declare small components freely.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ink {

class Component;

// The argument a bound call carries: none, int, float, bool or text.
using MethodArg = std::variant<std::monostate, int, float, bool, std::string>;
enum class ArgKind { None, Int, Float, Bool, String };
const char* ArgKindName(ArgKind k);

struct MethodInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Component&, const MethodArg&)> call;
};

// The per-frame hooks a type may have; a type without one is not called for it at all.
enum PhaseBits : uint8_t {
  kFixedUpdatePhase = 1,
  kUpdatePhase = 2,
  kLateUpdatePhase = 4,
  kEveryPhase = 7,
};

struct TypeInfo {
  std::string name;
  uint8_t phases = kEveryPhase;                        // PhaseBits of the hooks the type overrides
  std::function<std::unique_ptr<Component>()> create;  // empty when abstract
  std::function<std::unique_ptr<Component>(const Component&)> clone;  // empty when not copyable
  std::vector<MethodInfo> methods;
  bool registered = false;  // declared with INK_COMPONENT (creatable from data by name)
  // 1, 2, 3... given the first time a runtime's component index meets the type; 0 until then.
  mutable uint32_t indexNumber = 0;

  const MethodInfo* FindMethod(std::string_view method) const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();
  void AddName(TypeInfo* info);
  const TypeInfo* Find(std::string_view name) const;
  std::vector<const TypeInfo*> All() const;

 private:
  std::unordered_map<std::string, TypeInfo*> byName_;
};

std::string DemangledName(const char* mangled);

// Result of calling a bound method: empty on success, else a message for the log.
std::string CallMethod(Component& target, std::string_view method, const MethodArg& arg);

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}
  TypeBuilder& Method(const char* name, void (T::*fn)()) {
    return Add(name, ArgKind::None,
               [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); });
  }
  TypeBuilder& Method(const char* name, void (T::*fn)(int)) {
    return Add(name, ArgKind::Int, [fn](Component& c, const MethodArg& a) {
      (static_cast<T&>(c).*fn)(std::get<int>(a));
    });
  }
  TypeBuilder& Method(const char* name, void (T::*fn)(float)) {
    return Add(name, ArgKind::Float, [fn](Component& c, const MethodArg& a) {
      (static_cast<T&>(c).*fn)(std::get<float>(a));
    });
  }
  TypeBuilder& Method(const char* name, void (T::*fn)(bool)) {
    return Add(name, ArgKind::Bool, [fn](Component& c, const MethodArg& a) {
      (static_cast<T&>(c).*fn)(std::get<bool>(a));
    });
  }
  TypeBuilder& Method(const char* name, void (T::*fn)(const std::string&)) {
    return Add(name, ArgKind::String, [fn](Component& c, const MethodArg& a) {
      (static_cast<T&>(c).*fn)(std::get<std::string>(a));
    });
  }

 private:
  TypeBuilder& Add(const char* name, ArgKind kind,
                   std::function<void(Component&, const MethodArg&)> call) {
    info_.methods.push_back(MethodInfo{name, kind, std::move(call)});
    return *this;
  }
  TypeInfo& info_;
};

template <class T>
TypeInfo& TypeOf();
void AttachType(Component& c, const TypeInfo* type);

// Whether T (or a class between it and Component) declares the hook, found by the type of
// &T::hook: Component's own unless overridden. A hook T hides from us counts as declared.
#define INK_DECLARES_HOOK(Hook)                                          \
  template <class T>                                                     \
  constexpr bool Declares##Hook() {                                      \
    if constexpr (requires { &T::Hook; })                                \
      return !std::is_same_v<decltype(&T::Hook), void (Component::*)()>; \
    else                                                                 \
      return true;                                                       \
  }
INK_DECLARES_HOOK(FixedUpdate)
INK_DECLARES_HOOK(Update)
INK_DECLARES_HOOK(LateUpdate)
#undef INK_DECLARES_HOOK

template <class T>
TypeInfo MakeTypeInfo() {
  TypeInfo info;
  info.name = DemangledName(typeid(T).name());
  info.phases = uint8_t((DeclaresFixedUpdate<T>() ? kFixedUpdatePhase : 0) |
                        (DeclaresUpdate<T>() ? kUpdatePhase : 0) |
                        (DeclaresLateUpdate<T>() ? kLateUpdatePhase : 0));
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
    info.create = [] {
      std::unique_ptr<Component> c(new T());
      AttachType(*c, &TypeOf<T>());
      return c;
    };
  if constexpr (!std::is_abstract_v<T> && std::is_copy_constructible_v<T>)
    info.clone = [](const Component& c) {
      std::unique_ptr<Component> copy(new T(static_cast<const T&>(c)));
      AttachType(*copy, &TypeOf<T>());
      return copy;
    };
  return info;
}

template <class T>
TypeInfo& TypeOf() {
  static TypeInfo info = MakeTypeInfo<T>();
  return info;
}

template <class T>
bool RegisterComponent(const char* name, void (*describe)(TypeBuilder<T>&)) {
  TypeInfo& info = TypeOf<T>();
  info.name = name;
  info.registered = true;
  TypeBuilder<T> builder(info);
  if (describe) describe(builder);
  TypeRegistry::Get().AddName(&info);
  return true;
}

}  // namespace ink

// In a component's .cpp, inside its namespace:
//   INK_COMPONENT(PrivacyPolicy) { t.Method("Accept", &PrivacyPolicy::Accept); }
#define INK_COMPONENT(Type)                                        \
  static void ink_describe_##Type(::ink::TypeBuilder<Type>& t);    \
  [[maybe_unused]] static const bool ink_registered_##Type =       \
      ::ink::RegisterComponent<Type>(#Type, &ink_describe_##Type); \
  static void ink_describe_##Type([[maybe_unused]] ::ink::TypeBuilder<Type>& t)
