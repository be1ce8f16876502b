#include "engine/render/backend/soft_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "engine/core/check.h"
#endif

namespace ink {
namespace {

// Edges are tested in fixed point so that two triangles sharing an edge agree exactly on which
// pixel centres it passes.
constexpr int kSubBits = 8;  // 1/256 px
constexpr int64_t kSub = int64_t{1} << kSubBits;
constexpr int64_t kHalf = kSub / 2;
// px; far past any screen, and small enough that edge products stay inside 64 bits.
constexpr float kMaxCoord = float(1 << 20);

int64_t ToFixed(float v) {
  return std::llround(std::clamp(v, -kMaxCoord, kMaxCoord) * float(kSub));
}

uint8_t ToByte(float c) {
  return static_cast<uint8_t>(std::lround(Clamp01(c) * 255.0f));
}

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

// Pixels are handled as one 32-bit word, bytes R, G, B, A in memory order, split into two
// words of 16-bit lanes (R and B, G and A) so that one multiply works on two channels.
constexpr uint32_t kLanes = 0x00FF00FFu;

inline uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void Store(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

inline uint32_t Pack(const uint8_t c[4]) {
  return Load(c);
}

// Each 16-bit lane divided by 255 and rounded; exact for lanes up to 255 * 255.
inline uint32_t Div255Lanes(uint32_t x) {
  x += 0x00800080u;
  return ((x + ((x >> 8) & kLanes)) >> 8) & kLanes;
}

// Source over destination with straight alpha, as SDL_BLENDMODE_BLEND:
// rgb = src * a + dst * (1 - a), alpha = a + dstA * (1 - a).
inline uint32_t Over(uint32_t src, uint32_t dst) {
  const uint32_t a = src >> 24;
  if (a == 0) return dst;
  if (a == 255) return src;
  const uint32_t ia = 255 - a;
  // The alpha lane takes 255 * a, so it follows the same formula as the colours.
  const uint32_t rb = Div255Lanes((src & kLanes) * a + (dst & kLanes) * ia);
  const uint32_t ga =
      Div255Lanes((((src >> 8) & 0xFFu) | 0x00FF0000u) * a + ((dst >> 8) & kLanes) * ia);
  return rb | (ga << 8);
}

// Texel times vertex colour, channel by channel.
inline uint32_t Modulate(uint32_t t, uint32_t m) {
  if (m == 0xFFFFFFFFu) return t;
  const uint32_t rb = (t & 0xFFu) * (m & 0xFFu) | ((t >> 16 & 0xFFu) * (m >> 16 & 0xFFu)) << 16;
  const uint32_t ga = (t >> 8 & 0xFFu) * (m >> 8 & 0xFFu) | ((t >> 24) * (m >> 24)) << 16;
  return Div255Lanes(rb) | (Div255Lanes(ga) << 8);
}

// p + (q - p) * w / 256 on every channel; w in 0..256.
inline uint32_t LerpPixel(uint32_t p, uint32_t q, uint32_t w) {
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((p & kLanes) * iw + (q & kLanes) * w + 0x00800080u) >> 8) & kLanes;
  const uint32_t ga =
      ((((p >> 8) & kLanes) * iw + ((q >> 8) & kLanes) * w + 0x00800080u) >> 8) & kLanes;
  return rb | (ga << 8);
}

#if defined(__SSE2__)
// Four pixels in a register, spread to two registers of 16-bit lanes for the arithmetic.

// x / 255 rounded on every lane, for lanes up to 255 * 255: (y + (y >> 8)) >> 8 with
// y = x + 128, which is the high half of y * 257, one multiply instead of three steps.
inline __m128i Div255Wide(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Source over destination for two pixels in 16-bit lanes, each with its own alpha; exact at
// alpha 0 and 255, so no branch is needed for them.
inline __m128i OverWide(__m128i src, __m128i dst) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
  const __m128i colours = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i alphaOne = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i s = _mm_or_si128(_mm_and_si128(src, colours), alphaOne);
  const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
  return Div255Wide(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(dst, ia)));
}
#endif

void BlendSpanSolid(uint8_t* d, int count, uint32_t color) {
  const uint32_t a = color >> 24;
  if (a == 255) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(int(color));
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), four);
#endif
    for (; i < count; ++i) Store(d + 4 * i, color);
    return;
  }
  const uint32_t ia = 255 - a;
  const uint32_t rb = (color & kLanes) * a;
  const uint32_t ga = (((color >> 8) & 0xFFu) | 0x00FF0000u) * a;
  int i = 0;
#if defined(__SSE2__)
  {
    const __m128i zero = _mm_setzero_si128();
    // The source times its alpha (alpha lane: 255 * a), for two pixels.
    const __m128i src = _mm_mullo_epi16(
        _mm_unpacklo_epi8(_mm_set1_epi32(int((color & 0x00FFFFFFu) | 0xFF000000u)), zero),
        _mm_set1_epi16(short(a)));
    const __m128i inverse = _mm_set1_epi16(short(ia));
    for (; i + 4 <= count; i += 4, d += 16) {
      const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
      const __m128i lo =
          Div255Wide(_mm_add_epi16(src, _mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), inverse)));
      const __m128i hi =
          Div255Wide(_mm_add_epi16(src, _mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), inverse)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  for (; i < count; ++i, d += 4) {
    const uint32_t dst = Load(d);
    Store(d, Div255Lanes(rb + (dst & kLanes) * ia) |
                 (Div255Lanes(ga + ((dst >> 8) & kLanes) * ia) << 8));
  }
}

// Texture coordinates in 16.16 fixed point texels, texel k covering k..k+1.
constexpr float kTexelOne = 65536.0f;
constexpr float kMaxTexel = float(1 << 20);  // texels; keeps fixed point far from overflow

inline int64_t ToTexelFixed(float t) {
  if (std::isnan(t)) return 0;
  return int64_t(std::clamp(t, -kMaxTexel, kMaxTexel) * kTexelOne);
}

inline uint32_t TexelAt(const SoftImage& tex, int x, int y) {
  x = std::clamp(x, 0, tex.width - 1);
  y = std::clamp(y, 0, tex.height - 1);
  return Load(&tex.pixels[(size_t(y) * tex.width + x) * 4]);
}

// u, v: 16.16 texels. Bilinear between the four nearest texel centres, clamped at the edges.
inline uint32_t Bilinear(const SoftImage& tex, int64_t u, int64_t v) {
  // To texel centres, rounded to the 1/256 texel the weights resolve (a centre hit exactly
  // then gives its texel, not 255/256 of it).
  u -= (1 << 15) - 128, v -= (1 << 15) - 128;
  const int x = int(u >> 16), y = int(v >> 16);
  const uint32_t wx = uint32_t(u >> 8) & 0xFFu, wy = uint32_t(v >> 8) & 0xFFu;
  uint32_t t00, t01, t10, t11;
  if (unsigned(x) < unsigned(tex.width - 1) && unsigned(y) < unsigned(tex.height - 1)) {
    const uint8_t* p = &tex.pixels[(size_t(y) * tex.width + x) * 4];
    const size_t pitch = size_t(tex.width) * 4;
    t00 = Load(p), t01 = Load(p + 4), t10 = Load(p + pitch), t11 = Load(p + pitch + 4);
  } else {  // at the edges, clamped
    t00 = TexelAt(tex, x, y), t01 = TexelAt(tex, x + 1, y);
    t10 = TexelAt(tex, x, y + 1), t11 = TexelAt(tex, x + 1, y + 1);
  }
  if ((t00 | t01 | t10 | t11) >> 24 == 0) return 0;  // all clear: most of a round sprite's corners
  return LerpPixel(LerpPixel(t00, t01, wx), LerpPixel(t10, t11, wx), wy);
}

// A span of one texture under one tint: the bulk of a frame's sprites and text. u, v and their
// steps a pixel are 16.16 texels. `nearest`: the texture is shown at its own size (du one texel,
// dv none) and each pixel takes the texel under its centre; otherwise it is filtered.
#if defined(__SSE2__)
// One pixel, as four 16-bit lanes, over the pixel at d.
inline void StoreOver(uint8_t* d, __m128i src) {
  const __m128i zero = _mm_setzero_si128();
  const int a = _mm_extract_epi16(src, 3);
  if (a == 0) return;
  if (a != 255) {
    int dst;
    std::memcpy(&dst, d, 4);
    src = OverWide(src, _mm_unpacklo_epi8(_mm_cvtsi32_si128(dst), zero));
  }
  const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(src, zero));
  std::memcpy(d, &packed, 4);
}

// Texel for texel along one texture row starting at texel (x, y): text and sprites shown at
// their own size. Four at a time where the row has them; clamped one by one past its ends.
void TexelSpan(uint8_t* d, int count, const SoftImage& tex, int x, int y, uint32_t tint) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaBytes = _mm_set1_epi32(int(0xFF000000u));
  const bool tinted = tint != 0xFFFFFFFFu;
  const __m128i tintLanes = _mm_unpacklo_epi8(_mm_set1_epi32(int(tint)), zero);
  const uint8_t* row = &tex.pixels[size_t(std::clamp(y, 0, tex.height - 1)) * tex.width * 4];
  auto one = [&](int i) {
    const uint32_t t = Load(row + size_t(std::clamp(x + i, 0, tex.width - 1)) * 4);
    Store(d + 4 * i, Over(Modulate(t, tint), Load(d + 4 * i)));
  };
  int i = 0;
  for (; i < count && x + i < 0; ++i) one(i);
  const int inside = std::min(count, tex.width - x);  // pixels whose texel is in the row
  for (; i + 4 <= inside; i += 4) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(x + i) * 4));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(t, alphaBytes), zero)) == 0xFFFF)
      continue;  // four clear texels: a glyph's margins
    uint8_t* out = d + 4 * i;
    if (!tinted &&
        _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(t, alphaBytes), alphaBytes)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), t);  // four opaque texels: a backdrop
      continue;
    }
    const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    __m128i lo = _mm_unpacklo_epi8(t, zero), hi = _mm_unpackhi_epi8(t, zero);
    if (tinted) {
      lo = Div255Wide(_mm_mullo_epi16(lo, tintLanes));
      hi = Div255Wide(_mm_mullo_epi16(hi, tintLanes));
    }
    lo = OverWide(lo, _mm_unpacklo_epi8(dst, zero));
    hi = OverWide(hi, _mm_unpackhi_epi8(dst, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i) one(i);
}

// Two texels side by side (x and x + 1 of row y), each as four 16-bit lanes; clamped at the
// texture's edges.
inline __m128i TexelPair(const SoftImage& tex, int x, int y) {
  const __m128i zero = _mm_setzero_si128();
  if (unsigned(x) < unsigned(tex.width - 1) && unsigned(y) < unsigned(tex.height)) {
    const uint8_t* p = &tex.pixels[(size_t(y) * tex.width + size_t(x)) * 4];
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  }
  return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(TexelAt(tex, x, y))),
                                              _mm_cvtsi32_si128(int(TexelAt(tex, x + 1, y)))),
                           zero);
}

// a * (256 - w) + b * w, rounded, over 256, on every lane; w in 0..255.
inline __m128i LerpLanes(__m128i a, __m128i b, int w) {
  const __m128i blend = _mm_add_epi16(_mm_mullo_epi16(a, _mm_set1_epi16(short(256 - w))),
                                      _mm_mullo_epi16(b, _mm_set1_epi16(short(w))));
  return _mm_srli_epi16(_mm_add_epi16(blend, _mm_set1_epi16(128)), 8);
}

// The left texel of a pair (lanes 0-3) blended towards the right one (lanes 4-7) by w / 256.
inline __m128i LerpPair(__m128i pair, int w) {
  const __m128i weight = _mm_set1_epi16(short(w));
  const __m128i weighted =
      _mm_mullo_epi16(pair, _mm_unpacklo_epi64(_mm_sub_epi16(_mm_set1_epi16(256), weight), weight));
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), _mm_set1_epi16(128)), 8);
}

// Bilinear, any direction (a turned sprite), each pixel from its four texels.
void BilinearSpan(uint8_t* d, int count, const SoftImage& tex, int64_t u, int64_t v, int64_t du,
                  int64_t dv, uint32_t tint) {
  const __m128i tintLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(tint)), _mm_setzero_si128());
  const bool tinted = tint != 0xFFFFFFFFu;
  u -= (1 << 15) - 128, v -= (1 << 15) - 128;  // as Bilinear does
  for (int i = 0; i < count; ++i, d += 4, u += du, v += dv) {
    const int x = int(u >> 16), y = int(v >> 16);
    const __m128i top = TexelPair(tex, x, y), bottom = TexelPair(tex, x, y + 1);
    __m128i src = LerpPair(LerpLanes(top, bottom, int(v >> 8) & 0xFF), int(u >> 8) & 0xFF);
    if (tinted) src = Div255Wide(_mm_mullo_epi16(src, tintLanes));
    StoreOver(d, src);
  }
}

// Bilinear along one pair of texture rows (an upright quad), in two passes: the two rows
// blended once per texel column the span reaches, then each pixel blends two neighbouring
// columns, half the work of filtering each pixel from four texels. False, drawing nothing, when
// the span reaches too many columns for that to pay (a texture squeezed far down).
bool UprightBilinearSpan(uint8_t* d, int count, const SoftImage& tex, int64_t u, int64_t v,
                         int64_t du, uint32_t tint) {
  u -= (1 << 15) - 128, v -= (1 << 15) - 128;  // as Bilinear does
  const int64_t uLast = u + du * (count - 1);
  const int first = int(std::min(u, uLast) >> 16), last = int(std::max(u, uLast) >> 16) + 1;
  const int columns = last - first + 1;
  if (columns > 2 * count + 8) return false;

  // Each column as four 16-bit lanes, written two at a time; one spare for an odd count.
  static thread_local std::vector<uint16_t> blended;
  blended.resize(size_t(columns + 1) * 4);
  // Rows and sizes in locals: the stores below may alias anything, and would make the compiler
  // fetch them again for every column.
  const int width = tex.width, y = int(v >> 16), wy = int(v >> 8) & 0xFF;
  const size_t pitch = size_t(width) * 4;
  const uint8_t* row0 = &tex.pixels[size_t(std::clamp(y, 0, tex.height - 1)) * pitch];
  const uint8_t* row1 = &tex.pixels[size_t(std::clamp(y + 1, 0, tex.height - 1)) * pitch];
  uint16_t* out = blended.data();
  const __m128i zero = _mm_setzero_si128();
  for (int c = 0; c < columns; c += 2) {
    const int x = first + c;
    __m128i top, bottom;  // columns x and x + 1
    if (x >= 0 && x + 1 < width) {
      top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + size_t(x) * 4));
      bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1 + size_t(x) * 4));
    } else {  // past the edges, clamped
      const size_t xa = size_t(std::clamp(x, 0, width - 1)) * 4;
      const size_t xb = size_t(std::clamp(x + 1, 0, width - 1)) * 4;
      top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(Load(row0 + xa))),
                               _mm_cvtsi32_si128(int(Load(row0 + xb))));
      bottom = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(Load(row1 + xa))),
                                  _mm_cvtsi32_si128(int(Load(row1 + xb))));
    }
    const __m128i both =
        LerpLanes(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero), wy);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(c) * 4), both);
  }

  const __m128i tintLanes = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(tint)), _mm_setzero_si128());
  const bool tinted = tint != 0xFFFFFFFFu;
  for (int i = 0; i < count; ++i, d += 4, u += du) {
    const size_t at = size_t((u >> 16) - first) * 4;
    __m128i src =
        LerpPair(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out + at)), int(u >> 8) & 0xFF);
    if (tinted) src = Div255Wide(_mm_mullo_epi16(src, tintLanes));
    StoreOver(d, src);
  }
  return true;
}

void TexturedSpan(uint8_t* d, int count, const SoftImage& tex, int64_t u, int64_t v, int64_t du,
                  int64_t dv, uint32_t tint, bool nearest) {
  if (nearest) {
    INK_CHECK(du == 1 << 16 && dv == 0);
    return TexelSpan(d, count, tex, int(u >> 16), int(v >> 16), tint);
  }
  if (dv == 0 && UprightBilinearSpan(d, count, tex, u, v, du, tint)) return;
  BilinearSpan(d, count, tex, u, v, du, dv, tint);
}
#else
void TexturedSpan(uint8_t* d, int count, const SoftImage& tex, int64_t u, int64_t v, int64_t du,
                  int64_t dv, uint32_t tint, bool nearest) {
  for (int i = 0; i < count; ++i, d += 4, u += du, v += dv) {
    uint32_t t = nearest ? TexelAt(tex, int(u >> 16), int(v >> 16)) : Bilinear(tex, u, v);
    Store(d, Over(Modulate(t, tint), Load(d)));
  }
}
#endif

// A span of colours changing along it (a line's gradient), untextured. c and dc: r, g, b, a in
// 16.16 fixed point (0..255) at the first pixel and their steps a pixel.
#if defined(__SSE2__)
void GradientSpan(uint8_t* d, int count, const int32_t c[4], const int32_t dc[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i round = _mm_set1_epi16(128);
  const __m128i colourLanes = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1);
  const __m128i alphaOne = _mm_set_epi16(0, 0, 0, 0, 255, 0, 0, 0);
  __m128i colour = _mm_set_epi32(c[3], c[2], c[1], c[0]);
  const __m128i step = _mm_set_epi32(dc[3], dc[2], dc[1], dc[0]);
  for (int i = 0; i < count; ++i, d += 4, colour = _mm_add_epi32(colour, step)) {
    // To bytes, clamped to 0..255 by the saturating packs, then back to four 16-bit lanes.
    __m128i whole = _mm_packs_epi32(_mm_srai_epi32(colour, 16), zero);
    __m128i src = _mm_unpacklo_epi8(_mm_packus_epi16(whole, zero), zero);
    const int a = _mm_extract_epi16(src, 3);
    if (a == 0) continue;
    if (a == 255) {
      const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(src, zero));
      std::memcpy(d, &packed, 4);
      continue;
    }
    const __m128i source = _mm_or_si128(_mm_and_si128(src, colourLanes), alphaOne);
    int dstWord;
    std::memcpy(&dstWord, d, 4);
    const __m128i dst = _mm_unpacklo_epi8(_mm_cvtsi32_si128(dstWord), zero);
    __m128i out = _mm_add_epi16(_mm_mullo_epi16(source, _mm_set1_epi16(short(a))),
                                _mm_mullo_epi16(dst, _mm_set1_epi16(short(255 - a))));
    out = _mm_add_epi16(out, round);
    out = _mm_srli_epi16(_mm_add_epi16(out, _mm_srli_epi16(out, 8)), 8);
    const int packed = _mm_cvtsi128_si32(_mm_packus_epi16(out, zero));
    std::memcpy(d, &packed, 4);
  }
}
#else
void GradientSpan(uint8_t* d, int count, const int32_t c[4], const int32_t dc[4]) {
  int64_t v[4] = {c[0], c[1], c[2], c[3]};
  for (int i = 0; i < count; ++i, d += 4) {
    uint32_t m = 0;
    for (int k = 0; k < 4; ++k) {
      m |= uint32_t(std::clamp<int64_t>(v[k] >> 16, 0, 255)) << (8 * k);
      v[k] += dc[k];
    }
    Store(d, Over(m, Load(d)));
  }
}
#endif

// One attribute as a plane over the screen: value at (x, y) = at0 + dx * (x - x0) + dy * (y - y0).
struct Plane {
  float at0 = 0, dx = 0, dy = 0;
  float At(float x, float y, float x0, float y0) const {
    return at0 + dx * (x - x0) + dy * (y - y0);
  }
};

// One edge walked down the rows. A pixel centre (i, j) is inside the edge when
// at(j) + step * i >= bias, at(j) growing by `rise` a row. The first pixel inside (an edge on
// the left) or the last (on the right) is a quotient kept with its remainder, so each row costs
// an add and a compare, stays exact, and two triangles sharing the edge agree to the pixel.
class EdgeWalk {
 public:
  EdgeWalk() {}  // left unset: a triangle's array of them is filled before use, every pixel row
  // From a to b (sub-pixels); cy: the first row's centre. top-left: centres on it are inside.
  EdgeWalk(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cy)
      : side_(Side::Flat),
        rise_(0),
        value_(0),
        divisor_(1),
        quotient_(0),
        remainder_(0),
        riseQuotient_(0),
        riseRemainder_(0) {
    const int64_t dx = bx - ax, dy = by - ay;
    const int64_t bias = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
    const int64_t at = dx * (cy - ay) - dy * (kHalf - ax);
    rise_ = dx * kSub;
    const int64_t step = -dy * kSub;
    if (step == 0) {
      side_ = Side::Flat;
      value_ = at - bias;   // inside while at least 0
    } else if (step > 0) {  // inside from i = ceil((bias - at) / step) on
      side_ = Side::Left;
      divisor_ = step;
      const int64_t n = bias - at;
      quotient_ = CeilDiv(n, step);
      remainder_ = quotient_ * step - n;
      if (rise_ != 0) {  // an upright edge moves not at all
        riseQuotient_ = FloorDiv(rise_, step);
        riseRemainder_ = rise_ - riseQuotient_ * step;
      }
    } else {  // inside up to i = floor((at - bias) / -step)
      side_ = Side::Right;
      divisor_ = -step;
      const int64_t m = at - bias;
      quotient_ = FloorDiv(m, divisor_);
      remainder_ = m - quotient_ * divisor_;
      if (rise_ != 0) {
        riseQuotient_ = FloorDiv(rise_, divisor_);
        riseRemainder_ = rise_ - riseQuotient_ * divisor_;
      }
    }
  }

  void Narrow(int64_t& lo, int64_t& hi) const {
    switch (side_) {
      case Side::Flat:
        if (value_ < 0) hi = lo - 1;
        break;
      case Side::Left:
        lo = std::max(lo, quotient_);
        break;
      case Side::Right:
        hi = std::min(hi, quotient_);
        break;
    }
  }

  void NextRow() {
    switch (side_) {
      case Side::Flat:
        value_ += rise_;
        break;
      case Side::Left:  // the numerator falls by rise
        quotient_ -= riseQuotient_;
        remainder_ += riseRemainder_;
        if (remainder_ >= divisor_) remainder_ -= divisor_, --quotient_;
        break;
      case Side::Right:  // the numerator grows by rise
        quotient_ += riseQuotient_;
        remainder_ += riseRemainder_;
        if (remainder_ >= divisor_) remainder_ -= divisor_, ++quotient_;
        break;
    }
  }

 private:
  enum class Side : uint8_t { Flat, Left, Right };
  Side side_;
  int64_t rise_;
  int64_t value_;
  int64_t divisor_, quotient_, remainder_;
  int64_t riseQuotient_, riseRemainder_;
};

// A triangle, or a parallelogram that two triangles of one quad make (the same pixels, one
// pass over each row instead of two). Corners in order round the outline.
void DrawConvex(SoftImage& target, const ClipBox& clip, const Vertex* const* corners, int count,
                const SoftImage* texture) {
  INK_CHECK(count == 3 || count == 4);
  const Vertex* v[4] = {corners[0], corners[1], corners[2], count == 4 ? corners[3] : nullptr};
  int64_t X[4], Y[4];
  for (int k = 0; k < count; ++k) {
    const Vec2 p = v[k]->position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;  // no shape to speak of
    X[k] = ToFixed(p.x), Y[k] = ToFixed(p.y);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return;
  if (area < 0) {  // either winding draws; the edges below go clockwise on screen
    const int last = count - 1;
    std::swap(v[1], v[last]), std::swap(X[1], X[last]), std::swap(Y[1], Y[last]);
  }

  int64_t xMin = X[0], xMax = X[0], yMin = Y[0], yMax = Y[0];
  for (int k = 1; k < count; ++k) {
    xMin = std::min(xMin, X[k]), xMax = std::max(xMax, X[k]);
    yMin = std::min(yMin, Y[k]), yMax = std::max(yMax, Y[k]);
  }
  const int i0 = int(std::max<int64_t>(clip.x0, CeilDiv(xMin - kHalf, kSub)));
  const int i1 = int(std::min<int64_t>(clip.x1 - 1, FloorDiv(xMax - kHalf, kSub)));
  const int j0 = int(std::max<int64_t>(clip.y0, CeilDiv(yMin - kHalf, kSub)));
  const int j1 = int(std::min<int64_t>(clip.y1 - 1, FloorDiv(yMax - kHalf, kSub)));
  if (i0 > i1 || j0 > j1) return;

  EdgeWalk edges[4];
  for (int k = 0; k < count; ++k) {
    int a = k, b = k + 1 < count ? k + 1 : 0;
    edges[k] = EdgeWalk(X[a], Y[a], X[b], Y[b], int64_t(j0) * kSub + kHalf);
  }

  // Attribute planes, from the same (fixed point) corners the edges use.
  float fx[3], fy[3];
  for (int k = 0; k < 3; ++k) fx[k] = float(X[k]) / kSub, fy[k] = float(Y[k]) / kSub;
  const double ex1 = fx[1] - fx[0], ey1 = fy[1] - fy[0], ex2 = fx[2] - fx[0], ey2 = fy[2] - fy[0];
  const double det = ex1 * ey2 - ey1 * ex2;
  auto plane = [&](float a0, float a1, float a2) {
    double d1 = a1 - a0, d2 = a2 - a0;
    return Plane{a0, float((d1 * ey2 - d2 * ey1) / det), float((ex1 * d2 - ex2 * d1) / det)};
  };

  uint8_t bytes[3][4];
  for (int k = 0; k < 3; ++k) {
    const Color& c = v[k]->color;
    bytes[k][0] = ToByte(c.r), bytes[k][1] = ToByte(c.g), bytes[k][2] = ToByte(c.b);
    bytes[k][3] = ToByte(c.a);
  }
  const bool uniform =
      std::memcmp(bytes[0], bytes[1], 4) == 0 && std::memcmp(bytes[0], bytes[2], 4) == 0;
  if (uniform && bytes[0][3] == 0) return;
  const uint32_t tint = Pack(bytes[0]);  // the colour when uniform

  Plane color[4];
  bool rowsUniform = false;  // colours change only from row to row (by under a byte a row)
  if (!uniform) {
    rowsUniform = true;
    const float width = float(i1 - i0 + 1);
    for (int c = 0; c < 4; ++c) {
      color[c] = plane(bytes[0][c], bytes[1][c], bytes[2][c]);
      rowsUniform = rowsUniform && std::abs(color[c].dx) * width < 0.25f;
    }
  }
  Plane tu, tv;
  bool texelForTexel = false;
  if (texture) {
    const float w = float(texture->width), h = float(texture->height);
    tu = plane(v[0]->uv.x * w, v[1]->uv.x * w, v[2]->uv.x * w);
    tv = plane(v[0]->uv.y * h, v[1]->uv.y * h, v[2]->uv.y * h);
    constexpr float kEps = 1e-3f;  // texels a pixel
    texelForTexel = std::abs(tu.dx - 1) < kEps && std::abs(tv.dy - 1) < kEps &&
                    std::abs(tu.dy) < kEps && std::abs(tv.dx) < kEps;
  }

  const int width = target.width;
  for (int j = j0; j <= j1; ++j) {
    int64_t lo = i0, hi = i1;
    for (int k = 0; k < count; ++k) {
      edges[k].Narrow(lo, hi);
      edges[k].NextRow();
    }
    if (lo > hi) continue;
    const int count = int(hi - lo + 1);
    uint8_t* d = &target.pixels[(size_t(j) * width + size_t(lo)) * 4];
    const float px = float(lo) + 0.5f, py = float(j) + 0.5f;

    if (!texture && uniform) {
      BlendSpanSolid(d, count, tint);
      continue;
    }
    if (!texture && rowsUniform) {  // a vertical gradient: one colour a row
      uint8_t b[4];
      for (int k = 0; k < 4; ++k)
        b[k] = uint8_t(std::clamp(std::lround(color[k].At(px, py, fx[0], fy[0])), 0L, 255L));
      BlendSpanSolid(d, count, Pack(b));
      continue;
    }
    if (texture && texelForTexel) {
      // Shown at its own size: texel for texel, so text stays sharp at half-pixel positions.
      const int tx0 = int(std::floor(tu.At(px, py, fx[0], fy[0])));
      const int ty = int(std::floor(tv.At(px, py, fx[0], fy[0])));
      if (uniform) {
        TexturedSpan(d, count, *texture, int64_t(tx0) << 16, int64_t(ty) << 16, 1 << 16, 0, tint,
                     true);
        continue;
      }
    }
    // The general case: colours and texture coordinates stepped across the span in fixed point.
    int32_t c[4] = {}, dc[4] = {};
    if (!uniform) {
      for (int k = 0; k < 4; ++k) {
        // Within a byte or so of 0..255 inside the triangle; clamped in case of a wild plane.
        c[k] =
            int32_t(std::clamp(color[k].At(px, py, fx[0], fy[0]), -1000.0f, 1000.0f) * 65536.0f) +
            32768;
        dc[k] = int32_t(std::clamp(color[k].dx, -1000.0f, 1000.0f) * 65536.0f);
      }
      if (!texture) {
        GradientSpan(d, count, c, dc);
        continue;
      }
    }
    int64_t u = 0, uStep = 0, w = 0, wStep = 0;
    if (texture) {
      u = ToTexelFixed(tu.At(px, py, fx[0], fy[0]));
      w = ToTexelFixed(tv.At(px, py, fx[0], fy[0]));
      uStep = ToTexelFixed(tu.dx), wStep = ToTexelFixed(tv.dx);
    }
    if (texture && uniform) {
      TexturedSpan(d, count, *texture, u, w, uStep, wStep, tint, texelForTexel);
      continue;
    }
    for (int i = 0; i < count; ++i, d += 4) {
      uint32_t m = tint;
      if (!uniform) {
        // Shifted together rather than stored a byte at a time and read back as a word,
        // which stalls on every pixel.
        m = 0;
        for (int k = 0; k < 4; ++k) {
          m |= uint32_t(std::clamp(c[k] >> 16, 0, 255)) << (8 * k);
          c[k] += dc[k];
        }
      }
      uint32_t src = m;
      if (texture) {
        uint32_t t = texelForTexel ? TexelAt(*texture, int(u >> 16), int(w >> 16))
                                   : Bilinear(*texture, u, w);
        src = Modulate(t, m);
        u += uStep, w += wStep;
      }
      Store(d, Over(src, Load(d)));
    }
  }
}

// Four corners of a parallelogram with one colour and texture coordinates that follow its
// sides: one plane fits the whole of it, so it draws exactly as its two triangles would.
bool IsFlatParallelogram(const Vertex* const* c) {
  constexpr float kPositionSlack = 1.0f / 64;  // px
  constexpr float kUvSlack = 1e-5f;
  auto off = [&](Vec2 a, Vec2 b, Vec2 cc, Vec2 d, float slack) {
    Vec2 e = a + cc - b - d;
    return std::abs(e.x) > slack || std::abs(e.y) > slack;
  };
  const Color& k = c[0]->color;
  for (int i = 1; i < 4; ++i) {
    const Color& o = c[i]->color;
    if (o.r != k.r || o.g != k.g || o.b != k.b || o.a != k.a) return false;
  }
  return !off(c[0]->position, c[1]->position, c[2]->position, c[3]->position, kPositionSlack) &&
         !off(c[0]->uv, c[1]->uv, c[2]->uv, c[3]->uv, kUvSlack);
}

}  // namespace

void SoftImage::Resize(int w, int h) {
  INK_CHECK(w >= 0 && h >= 0);
  width = w, height = h;
  pixels.assign(size_t(w) * h * 4, 0);
}

void FillImage(SoftImage& image, Color color) {
  if (image.pixels.empty()) return;
  const uint8_t c[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
  uint8_t* p = image.pixels.data();
  const size_t total = image.pixels.size();
  std::memcpy(p, c, 4);
  // Doubling copies: memcpy speed rather than a store a pixel.
  for (size_t filled = 4; filled < total;) {
    size_t n = std::min(filled, total - filled);
    std::memcpy(p + filled, p, n);
    filled += n;
  }
}

void ResampleBilinear(const SoftImage& source, float u0, float v0, float u1, float v1,
                      SoftImage& out) {
  if (source.width <= 0 || source.height <= 0 || out.width <= 0 || out.height <= 0) return;
  const float du = (u1 - u0) / float(out.width) * float(source.width);
  const float dv = (v1 - v0) / float(out.height) * float(source.height);
  const float uStart = u0 * float(source.width) + 0.5f * du;
  // In two passes, as the upright span does: each row blends the two texture rows it falls
  // between once per column, then each texel blends two neighbouring columns. The columns and
  // their weights are the same for every row.
  std::vector<int> column(size_t(out.width));
  std::vector<uint32_t> weight(size_t(out.width));
  int first = std::numeric_limits<int>::max(), last = std::numeric_limits<int>::min();
  for (int i = 0; i < out.width; ++i) {
    const int64_t u = ToTexelFixed(uStart + float(i) * du) - ((1 << 15) - 128);  // as Bilinear
    column[size_t(i)] = int(u >> 16);
    weight[size_t(i)] = uint32_t(u >> 8) & 0xFFu;
    first = std::min(first, column[size_t(i)]), last = std::max(last, column[size_t(i)] + 1);
  }
  std::vector<uint32_t> blended(size_t(last - first + 1));
  for (int j = 0; j < out.height; ++j) {
    const int64_t v =
        ToTexelFixed(v0 * float(source.height) + (float(j) + 0.5f) * dv) - ((1 << 15) - 128);
    const int y = int(v >> 16);
    const uint32_t wy = uint32_t(v >> 8) & 0xFFu;
    for (int x = first; x <= last; ++x)
      blended[size_t(x - first)] = LerpPixel(TexelAt(source, x, y), TexelAt(source, x, y + 1), wy);
    uint8_t* d = &out.pixels[size_t(j) * out.width * 4];
    for (int i = 0; i < out.width; ++i, d += 4) {
      const size_t at = size_t(column[size_t(i)] - first);
      Store(d, LerpPixel(blended[at], blended[at + 1], weight[size_t(i)]));
    }
  }
}

void RasterTriangles(SoftImage& target, const ClipBox& clip, const Vertex* vertices, int n,
                     const int* indices, int ni, const SoftImage* texture) {
  INK_CHECK(clip.x0 >= 0 && clip.y0 >= 0 && clip.x1 <= target.width && clip.y1 <= target.height);
  if (clip.x1 <= clip.x0 || clip.y1 <= clip.y0) return;
  if (texture && (texture->width <= 0 || texture->height <= 0)) texture = nullptr;
  if (ni > 0) {
    for (int k = 0; k + 2 < ni; k += 3) {
      INK_CHECK(indices[k] >= 0 && indices[k] < n && indices[k + 1] >= 0 && indices[k + 1] < n &&
                indices[k + 2] >= 0 && indices[k + 2] < n);
      const Vertex* corners[4] = {&vertices[indices[k]], &vertices[indices[k + 1]],
                                  &vertices[indices[k + 2]], nullptr};
      // A quad as AppendQuad makes it, (a, b, c) then (a, c, d): drawn in one pass.
      if (k + 5 < ni && indices[k + 3] == indices[k] && indices[k + 4] == indices[k + 2]) {
        INK_CHECK(indices[k + 5] >= 0 && indices[k + 5] < n);
        corners[3] = &vertices[indices[k + 5]];
        if (IsFlatParallelogram(corners)) {
          DrawConvex(target, clip, corners, 4, texture);
          k += 3;
          continue;
        }
      }
      DrawConvex(target, clip, corners, 3, texture);
    }
  } else {
    for (int k = 0; k + 2 < n; k += 3) {
      const Vertex* corners[3] = {&vertices[k], &vertices[k + 1], &vertices[k + 2]};
      DrawConvex(target, clip, corners, 3, texture);
    }
  }
}

}  // namespace ink
