#pragma once
// The live components of a runtime by concrete type, so a search for one kind visits only the
// components of the types that are that kind instead of every object of every scene. The
// runtime adds a component when it registers it (template prototypes are left out: searches
// never find them) and tells the index when it frees one; a freed component's entry is skipped
// from then on and swept once its list holds more dead entries than live ones.
//
// Which types are a T (a subclass is one) is found once per type by a dynamic_cast on a live
// component of it, and kept for the whole process: it is a fact about the C++ types.
//
// Order: components visit in the creation order of their objects, and within one object in the
// order they were added: the order a walk over every object finds them in. Whether one is in
// a scene, active or being destroyed is the caller's to ask at each visit.
//
// Game thread only (the runtime's).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/slot_table.h"
#include "engine/core/type_registry.h"

namespace ink {

// Which component types are a T; one record per T for the process.
struct KindMatch {
  bool (*isA)(const Component&) = nullptr;
  std::vector<uint8_t> decided;  // by type number: 0 not yet, 1 a T, 2 not one
  std::vector<uint32_t> types;   // the type numbers found to be a T
  uint32_t checkedAt = 0;        // the index version it was last brought up to date with
};

template <class T>
KindMatch& KindMatchOf() {
  static KindMatch match{[](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; }};
  return match;
}

class KindIndex {
 public:
  explicit KindIndex(const SlotTable<Component*>& components) : components_(components) {}

  // objectSerial: the owner's creation order in the runtime.
  void Add(const Component& c, uint64_t objectSerial);
  // After the component's handle is dead.
  void Remove(const Component& c);

  // f(Component&) for every live component whose type is a T, in order, while f returns true.
  template <class F>
  void Visit(KindMatch& match, F&& f) const;

 private:
  struct Entry {
    uint64_t object;  // owner's creation order
    uint64_t added;   // the index's own count: order within one object
    Id id;
    bool Before(const Entry& o) const {
      return object != o.object ? object < o.object : added < o.added;
    }
  };
  struct List {
    std::vector<Entry> entries;  // in visiting order; freed ones stay until swept
    size_t live = 0;
  };
  static uint32_t NumberOf(const TypeInfo& type);
  void BringUpToDate(KindMatch& match) const;
  Component* Live(const Entry& e) const {
    Component* const* c = components_.Get(e.id);
    return c ? *c : nullptr;
  }

  const SlotTable<Component*>& components_;
  std::vector<List> lists_;  // by type number
  uint64_t added_ = 0;
  // Changes whenever a type comes to hold a live component again (process-wide unique, so a
  // match brought up to date against another runtime's index is never taken for this one).
  uint32_t version_ = NextGeneration();
};

template <class F>
void KindIndex::Visit(KindMatch& match, F&& f) const {
  BringUpToDate(match);
  struct Cursor {
    const std::vector<Entry>* entries;
    size_t at;
  };
  // Most kinds are one type; a base class (Renderer, Button) spans a few, merged by order.
  Cursor one{nullptr, 0};
  std::vector<Cursor> many;
  for (uint32_t type : match.types) {
    // (A type another runtime met may be one this one has not.)
    if (type >= lists_.size() || lists_[type].live == 0) continue;
    const List& list = lists_[type];
    if (!one.entries) {
      one = {&list.entries, 0};
      continue;
    }
    if (many.empty()) many.push_back(one);
    many.push_back({&list.entries, 0});
  }
  if (!one.entries) return;
  if (many.empty()) {
    for (const Entry& e : *one.entries)
      if (Component* c = Live(e); c && !f(*c)) return;
    return;
  }
  for (;;) {
    Cursor* next = nullptr;
    for (Cursor& cur : many)
      if (cur.at < cur.entries->size() &&
          (!next || (*cur.entries)[cur.at].Before((*next->entries)[next->at])))
        next = &cur;
    if (!next) return;
    const Entry& e = (*next->entries)[next->at++];
    if (Component* c = Live(e); c && !f(*c)) return;
  }
}

}  // namespace ink
