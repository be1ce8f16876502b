#include "engine/core/kind_index.h"

#include <algorithm>

#include "engine/core/check.h"

namespace ink {

uint32_t KindIndex::NumberOf(const TypeInfo& type) {
  // One numbering for the process, so what a match learnt about a type holds in every runtime.
  static uint32_t next = 1;
  if (type.indexNumber == 0) type.indexNumber = next++;
  return type.indexNumber;
}

void KindIndex::Add(const Component& c, uint64_t objectSerial) {
  const uint32_t type = NumberOf(c.type());
  if (type >= lists_.size()) lists_.resize(type + 1);
  List& list = lists_[type];
  const Entry entry{objectSerial, ++added_, c.componentId()};
  // Nearly always the newest: only a component added to an older object goes in between.
  if (list.entries.empty() || list.entries.back().Before(entry))
    list.entries.push_back(entry);
  else
    list.entries.insert(
        std::upper_bound(list.entries.begin(), list.entries.end(), entry,
                         [](const Entry& a, const Entry& b) { return a.Before(b); }),
        entry);
  if (list.live++ == 0) version_ = NextGeneration();
}

void KindIndex::Remove(const Component& c) {
  const uint32_t type = c.type().indexNumber;
  INK_CHECK(type != 0 && type < lists_.size() && lists_[type].live > 0,
            "a component freed that was never indexed");
  List& list = lists_[type];
  --list.live;
  if (list.entries.size() > 2 * list.live + 32)
    list.entries.erase(std::remove_if(list.entries.begin(), list.entries.end(),
                                      [this](const Entry& e) { return !Live(e); }),
                       list.entries.end());
}

void KindIndex::BringUpToDate(KindMatch& match) const {
  if (match.checkedAt == version_) return;
  if (match.decided.size() < lists_.size()) match.decided.resize(lists_.size(), 0);
  for (uint32_t type = 1; type < lists_.size(); ++type) {
    const List& list = lists_[type];
    // A type with nobody alive can wait: it is asked again when one comes (a new version).
    if (match.decided[type] != 0 || list.live == 0) continue;
    for (const Entry& e : list.entries)
      if (Component* c = Live(e)) {
        const bool isA = match.isA(*c);
        match.decided[type] = isA ? 1 : 2;
        if (isA) match.types.push_back(type);
        break;
      }
  }
  match.checkedAt = version_;
}

}  // namespace ink
