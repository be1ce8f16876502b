/*
 * Decodes one code point by reading the sequence length from the lead byte, adding six bits per
 * continuation byte and checking the finished value. Each failure path moves on by one byte, so a
 * caller's loop always ends.
 */
#include "engine/render/backend/utf8.h"

#include "engine/core/check.h"

namespace ink {

char32_t NextCodepoint(std::string_view text, size_t& at) {
  INK_CHECK(at < text.size());
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  int extra;
  char32_t cp;
  char32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, smallest = 0x10000;
  } else {
    ++at;
    return kReplacementChar;
  }
  if (at + extra >= text.size()) {  // cut off before its last byte
    ++at;
    return kReplacementChar;
  }
  for (int i = 1; i <= extra; ++i) {
    unsigned char next = byte(at + i);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return kReplacementChar;
    }
    // For 0xC3 0xA9, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (next & 0x3F);
  }
  // smallest rejects overlong forms: 0xC0 0x80 decodes to 0, below 0x80.
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++at;
    return kReplacementChar;
  }
  at += extra + 1;
  return cp;
}

}  // namespace ink
