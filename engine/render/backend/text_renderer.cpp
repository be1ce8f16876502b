/*
 * Turns UTF-8 text into textured quads, gathered in one mesh per atlas page. DrawText first calls
 * Layout, which picks the face and runs Measure; that pass splits the text into lines_ and
 * rasterises missing glyphs through FindGlyph and Pack. DrawText then walks the same lines with
 * the same kerning and advances, so the two walks must change together or the text leaves its box.
 * lines_ and pageMeshes_ are scratch space shared by the calls, so calls on one renderer must not
 * overlap.
 */
#include "engine/render/backend/text_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/backend/utf8.h"

namespace ink {
namespace {

constexpr int kGlyphGap = 1;  // px of clear border round each glyph, so filtering never bleeds
constexpr int kTabSpaces = 4;

}  // namespace

TextRenderer::TextRenderer(RenderBackend& backend, const TextRendererDef& def)
    : backend_(backend), def_(def) {
  // On failure ttfStarted_ stays false: FindFace then gives no face, so text draws nothing, and
  // the destructor skips TTF_Quit.
  if (TTF_Init() != 0) {
    LogError(Format("text: font engine failed to start: {}", TTF_GetError()));
  } else {
    ttfStarted_ = true;
  }
}

TextRenderer::~TextRenderer() {
  // Fonts are closed before TTF_Quit shuts down the library they belong to.
  for (auto& [key, face] : faces_) {
    if (face.font) TTF_CloseFont(face.font);
  }
  for (Page& page : pages_) backend_.DestroyTexture(page.texture);
  if (ttfStarted_) TTF_Quit();
}

// Rounds, then clamps: with the default limits 23.6 gives 24, 1 gives 4 and 900 gives 256. The
// result is part of the face key, so 23.6 and 24.2 share their glyphs.
int TextRenderer::PixelSizeFor(float pixelSize) const {
  return std::clamp(static_cast<int>(std::lround(pixelSize)), def_.minPixelSize, def_.maxPixelSize);
}

int TextRenderer::GlyphCount() const {
  int count = 0;
  for (const auto& [key, face] : faces_) count += static_cast<int>(face.glyphs.size());
  return count;
}

TextRenderer::Face* TextRenderer::FindFace(FontWeight weight, int pixelSize) {
  auto key = std::make_pair(weight, pixelSize);
  if (auto found = faces_.find(key); found != faces_.end()) {
    return found->second.font ? &found->second : nullptr;
  }
  // The entry is made before the font is opened, so a failed face stays in faces_ with a null font
  // and later calls don't try the file again. Pointers to faces stay valid as others are added,
  // because std::map doesn't move its elements.
  Face& face = faces_[key];
  if (!ttfStarted_) return nullptr;
  const std::string& path = weight == FontWeight::Bold ? def_.boldFontPath : def_.regularFontPath;
  // At 72 dpi a point is a pixel, so the size asked for is the em size in pixels.
  face.font = TTF_OpenFont(path.c_str(), pixelSize);
  if (!face.font) {
    // Each size of a font fails separately; the set of paths keeps that to one log line per file.
    if (failedFonts_.insert(path).second) {
      LogError(Format("text: cannot open font '{}': {}", path, TTF_GetError()));
    }
    return nullptr;
  }
  face.ascent = TTF_FontAscent(face.font);
  face.height = TTF_FontHeight(face.font);
  face.lineSkip = TTF_FontLineSkip(face.font);
  return &face;
}

// Finds room for a w by h bitmap and gives its page and top-left pixel, inside the gap. Only the
// newest page is tried, filled in rows as tall as their tallest glyph. On a new page a 10 by 14
// glyph takes 12 by 16, sits at (1, 1) and moves shelfX to 12, so the next glyph starts at x = 13.
// False when the glyph can't fit a page or the page texture can't be made.
bool TextRenderer::Pack(int w, int h, int& page, int& x, int& y) {
  const int side = def_.atlasPageSize;
  const int needW = w + 2 * kGlyphGap, needH = h + 2 * kGlyphGap;
  if (needW > side || needH > side) return false;
  if (!pages_.empty()) {
    Page& p = pages_.back();
    if (p.shelfX + needW > side) {  // next shelf
      p.shelfY += p.shelfHeight;
      p.shelfX = 0;
      p.shelfHeight = 0;
    }
    if (p.shelfY + needH <= side) {
      page = static_cast<int>(pages_.size()) - 1;
      x = p.shelfX + kGlyphGap;
      y = p.shelfY + kGlyphGap;
      p.shelfX += needW;
      p.shelfHeight = std::max(p.shelfHeight, needH);
      return true;
    }
  }
  // White with no alpha, so filtering at glyph edges fades to white rather than to black.
  std::vector<uint8_t> clear(static_cast<size_t>(side) * side * 4);
  for (size_t i = 0; i < clear.size(); i += 4) clear[i] = clear[i + 1] = clear[i + 2] = 255;
  TextureId texture = backend_.CreateTexture(side, side, clear.data(), side * 4);
  if (texture.IsNull()) return false;
  pages_.push_back({texture, needW, 0, needH});
  page = static_cast<int>(pages_.size()) - 1;
  x = kGlyphGap;
  y = kGlyphGap;
  return true;
}

// The entry is stored before anything is rasterised, so a glyph that is blank, or fails to render
// or pack, keeps page -1 and isn't tried again. The returned reference survives later insertions,
// since unordered_map doesn't move its elements.
const TextRenderer::Glyph& TextRenderer::FindGlyph(Face& face, char32_t codepoint) {
  if (auto found = face.glyphs.find(codepoint); found != face.glyphs.end()) return found->second;
  Glyph& glyph = face.glyphs[codepoint];
  if (codepoint == '\t') {
    int minx, maxx, miny, maxy, advance = 0;
    TTF_GlyphMetrics32(face.font, ' ', &minx, &maxx, &miny, &maxy, &advance);
    glyph.advance = advance * kTabSpaces;
    return glyph;
  }
  if (codepoint < 0x20 || codepoint == 0x7F) return glyph;  // other controls take no room
  int minx = 0, maxx = 0, miny = 0, maxy = 0;
  TTF_GlyphMetrics32(face.font, codepoint, &minx, &maxx, &miny, &maxy, &glyph.advance);
  SDL_Surface* cell =
      TTF_RenderGlyph32_Blended(face.font, codepoint, SDL_Color{255, 255, 255, 255});
  if (!cell) return glyph;  // nothing to draw, e.g. a space
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(cell, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(cell);
  if (!rgba) return glyph;
  // The cell is one font-height tall with the baseline at the ascent; a glyph reaching left of
  // its pen (a negative minx) is shifted right in it by that much.
  const int originX = std::max(0, -minx);
  // Shrinks the cell to the box of its pixels with any alpha. The start is inside out (x1 is -1),
  // and stays so when no pixel has ink, which makes the x1 >= x0 test below skip the packing.
  int x0 = rgba->w, y0 = rgba->h, x1 = -1, y1 = -1;
  SDL_LockSurface(rgba);
  const auto* pixels = static_cast<const uint8_t*>(rgba->pixels);
  for (int y = 0; y < rgba->h; ++y) {
    for (int x = 0; x < rgba->w; ++x) {
      if (pixels[y * rgba->pitch + x * 4 + 3] == 0) continue;
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
  }
  int page, px, py;
  if (x1 >= x0 && Pack(x1 - x0 + 1, y1 - y0 + 1, page, px, py)) {
    glyph.page = page;
    glyph.x = px, glyph.y = py;
    glyph.w = x1 - x0 + 1, glyph.h = y1 - y0 + 1;
    // Converts a column of the cell to a distance from the pen: with minx = -2 and ink from column
    // 0, offsetX is 0 - 2 = -2.
    glyph.offsetX = x0 - originX;
    glyph.offsetY = y0;
    std::vector<uint8_t> ink(static_cast<size_t>(glyph.w) * glyph.h * 4);
    for (int y = 0; y < glyph.h; ++y) {
      for (int x = 0; x < glyph.w; ++x) {
        uint8_t* out = &ink[(static_cast<size_t>(y) * glyph.w + x) * 4];
        out[0] = out[1] = out[2] = 255;
        out[3] = pixels[(y0 + y) * rgba->pitch + (x0 + x) * 4 + 3];
      }
    }
    backend_.UpdateTexture(pages_[page].texture, px, py, glyph.w, glyph.h, ink.data(), glyph.w * 4);
  }
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return glyph;
}

Vec2 TextRenderer::Measure(Face& face, std::string_view text, float lineSpacing) {
  lines_.clear();
  LineExtent line;
  int pen = 0;
  char32_t previous = 0;
  size_t at = 0;
  // begin steps over the one-byte '\n', and clearing previous stops kerning across the break. The
  // call after the loop closes the last line, so lines_ holds at least one: empty text gives one
  // line, "a\n" gives two.
  auto finishLine = [&](size_t end) {
    line.end = end;
    // The pen counts as well as the ink, so trailing spaces add to the width.
    line.right = std::max(line.right, pen);
    lines_.push_back(line);
    line = LineExtent{};
    line.begin = end + 1;
    pen = 0;
    previous = 0;
  };
  while (at < text.size()) {
    size_t start = at;
    char32_t cp = NextCodepoint(text, at);
    if (cp == '\n') {
      finishLine(start);
      continue;
    }
    if (previous) pen += TTF_GetFontKerningSizeGlyphs32(face.font, previous, cp);
    const Glyph& glyph = FindGlyph(face, cp);
    if (glyph.page >= 0) {
      // left starts at 0 and only goes lower, for ink that reaches left of the line's start. With
      // left = -2 and right = 40 the line is 42 px wide.
      line.left = std::min(line.left, pen + glyph.offsetX);
      line.right = std::max(line.right, pen + glyph.offsetX + glyph.w);
    }
    pen += glyph.advance;
    previous = cp;
  }
  finishLine(text.size());
  int width = 0;
  for (const LineExtent& l : lines_) width = std::max(width, l.right - l.left);
  // DrawText rounds its step the same way, which keeps the measured height true to the drawn
  // lines. With a step of 28 and a font height of 27, three lines take 2 * 28 + 27 = 83 px.
  int step = static_cast<int>(std::lround(face.lineSkip * lineSpacing));
  float height = static_cast<float>((static_cast<int>(lines_.size()) - 1) * step + face.height);
  return {static_cast<float>(width), height};
}

PixelRect TextRenderer::Layout(std::string_view text, Vec2 position, const TextStyle& style) {
  Face* face = FindFace(style.weight, PixelSizeFor(style.pixelSize));
  if (!face) return {position.x, position.y, 0, 0};
  Vec2 size = Measure(*face, text, style.lineSpacing);
  float x = position.x, y = position.y;
  if (style.align == TextAlign::Center) x -= size.x * 0.5f;
  if (style.align == TextAlign::Right) x -= size.x;
  switch (style.verticalAlign) {
    case TextVAlign::Top:
      break;
    case TextVAlign::Middle:
      y -= size.y * 0.5f;
      break;
    case TextVAlign::Baseline:
      // position.y is the baseline of the first line; further lines go below it.
      y -= static_cast<float>(face->ascent);
      break;
    case TextVAlign::Bottom:
      y -= size.y;
      break;
  }
  // Whole pixels keep glyphs crisp.
  return {std::round(x), std::round(y), size.x, size.y};
}

PixelRect TextRenderer::DrawText(std::string_view text, Vec2 position, float pixelSize, Color color,
                                 TextAlign align, TextVAlign verticalAlign) {
  TextStyle style;
  style.pixelSize = pixelSize;
  style.color = color;
  style.align = align;
  style.verticalAlign = verticalAlign;
  return DrawText(text, position, style);
}

PixelRect TextRenderer::DrawText(std::string_view text, Vec2 position, const TextStyle& style) {
  // This has to come before pageMeshes_ is sized, because measuring may rasterise new glyphs and
  // add pages.
  PixelRect box = Layout(text, position, style);
  Face* face = FindFace(style.weight, PixelSizeFor(style.pixelSize));
  if (!face) return box;
  // Layout left the lines of this text in lines_.
  pageMeshes_.resize(pages_.size());
  for (Mesh& mesh : pageMeshes_) mesh.Clear();
  const float side = static_cast<float>(def_.atlasPageSize);
  const int step = static_cast<int>(std::lround(face->lineSkip * style.lineSpacing));
  float top = box.y;
  for (const LineExtent& line : lines_) {
    float lineWidth = static_cast<float>(line.right - line.left);
    float lineX = box.x;
    // Rounded so that glyphs stay on whole pixels: a 61 px line in a 100 px box moves right by
    // 19.5, rounded to 20.
    if (style.align == TextAlign::Center) lineX += std::round((box.w - lineWidth) * 0.5f);
    if (style.align == TextAlign::Right) lineX += box.w - lineWidth;
    // Puts the line's leftmost extent at lineX, not its pen start. With left = -2 and lineX = 100
    // the pen starts at 102, and a glyph with offsetX -2 lands on 100.
    float pen = lineX - static_cast<float>(line.left);
    char32_t previous = 0;
    size_t at = line.begin;
    while (at < line.end) {
      char32_t cp = NextCodepoint(text, at);
      if (previous)
        pen += static_cast<float>(TTF_GetFontKerningSizeGlyphs32(face->font, previous, cp));
      const Glyph& glyph = FindGlyph(*face, cp);
      if (glyph.page >= 0) {
        float gx = pen + glyph.offsetX, gy = top + glyph.offsetY;
        PixelRect uv{glyph.x / side, glyph.y / side, glyph.w / side, glyph.h / side};
        std::array<Vec2, 4> corners = {Vec2{gx, gy}, Vec2{gx + glyph.w, gy},
                                       Vec2{gx + glyph.w, gy + glyph.h}, Vec2{gx, gy + glyph.h}};
        AppendQuad(pageMeshes_[glyph.page], corners, style.color, uv, false, false);
      }
      pen += static_cast<float>(glyph.advance);
      previous = cp;
    }
    top += static_cast<float>(step);
  }
  for (size_t page = 0; page < pageMeshes_.size(); ++page) {
    if (!pageMeshes_[page].indices.empty())
      backend_.DrawMesh(pageMeshes_[page], pages_[page].texture);
  }
  return box;
}

// Measures at line spacing 1, so the height of a block with another spacing has to come from
// Layout. Without a usable font the size is zero.
Vec2 TextRenderer::MeasureText(std::string_view text, float pixelSize, FontWeight weight) {
  Face* face = FindFace(weight, PixelSizeFor(pixelSize));
  return face ? Measure(*face, text, 1) : Vec2{};
}

}  // namespace ink
