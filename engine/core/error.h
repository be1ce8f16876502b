#pragma once
#include <stdexcept>
#include <string>

namespace ink {

// Thrown when game code reaches through a handle whose object or component is gone. The frame
// loop catches it around every callback, logs it and carries on, like any other script error.
class DeadHandleError : public std::logic_error {
 public:
  explicit DeadHandleError(const std::string& what) : std::logic_error(what) {}
};

}  // namespace ink
