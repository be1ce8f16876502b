#pragma once
// A label in a UI rect: DejaVu through the shared glyph cache, sized in canvas units so it
// scales with the window, wrapped at spaces to the rect's width. An outline and a drop shadow
// give the chunky, readable look of the game's captions.
#include <string>
#include <vector>

#include "engine/core/transient.h"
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
  bool wrap = true;        // break lines at spaces to fit the rect's width
  float lineSpacing = 1;   // multiplies the font's line distance
  float outlineWidth = 0;  // canvas units; 0 for none
  Color outlineColor = Color::Black();
  Vec2 shadowOffset;  // canvas units, y up; zero for none
  Color shadowColor{0, 0, 0, 0.5f};

  Text() { raycastTarget = false; }  // labels let taps through to what they sit on

  void Reflect(FieldVisitor& v) override;
  void Draw(UiDrawContext& context, const PixelRect& rect) override;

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
  Transient<Wrapped> wrapped_;
};

}  // namespace ink
