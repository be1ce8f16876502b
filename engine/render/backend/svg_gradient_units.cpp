/*
 * Rewrites the coordinate attributes of gradient tags in an SVG text and copies the rest
 * unchanged. The entry point goes from gradient to gradient, cuts out each tag's attributes with
 * TagEnd and hands them to FixGradientTag, which finds values with FindAttribute and converts them
 * with AsPercent. It searches the text and parses no XML. A tag or value it can't make sense of
 * goes out as it came in.
 */
#include "engine/render/backend/svg_gradient_units.h"

#include <cctype>
#include <cstdlib>
#include <iomanip>
#include <sstream>
#include <vector>

namespace ink {
namespace {

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Where a tag that opened at `open` ends ('>' outside quotes), or npos.
size_t TagEnd(const std::string& text, size_t open) {
  char quote = 0;
  for (size_t i = open; i < text.size(); ++i) {
    char c = text[i];
    // Inside quotes only the same kind of quote closes, so a '>' in an id or a label doesn't end
    // the tag early.
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string::npos;
}

struct ValueSpan {
  size_t begin = std::string::npos;  // first character inside the quotes
  size_t end = std::string::npos;    // the closing quote
};

// The quoted value of attribute `name` in a tag's attribute text, as a span of it.
ValueSpan FindAttribute(const std::string& tag, const std::string& name) {
  for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    // The name must follow whitespace, so a search for "r" passes over the r in "fr" and
    // "gradientTransform".
    if (at == 0 || !IsSpace(tag[at - 1])) continue;
    size_t eq = at + name.size();
    while (eq < tag.size() && IsSpace(tag[eq])) ++eq;
    if (eq >= tag.size() || tag[eq] != '=') continue;
    size_t open = eq + 1;
    while (open < tag.size() && IsSpace(tag[open])) ++open;
    if (open >= tag.size() || (tag[open] != '"' && tag[open] != '\'')) return {};
    size_t close = tag.find(tag[open], open + 1);
    if (close == std::string::npos) return {};
    return {open + 1, close};
  }
  return {};
}

// "0.5" → "50%"; empty when the value is not a plain number.
std::string AsPercent(const std::string& value) {
  size_t first = 0, last = value.size();
  while (first < last && IsSpace(value[first])) ++first;
  while (last > first && IsSpace(value[last - 1])) --last;
  if (first == last) return {};
  std::string number = value.substr(first, last - first);
  char* end = nullptr;
  double v = std::strtod(number.c_str(), &end);
  // strtod must use up the whole text. It stops at the sign in "50%" and at the unit in "3px", and
  // the empty result tells FixGradientTag to leave the value alone.
  if (end != number.c_str() + number.size()) return {};
  std::ostringstream out;
  out << std::setprecision(6) << v * 100 << '%';
  return out.str();
}

std::string FixGradientTag(std::string tag, const std::vector<std::string>& names) {
  ValueSpan units = FindAttribute(tag, "gradientUnits");
  if (units.begin != std::string::npos &&
      tag.compare(units.begin, units.end - units.begin, "userSpaceOnUse") == 0) {
    return tag;
  }
  // Each name is searched for afresh, because a replacement such as "1" to "100%" lengthens the
  // tag and shifts what follows.
  for (const std::string& name : names) {
    ValueSpan span = FindAttribute(tag, name);
    if (span.begin == std::string::npos) continue;
    std::string percent = AsPercent(tag.substr(span.begin, span.end - span.begin));
    if (!percent.empty()) tag.replace(span.begin, span.end - span.begin, percent);
  }
  return tag;
}

}  // namespace

std::string GradientFractionsAsPercent(const std::string& svgText) {
  static const std::vector<std::string> kLinear = {"x1", "y1", "x2", "y2"};
  static const std::vector<std::string> kRadial = {"cx", "cy", "r", "fx", "fy"};
  struct Kind {
    const char* open;
    const std::vector<std::string>* names;
  };
  const Kind kinds[] = {{"<linearGradient", &kLinear}, {"<radialGradient", &kRadial}};

  std::string out;
  out.reserve(svgText.size() + 64);
  size_t copied = 0;
  while (true) {
    size_t next = std::string::npos;
    const Kind* kind = nullptr;
    for (const Kind& k : kinds) {
      size_t at = svgText.find(k.open, copied);
      // The kind that comes first in the text wins. npos is the largest size_t, so a kind that
      // isn't found can't win, and kind stays null once no gradient is left.
      if (at < next) next = at, kind = &k;
    }
    if (!kind) break;
    size_t nameEnd = next + std::char_traits<char>::length(kind->open);
    size_t end = TagEnd(svgText, nameEnd);
    if (end == std::string::npos) break;
    out.append(svgText, copied, nameEnd - copied);
    // The attributes only, from the space after the element name to the '>'.
    out += FixGradientTag(svgText.substr(nameEnd, end - nameEnd), *kind->names);
    // Everything before copied is in out already. Resuming at the '>' leaves it for the next
    // append.
    copied = end;
  }
  out.append(svgText, copied, std::string::npos);
  return out;
}

}  // namespace ink
