#pragma once
// Runs one game callback and logs, never propagates, what it throws: a throwing component must
// not stop the frame for everyone else. Game thread only.
#include <exception>
#include <string>

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace ink {

template <class F>
void SafeCall(const char* what, const Component* c, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    LogError(Format("{0} in {1}.{2}: {3}", "Exception", c ? c->typeName() : std::string("?"), what,
                    e.what()));
  }
}

}  // namespace ink
