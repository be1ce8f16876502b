/*
 * Expands a pattern in one pass over already printed arguments; inserted text is not scanned again
 * for braces.
 */
#include "engine/core/format.h"

namespace ink::detail {

std::string FormatImpl(std::string_view pattern, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '{') {
      size_t close = pattern.find('}', i + 1);
      if (close != std::string_view::npos) {
        std::string_view inner = pattern.substr(i + 1, close - i - 1);
        bool numeric = !inner.empty();
        for (char d : inner) numeric = numeric && d >= '0' && d <= '9';
        if (inner.empty() || numeric) {
          // Only "{}" moves the counter: "{1} {}" prints argument 1, then argument 0.
          size_t index = inner.empty() ? next++ : std::stoul(std::string(inner));
          // An index past the last argument prints nothing.
          if (index < args.size()) out += args[index];
          i = close;
          continue;
        }
      }
    }
    // Braces around other text, as in "{name}", are copied unchanged.
    out += c;
  }
  return out;
}

}  // namespace ink::detail
