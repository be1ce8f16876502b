/*
 * Holds one unowned pointer; while it is null, Current() builds an in-memory store once and reuses
 * it.
 */
#include "engine/store/prefs.h"

#include <memory>

namespace ink {
namespace {

Store* used = nullptr;

Store& StandIn() {
  static std::unique_ptr<Store> store = Store::Open(":memory:");
  return *store;
}

}  // namespace

void Prefs::Use(Store* store) {
  used = store;
}

Store& Prefs::Current() {
  return used ? *used : StandIn();
}

}  // namespace ink
