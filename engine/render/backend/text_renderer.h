#pragma once
// Text in UTF-8, drawn from glyphs cached in shared atlas pages: a glyph is rasterised once per
// font size and weight, so text drawn every frame (a score, a timer) makes no new textures.
// Glyphs are kept white and tinted by vertex colour, so colours share one cache. Lines break
// at '\n'; wrapping is for the layer above (MeasureText tells it the widths).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/backend/render_backend.h"

typedef struct _TTF_Font TTF_Font;

namespace ink {

enum class TextAlign : uint8_t { Left, Center, Right };             // about position.x
enum class TextVAlign : uint8_t { Top, Middle, Baseline, Bottom };  // about position.y
enum class FontWeight : uint8_t { Regular, Bold };

struct TextRendererDef {
  std::string regularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  int atlasPageSize = 1024;  // px, each side of one glyph page
  int minPixelSize = 4;      // px; sizes are clamped into min..max and rounded to whole pixels
  int maxPixelSize = 256;    // px
};

struct TextStyle {
  float pixelSize = 24;  // px, the font's em size
  Color color = Color::White();
  TextAlign align = TextAlign::Left;
  TextVAlign verticalAlign = TextVAlign::Top;
  FontWeight weight = FontWeight::Regular;
  float lineSpacing = 1;  // multiplies the font's own line distance
};

class TextRenderer {
 public:
  // The backend must outlive the renderer. A font that can't be opened is logged (with its
  // path) when it is first needed; text in it then draws nothing.
  explicit TextRenderer(RenderBackend& backend, const TextRendererDef& def = {});
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  // Returns the box the text covers, px; every drawn pixel lies inside it.
  PixelRect DrawText(std::string_view text, Vec2 position, float pixelSize, Color color,
                     TextAlign align = TextAlign::Left, TextVAlign verticalAlign = TextVAlign::Top);
  PixelRect DrawText(std::string_view text, Vec2 position, const TextStyle& style);
  // The box DrawText would cover, without drawing.
  PixelRect Layout(std::string_view text, Vec2 position, const TextStyle& style);
  // Width and height of the text's box, px.
  Vec2 MeasureText(std::string_view text, float pixelSize, FontWeight weight = FontWeight::Regular);

  int GlyphCount() const;  // glyphs held in the atlas pages, all sizes
  int PageCount() const { return static_cast<int>(pages_.size()); }

 private:
  struct Glyph {
    int page = -1;                   // -1: nothing to draw (a space)
    int x = 0, y = 0, w = 0, h = 0;  // in the page, px
    int offsetX = 0, offsetY = 0;    // of the bitmap from the pen and the line's top, px
    int advance = 0;                 // px
  };
  struct Face {
    TTF_Font* font = nullptr;                  // null: could not open; logged once
    int ascent = 0, height = 0, lineSkip = 0;  // px
    std::unordered_map<char32_t, Glyph> glyphs;
  };
  struct Page {
    TextureId texture;
    int shelfX = 0, shelfY = 0, shelfHeight = 0;  // the row being filled, px
  };
  struct LineExtent {
    size_t begin = 0, end = 0;  // bytes of the text
    int left = 0, right = 0;    // px from the line's pen start; left <= 0
  };

  Face* FindFace(FontWeight weight, int pixelSize);
  const Glyph& FindGlyph(Face& face, char32_t codepoint);
  bool Pack(int w, int h, int& page, int& x, int& y);
  // Lines and their extents; returns the block's width and height.
  Vec2 Measure(Face& face, std::string_view text, float lineSpacing);
  int PixelSizeFor(float pixelSize) const;

  RenderBackend& backend_;
  TextRendererDef def_;
  bool ttfStarted_ = false;
  std::map<std::pair<FontWeight, int>, Face> faces_;
  std::set<std::string> failedFonts_;  // logged already
  std::vector<Page> pages_;
  std::vector<LineExtent> lines_;  // reused by Measure
  std::vector<Mesh> pageMeshes_;   // reused by DrawText, one per page
};

}  // namespace ink
