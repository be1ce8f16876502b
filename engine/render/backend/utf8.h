#pragma once
// Reads UTF-8 one code point at a time. Broken input (stray continuation bytes, overlong
// forms, surrogates, cut-off sequences, values past U+10FFFF) reads as U+FFFD and moves on by
// one byte, so a bad string still draws, with a visible mark where it went wrong.
#include <string_view>

namespace ink {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at `at` and moves `at` past it. `at` must be < text.size().
char32_t NextCodepoint(std::string_view text, size_t& at);

}  // namespace ink
