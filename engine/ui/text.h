#pragma once
// A label in a UI rect: DejaVu through the shared glyph cache, sized in canvas units so it
// scales with the window, wrapped at spaces to the rect's width. An outline and a drop shadow
// give the chunky, readable look of the game's captions.
#include <string>
#include <vector>

#include "engine/core/transient.h"
#include "engine/render/backend/text_renderer.h"
#include "engine/ui/graphic.h"

namespace ink {

enum class HorizontalAlign { Left, Center, Right };
template <>
struct EnumTraits<HorizontalAlign> {
  static constexpr const char* names[] = {"Left", "Center", "Right"};
};
enum class VerticalAlign { Top, Middle, Bottom };
template <>
struct EnumTraits<VerticalAlign> {
  static constexpr const char* names[] = {"Top", "Middle", "Bottom"};
};

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 48;  // canvas units, the font's em size
  bool bold = false;
  HorizontalAlign alignment = HorizontalAlign::Center;
  VerticalAlign verticalAlignment = VerticalAlign::Middle;
  bool wrap = true;  // break lines at spaces to fit the rect's width
  // Drawn smaller (down to half the size) when even wrapped it would not fit in the rect.
  bool shrinkToFit = true;
  float lineSpacing = 1;   // multiplies the font's line distance
  float outlineWidth = 0;  // canvas units; 0 for none
  Color outlineColor = Color::Black();
  Vec2 shadowOffset;  // canvas units, y up; zero for none
  Color shadowColor{0, 0, 0, 0.5f};

  Text() { raycastTarget = false; }  // labels let taps through to what they sit on

  void Reflect(FieldVisitor& v) override;
  void Draw(UiDrawContext& context, const PixelRect& rect) override;
  // Its glyphs at its size, for the text it holds now.
  bool Prepare(UiDrawContext& context, const PixelRect& rect, bool upload) override;
  // The box the text's glyphs cover when drawn in `rect` (px) at `pixelsPerUnit`; empty when
  // nothing would be drawn. What the layout check measures against the rect.
  PixelRect DrawnRect(TextRenderer& renderer, const PixelRect& rect, float pixelsPerUnit);

  // Short forms for game code that shows numbers.
  void SetText(const std::string& value) { text = value; }
  void SetNumber(int value) { text = std::to_string(value); }

 private:
  // The text with wrapping breaks put in, kept while text, size and width stay the same.
  struct Wrapped {
    std::string source;
    int pixelSize = 0;
    bool bold = false;
    float width = -1;
    std::string lines;
  };
  const std::string& WrappedText(TextRenderer& renderer, int pixelSize, float width);
  // Where and how Draw puts the text in `rect`; false when there is nothing to draw.
  struct Placement {
    const std::string* shown = nullptr;
    TextStyle style;
    Vec2 at;
  };
  bool Place(TextRenderer& renderer, const PixelRect& rect, float pixelsPerUnit, Placement& out);
  Transient<Wrapped> wrapped_;
  // The size a text shrunk to, kept while text, size and rect stay the same.
  struct Fitted {
    std::string source;
    int pixelSize = 0, fitted = 0;
    bool bold = false;
    float w = -1, h = -1;
  };
  int FittedPixelSize(TextRenderer& renderer, int pixelSize, const PixelRect& rect);
  Transient<Fitted> fitted_;
};

}  // namespace ink
