/*
 * Looks up component types by name and calls their methods with arguments chosen at run time. The
 * registry maps names to TypeInfo objects it does not own, and CallMethod finds a method in the
 * target's type, fits the argument to the declared kind and invokes the stored wrapper. Failures
 * to find or fit come back as text, while an exception from the method itself passes through to
 * the caller.
 */
#include "engine/core/type_registry.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "engine/core/component.h"
#include "engine/core/format.h"

namespace ink {

const char* ArgKindName(ArgKind k) {
  switch (k) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "int";
    case ArgKind::Float:
      return "float";
    case ArgKind::Bool:
      return "bool";
    case ArgKind::String:
      return "string";
  }
  return "?";
}

const MethodInfo* TypeInfo::FindMethod(std::string_view method) const {
  for (auto& m : methods)
    if (m.name == method) return &m;
  return nullptr;
}

TypeRegistry& TypeRegistry::Get() {
  // Built on first use, so registrations made during static initialisation in other source files
  // find it ready.
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::AddName(TypeInfo* info) {
  // A second type under the same name replaces the first.
  byName_[info->name] = info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (auto& [n, t] : byName_) out.push_back(t);
  // The hash map has no useful order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return out;
}

std::string DemangledName(const char* mangled) {
  int status = 0;
  char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string out = status == 0 && text ? text : mangled;
  // The demangler allocates with malloc, and free accepts the null it returns on failure.
  std::free(text);
  // Show "Foo" for "ink::Foo" or "(anonymous namespace)::Foo": names are what data files use.
  size_t colon = out.rfind("::");
  // Template names stay whole: cutting "ink::Foo<ink::Bar>" at the last "::" would leave "Bar>".
  if (colon != std::string::npos && out.find('<') == std::string::npos) out = out.substr(colon + 2);
  return out;
}

namespace {
// The cases follow the order of alternatives in MethodArg, so the two must change together.
ArgKind KindOf(const MethodArg& a) {
  switch (a.index()) {
    case 1:
      return ArgKind::Int;
    case 2:
      return ArgKind::Float;
    case 3:
      return ArgKind::Bool;
    case 4:
      return ArgKind::String;
    default:
      return ArgKind::None;
  }
}
}  // namespace

std::string CallMethod(Component& target, std::string_view method, const MethodArg& arg) {
  const TypeInfo& type = target.type();
  const MethodInfo* m = type.FindMethod(method);
  if (!m) return Format("{0} has no bindable method '{1}'", type.name, method);
  MethodArg actual = arg;
  ArgKind given = KindOf(arg);
  // The wrappers read the variant with std::get, which throws unless it holds exactly the declared
  // kind. For an int method, 3.0 becomes 3, while 2.5 is refused because it truncates to 2.
  if (given != m->arg) {
    // Numbers convert between int and float when nothing is lost.
    if (m->arg == ArgKind::Float && given == ArgKind::Int) {
      actual = float(std::get<int>(arg));
    } else if (m->arg == ArgKind::Int && given == ArgKind::Float &&
               std::get<float>(arg) == float(int(std::get<float>(arg)))) {
      actual = int(std::get<float>(arg));
    } else {
      return Format("{0}.{1} takes {2}, not {3}", type.name, method, ArgKindName(m->arg),
                    ArgKindName(given));
    }
  }
  m->call(target, actual);
  return {};
}

}  // namespace ink
