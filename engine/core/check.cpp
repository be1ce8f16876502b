/*
 * Joins the condition, the optional reason and the place into one line, logs it as fatal and
 * aborts.
 */
#include "engine/core/check.h"

#include <cstdlib>
#include <string>

#include "engine/core/log.h"

namespace ink::detail {

void CheckFailed(const char* condition, const char* why, const char* file, int line) {
  std::string text = std::string("Check failed: ") + condition;
  // INK_CHECK without a message passes "", which adds no separator.
  if (why && *why) text += std::string(": ") + why;
  text += " (" + std::string(file) + ":" + std::to_string(line) + ")";
  LogFatal(text);
  std::abort();
}

}  // namespace ink::detail
