#pragma once
// Tiny text formatting: "{0}" / "{1}" pick arguments by index, "{}" takes the next one.
// Arguments are anything a std::ostringstream can print; floats print as the shortest
// round-trip text would, bools as "True"/"False" like the game's log texts expect.
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ink {

namespace detail {
template <class T>
std::string ToText(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return std::string(std::string_view(value));
  } else {
    std::ostringstream out;
    out << value;
    return out.str();
  }
}
std::string FormatImpl(std::string_view pattern, const std::vector<std::string>& args);
}  // namespace detail

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  return detail::FormatImpl(pattern, {detail::ToText(args)...});
}

}  // namespace ink
