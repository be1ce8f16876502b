/*
 * Lays out and draws a label. Place turns a pixel rect and a canvas scale into a string, a style
 * and an anchor point, and DrawnRect, Prepare and Draw all go through it, so measuring, preparing
 * and drawing agree. Place settles the size with FittedPixelSize first and then takes the line
 * breaks for that size from WrappedText. Both helpers remember their last result, so a label that
 * does not change is not measured again each frame.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/type_registry.h"
#include "engine/render/backend/text_renderer.h"

namespace ink {

INK_COMPONENT(Text) {
  t.Method("SetText", &Text::SetText);
  t.Method("SetNumber", &Text::SetNumber);
}

void Text::Reflect(FieldVisitor& v) {
  Graphic::Reflect(v);
  v("text", text);
  v("fontSize", fontSize);
  v("bold", bold);
  v("alignment", alignment);
  v("verticalAlignment", verticalAlignment);
  v("wrap", wrap);
  v("shrinkToFit", shrinkToFit);
  v("lineSpacing", lineSpacing);
  v("outlineWidth", outlineWidth);
  v("outlineColor", outlineColor);
  v("shadowOffset", shadowOffset);
  v("shadowColor", shadowColor);
}

// The result refers into the one-entry cache, so a later call with another size, width or text
// overwrites it. Placement::shown may point here: use it before wrapping again.
const std::string& Text::WrappedText(TextRenderer& renderer, int pixelSize, float width) {
  Wrapped& w = *wrapped_;
  if (w.source == text && w.pixelSize == pixelSize && w.bold == bold && w.width == width)
    return w.lines;
  w.source = text;
  w.pixelSize = pixelSize;
  w.bold = bold;
  w.width = width;
  w.lines.clear();
  FontWeight weight = bold ? FontWeight::Bold : FontWeight::Regular;
  // Greedy, word by word; a word longer than the width gets a line of its own.
  size_t paragraphStart = 0;
  // The <= lets a text ending in a newline run one more, empty paragraph: "a\n" comes out as
  // "a\n", with its blank last line kept.
  while (paragraphStart <= text.size()) {
    size_t paragraphEnd = text.find('\n', paragraphStart);
    if (paragraphEnd == std::string::npos) paragraphEnd = text.size();
    std::string line;
    size_t at = paragraphStart;
    while (at < paragraphEnd) {
      size_t space = text.find(' ', at);
      // A space beyond the paragraph's end belongs to a later paragraph, so the word stops at the
      // newline instead.
      if (space == std::string::npos || space > paragraphEnd) space = paragraphEnd;
      std::string word = text.substr(at, space - at);
      std::string candidate = line.empty() ? word : line + " " + word;
      // An empty line takes its word unmeasured; otherwise an overlong word would break before
      // itself and leave a blank line. The newline replaces the space between the two words.
      if (!line.empty() && renderer.MeasureText(candidate, float(pixelSize), weight).x > width) {
        w.lines += line + "\n";
        line = word;
      } else {
        line = candidate;
      }
      at = space + 1;
    }
    w.lines += line;
    if (paragraphEnd >= text.size()) break;
    w.lines += "\n";
    paragraphStart = paragraphEnd + 1;
  }
  return w.lines;
}

// Tries the wanted size, then about 8% less each time, wrapping anew at each size because smaller
// words break elsewhere. From 48 the sizes are 44, 40, 36, 33, 30, 27 and 24, where it stops even
// if the text still does not fit.
int Text::FittedPixelSize(TextRenderer& renderer, int pixelSize, const PixelRect& rect) {
  Fitted& f = *fitted_;
  if (f.source == text && f.pixelSize == pixelSize && f.bold == bold && f.w == rect.w &&
      f.h == rect.h)
    return f.fitted;
  TextStyle style;
  style.weight = bold ? FontWeight::Bold : FontWeight::Regular;
  style.lineSpacing = lineSpacing;
  int size = pixelSize;
  const int smallest = std::max(1, pixelSize / 2);
  for (;;) {
    style.pixelSize = float(size);
    const std::string& shown = wrap ? WrappedText(renderer, size, rect.w) : text;
    PixelRect box = renderer.Layout(shown, {0, 0}, style);
    // One pixel of slack keeps rounding in the measured box from shrinking text that fits.
    if ((box.w <= rect.w + 1 && box.h <= rect.h + 1) || size <= smallest) break;
    size = std::max(smallest, int(float(size) * 0.92f));
  }
  f = {text, pixelSize, size, bold, rect.w, rect.h};
  return size;
}

bool Text::Place(TextRenderer& renderer, const PixelRect& rect, float pixelsPerUnit,
                 Placement& out) {
  if (text.empty()) return false;
  // Glyph sizes are whole pixels: 48 units at 0.5 pixels per unit give 24. A scale so small that
  // this rounds to 0 draws nothing.
  int pixelSize = int(std::lround(fontSize * pixelsPerUnit));
  if (pixelSize <= 0) return false;
  if (shrinkToFit) pixelSize = FittedPixelSize(renderer, pixelSize, rect);
  out.shown = wrap ? &WrappedText(renderer, pixelSize, rect.w) : &text;
  TextStyle& style = out.style;
  style.pixelSize = float(pixelSize);
  style.weight = bold ? FontWeight::Bold : FontWeight::Regular;
  style.lineSpacing = lineSpacing;
  // The anchor point moves to the edge or middle that the style's alignment names. Pixel y runs
  // down, so rect.y is the top and adding the height reaches the bottom.
  Vec2 at{rect.x, rect.y};
  switch (alignment) {
    case HorizontalAlign::Left:
      style.align = TextAlign::Left;
      break;
    case HorizontalAlign::Center:
      style.align = TextAlign::Center;
      at.x += rect.w * 0.5f;
      break;
    case HorizontalAlign::Right:
      style.align = TextAlign::Right;
      at.x += rect.w;
      break;
  }
  switch (verticalAlignment) {
    case VerticalAlign::Top:
      style.verticalAlign = TextVAlign::Top;
      break;
    case VerticalAlign::Middle:
      style.verticalAlign = TextVAlign::Middle;
      at.y += rect.h * 0.5f;
      break;
    case VerticalAlign::Bottom:
      style.verticalAlign = TextVAlign::Bottom;
      at.y += rect.h;
      break;
  }
  out.at = at;
  return true;
}

PixelRect Text::DrawnRect(TextRenderer& renderer, const PixelRect& rect, float pixelsPerUnit) {
  Placement p;
  if (!Place(renderer, rect, pixelsPerUnit, p)) return {};
  return renderer.Layout(*p.shown, p.at, p.style);
}

// Returns true in each case, so a label never holds back UiSystem::Prepare. The layout's box is
// dropped, since the call is made for the glyphs.
bool Text::Prepare(UiDrawContext& context, const PixelRect& rect, bool upload) {
  if (!upload || !context.text) return true;
  Placement placement;
  if (Place(*context.text, rect, context.pixelsPerUnit, placement))
    context.text->Layout(*placement.shown, placement.at, placement.style);
  return true;
}

// Paints back to front: shadow, outline copies, then the face over both.
void Text::Draw(UiDrawContext& context, const PixelRect& rect) {
  Color c = DrawColor();
  if (!context.text || c.a <= 0) return;
  TextRenderer& renderer = *context.text;
  Placement placement;
  if (!Place(renderer, rect, context.pixelsPerUnit, placement)) return;
  const std::string& shown = *placement.shown;
  TextStyle& style = placement.style;
  const Vec2 at = placement.at;
  auto drawAt = [&](Vec2 offset, Color color) {
    style.color = color;
    renderer.DrawText(shown, at + offset, style);
  };
  // The label's own alpha also fades its shadow and outline: a 0.5 shadow on a half-transparent
  // label is drawn at 0.25.
  float alphaScale = c.a;
  if (shadowOffset != Vec2{} && shadowColor.a > 0) {
    Color sc = shadowColor;
    sc.a *= alphaScale;
    // Canvas y is up, the screen's is down.
    drawAt({shadowOffset.x * context.pixelsPerUnit, -shadowOffset.y * context.pixelsPerUnit}, sc);
  }
  if (outlineWidth > 0 && outlineColor.a > 0) {
    Color oc = outlineColor;
    oc.a *= alphaScale;
    float r = outlineWidth * context.pixelsPerUnit;
    // Eight copies round the text read as a solid rim at the sizes captions use.
    for (int i = 0; i < 8; ++i) {
      float angle = float(i) * 45 * kDeg2Rad;
      drawAt({std::cos(angle) * r, std::sin(angle) * r}, oc);
    }
  }
  drawAt({}, c);
}

}  // namespace ink
