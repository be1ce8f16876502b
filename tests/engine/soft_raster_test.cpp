// The software rasteriser against plain references: which pixel centres a triangle covers
// (checked pixel by pixel with exact edge functions), shapes sharing edges drawing each pixel
// once, the blend, texture sampling and the clip.
#include "engine/render/backend/soft_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace ink {
namespace {

constexpr Color kWhite{1, 1, 1, 1};

struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

Px At(const SoftImage& image, int x, int y) {
  const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << p.r << "," << p.g << "," << p.b << "," << p.a;
}

SoftImage Blank(int w, int h, Color color = {0, 0, 0, 1}) {
  SoftImage image;
  image.Resize(w, h);
  FillImage(image, color);
  return image;
}

ClipBox Whole(const SoftImage& image) {
  return {0, 0, image.width, image.height};
}

void Draw(SoftImage& target, const std::vector<Vertex>& v, const SoftImage* texture = nullptr,
          const std::vector<int>& indices = {}) {
  RasterTriangles(target, Whole(target), v.data(), int(v.size()), indices.data(),
                  int(indices.size()), texture);
}

std::vector<Vertex> Triangle(Vec2 a, Vec2 b, Vec2 c, Color color = kWhite) {
  return {{a, color, {}}, {b, color, {}}, {c, color, {}}};
}

// The rule written the slow way: a centre is inside when every edge function (in 1/256 px, as
// the rasteriser rounds corners) is positive, or zero on a top or left edge.
bool CentreInside(Vec2 a, Vec2 b, Vec2 c, int x, int y) {
  auto fix = [](float v) { return std::llround(double(v) * 256); };
  int64_t X[3] = {fix(a.x), fix(b.x), fix(c.x)}, Y[3] = {fix(a.y), fix(b.y), fix(c.y)};
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
  if (area == 0) return false;
  if (area < 0) std::swap(X[1], X[2]), std::swap(Y[1], Y[2]);
  const int64_t px = int64_t(x) * 256 + 128, py = int64_t(y) * 256 + 128;
  for (int k = 0; k < 3; ++k) {
    int64_t dx = X[(k + 1) % 3] - X[k], dy = Y[(k + 1) % 3] - Y[k];
    int64_t e = dx * (py - Y[k]) - dy * (px - X[k]);
    bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    if (e < 0 || (e == 0 && !topLeft)) return false;
  }
  return true;
}

struct Tri {
  const char* what;
  Vec2 a, b, c;
};

void ExpectCoverageMatchesReference(const Tri& t) {
  SCOPED_TRACE(t.what);
  SoftImage image = Blank(64, 48);
  Draw(image, Triangle(t.a, t.b, t.c));
  int wrong = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      bool drawn = At(image, x, y).r == 255;
      if (drawn != CentreInside(t.a, t.b, t.c, x, y) && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << (drawn ? " drawn" : " missed");
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(SoftRaster, CoversExactlyThePixelCentresInside) {
  for (const Tri& t : std::vector<Tri>{
           {"whole-pixel corners", {4, 4}, {40, 6}, {10, 30}},
           {"the other winding", {4, 4}, {10, 30}, {40, 6}},
           {"corners on pixel centres", {4.5f, 4.5f}, {40.5f, 4.5f}, {4.5f, 30.5f}},
           {"flat top and bottom", {2.5f, 10.5f}, {50.5f, 10.5f}, {20.5f, 40.5f}},
           {"vertical edges through centres", {8.5f, 2}, {8.5f, 40}, {30.5f, 20}},
           {"a sliver", {1, 1}, {60, 3.2f}, {1, 1.6f}},
           {"steep and thin", {30.1f, -5}, {31.3f, 60}, {30.6f, 60}},
           {"mostly off the picture", {-500, -300}, {40, 20}, {-200, 900}},
           {"far off", {-1e7f, 10}, {1e7f, 12}, {0, 30}},
           {"smaller than a pixel", {10.2f, 10.2f}, {10.8f, 10.3f}, {10.4f, 10.9f}},
       }) {
    ExpectCoverageMatchesReference(t);
  }
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-20, 84), y(-20, 68);
  std::uniform_int_distribution<int> snap(0, 2);
  auto point = [&] {
    Vec2 p{x(rng), y(rng)};
    if (snap(rng) == 0) p = {std::floor(p.x) + 0.5f, std::floor(p.y) + 0.5f};  // ties
    return p;
  };
  for (int i = 0; i < 200; ++i) {
    Tri t{"random", point(), point(), point()};
    ExpectCoverageMatchesReference(t);
    if (HasFailure()) break;
  }
}

TEST(SoftRaster, DegenerateTrianglesDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Tri& t : std::vector<Tri>{
           {"a line", {2, 2}, {30, 30}, {16, 16}},
           {"a point", {10, 10}, {10, 10}, {10, 10}},
           {"not a number", {nan, 3}, {20, nan}, {nan, nan}},
       }) {
    SCOPED_TRACE(t.what);
    SoftImage image = Blank(32, 32);
    Draw(image, Triangle(t.a, t.b, t.c));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(At(image, x, y), (Px{0, 0, 0, 255}));
  }
}

// A translucent fan and strip: a pixel drawn twice would come out brighter, a gap black.
TEST(SoftRaster, ShapesSharingEdgesBlendEachPixelOnce) {
  SoftImage image = Blank(96, 96);
  const Color half{1, 1, 1, 0.5f};
  std::vector<Vertex> fan;
  const Vec2 centre{40.3f, 41.7f};
  const int kSpokes = 37;
  std::vector<Vec2> rim;
  for (int k = 0; k < kSpokes; ++k) {
    float a = 6.2831853f * k / kSpokes + 0.1f;
    rim.push_back(centre + Vec2{std::cos(a), std::sin(a)} * 33.0f);
  }
  for (int k = 0; k < kSpokes; ++k) {
    for (Vertex v : Triangle(centre, rim[k], rim[(k + 1) % kSpokes], half)) fan.push_back(v);
  }
  Draw(image, fan);
  int inside = 0;
  for (int y = 0; y < 96; ++y) {
    for (int x = 0; x < 96; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      bool deep = true;  // inside the rim by a safe margin
      for (int k = 0; k < kSpokes; ++k) {
        Vec2 e = rim[(k + 1) % kSpokes] - rim[k];
        Vec2 n = Vec2{e.y, -e.x} / std::sqrt(e.x * e.x + e.y * e.y);
        if ((p.x - rim[k].x) * n.x + (p.y - rim[k].y) * n.y > -0.01f) deep = false;
      }
      int r = At(image, x, y).r;
      ASSERT_TRUE(r == 0 || r == 128) << "pixel " << x << "," << y << " is " << r;
      if (deep) {
        ++inside;
        ASSERT_EQ(r, 128) << "gap at " << x << "," << y;
      }
    }
  }
  EXPECT_GT(inside, 3000);
}

// 4x4 texels: a checkerboard of white and black with one red corner, all opaque.
SoftImage Checker() {
  SoftImage tex;
  tex.Resize(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      uint8_t c = (x + y) % 2 ? 255 : 0;
      uint8_t* p = &tex.pixels[(y * 4 + x) * 4];
      p[0] = p[1] = p[2] = c, p[3] = 255;
    }
  }
  tex.pixels[0] = 255, tex.pixels[1] = tex.pixels[2] = 0;  // top-left texel red
  return tex;
}

// A quad as the shape helpers build it: four corners, two triangles through the diagonal.
void DrawQuad(SoftImage& target, Vec2 topLeft, Vec2 size, float turn, Color tint,
              const SoftImage* texture, bool asOneMesh = true) {
  Vec2 mid = topLeft + size * 0.5f;
  Vec2 local[4] = {{-size.x / 2, -size.y / 2},
                   {size.x / 2, -size.y / 2},
                   {size.x / 2, size.y / 2},
                   {-size.x / 2, size.y / 2}};
  Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<Vertex> v;
  for (int k = 0; k < 4; ++k) {
    Vec2 p{local[k].x * std::cos(turn) - local[k].y * std::sin(turn),
           local[k].x * std::sin(turn) + local[k].y * std::cos(turn)};
    v.push_back({mid + p, tint, uv[k]});
  }
  if (asOneMesh) {
    Draw(target, v, texture, {0, 1, 2, 0, 2, 3});
  } else {  // the same two triangles, each on its own
    Draw(target, {v[0], v[1], v[2]}, texture);
    Draw(target, {v[0], v[2], v[3]}, texture);
  }
}

TEST(SoftRaster, QuadsDrawTheSamePixelsAsTheirTwoTriangles) {
  const SoftImage tex = Checker();
  struct Case {
    const char* what;
    Vec2 at, size;
    float turn;
    Color tint;
    bool textured;
  } cases[] = {
      {"upright, untextured", {3.5f, 4.25f}, {30, 20}, 0, {0.2f, 0.6f, 1, 0.7f}, false},
      {"turned, untextured", {10, 8}, {30, 20}, 0.4f, {1, 0.5f, 0, 0.6f}, false},
      {"upright, scaled texture", {5.3f, 2.7f}, {37, 29}, 0, kWhite, true},
      {"turned texture, tinted", {12, 9}, {28, 22}, 2.2f, {0.5f, 1, 0.5f, 0.8f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoftImage one = Blank(64, 48, {0.1f, 0.2f, 0.3f, 1}), two = one;
    DrawQuad(one, c.at, c.size, c.turn, c.tint, c.textured ? &tex : nullptr, true);
    DrawQuad(two, c.at, c.size, c.turn, c.tint, c.textured ? &tex : nullptr, false);
    // The same pixels covered; colours alike but for the rounding of texture coordinates
    // (each triangle has its own plane through its corners).
    const Px background = At(Blank(1, 1, {0.1f, 0.2f, 0.3f, 1}), 0, 0);
    int differ = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        Px a = At(one, x, y), b = At(two, x, y);
        bool covered = a != background, alike = b != background;
        int slack = c.textured ? 2 : 0;
        if (covered != alike || std::abs(a.r - b.r) > slack || std::abs(a.g - b.g) > slack ||
            std::abs(a.b - b.b) > slack) {
          if (++differ <= 3) ADD_FAILURE() << "pixel " << x << "," << y << ": " << a << " vs " << b;
        }
      }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_NE(At(one, int(c.at.x + c.size.x / 2), int(c.at.y + c.size.y / 2)),
              (Px{26, 51, 77, 255}))
        << "the quad was drawn at all";
  }
}

TEST(SoftRaster, BlendsSourceOverWithStraightAlpha) {
  struct Case {
    const char* what;
    Color under, over;
    Px want;
  } cases[] = {
      {"opaque replaces", {0, 0, 1, 1}, {1, 0, 0, 1}, {255, 0, 0, 255}},
      {"half over blue", {0, 0, 1, 1}, {1, 0, 0, 0.5f}, {128, 0, 127, 255}},
      {"a quarter of white over black", {0, 0, 0, 1}, {1, 1, 1, 0.25f}, {64, 64, 64, 255}},
      {"over a clear picture the alpha adds up",
       {0, 0, 0, 0},
       {1, 1, 1, 0.5f},
       {128, 128, 128, 128}},
      {"over half alpha", {0, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 128, 0, 192}},
      {"fully clear leaves it", {0.2f, 0.4f, 0.6f, 1}, {1, 1, 1, 0}, {51, 102, 153, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoftImage image = Blank(8, 8, c.under);
    Draw(image, Triangle({-1, -1}, {20, -1}, {-1, 20}, c.over));
    EXPECT_EQ(At(image, 2, 2), c.want);
  }
}

TEST(SoftRaster, TexturesAreCopiedAtTheirSizeAndFilteredWhenScaled) {
  const SoftImage tex = Checker();
  {
    // At its own size but half a pixel off the grid: still only the texels' own colours.
    SoftImage image = Blank(16, 16, {0, 0, 1, 1});
    DrawQuad(image, {4.5f, 4.5f}, {4, 4}, 0, kWhite, &tex);
    for (int y = 4; y < 9; ++y) {
      for (int x = 4; x < 9; ++x) {
        Px p = At(image, x, y);
        EXPECT_TRUE(p == (Px{255, 255, 255, 255}) || p == (Px{0, 0, 0, 255}) ||
                    p == (Px{255, 0, 0, 255}) || p == (Px{0, 0, 255, 255}))
            << "pixel " << x << "," << y << " is " << p;
      }
    }
    EXPECT_EQ(At(image, 4, 4), (Px{255, 0, 0, 255}));  // the red texel, not smeared
    EXPECT_EQ(At(image, 5, 4), (Px{255, 255, 255, 255}));
  }
  {
    // Five times its size, so some pixel centres fall on texel centres: those keep the texel's
    // colour, between them it is a blend, and past the outer centres it holds the edge texel.
    SoftImage image = Blank(32, 32);
    DrawQuad(image, {0, 0}, {20, 20}, 0, kWhite, &tex);
    EXPECT_EQ(At(image, 0, 0), (Px{255, 0, 0, 255}));      // clamped at the corner
    EXPECT_EQ(At(image, 7, 2), (Px{255, 255, 255, 255}));  // texel (1, 0)'s centre
    EXPECT_EQ(At(image, 12, 2), (Px{0, 0, 0, 255}));       // texel (2, 0)'s centre
    EXPECT_NEAR(At(image, 9, 2).r, 153, 3);                // 0.4 of the way from 1 to 2
    EXPECT_EQ(At(image, 25, 25), (Px{0, 0, 0, 255}));      // outside the quad
  }
  {
    // The vertex colour multiplies the texel.
    SoftImage image = Blank(16, 16);
    DrawQuad(image, {0, 0}, {4, 4}, 0, {0.5f, 1, 0.5f, 1}, &tex);
    EXPECT_EQ(At(image, 1, 0), (Px{128, 255, 128, 255}));  // a white texel, tinted
    EXPECT_EQ(At(image, 0, 0), (Px{128, 0, 0, 255}));      // the red one
  }
}

// Texels of every alpha, tinted and blended over a colour: each pixel as the formula says.
TEST(SoftRaster, TranslucentTexelsTintAndBlendOneByOne) {
  SoftImage tex;
  tex.Resize(9, 1);
  const int alphas[9] = {0, 1, 64, 127, 128, 200, 254, 255, 90};
  for (int x = 0; x < 9; ++x) {
    uint8_t* p = &tex.pixels[x * 4];
    p[0] = uint8_t(20 * x), p[1] = 255, p[2] = uint8_t(250 - 25 * x), p[3] = uint8_t(alphas[x]);
  }
  const Color tint{1, 0.5f, 1, 1};  // green halved: 128 / 255
  SoftImage image = Blank(12, 3, {0, 0, 1, 1});
  DrawQuad(image, {1, 1}, {9, 1}, 0, tint, &tex);
  auto div255 = [](int v) { return (v + 127) / 255; };
  for (int x = 0; x < 9; ++x) {
    SCOPED_TRACE(x);
    const int a = alphas[x];
    const int src[3] = {20 * x, div255(255 * 128), 250 - 25 * x};
    const int dst[3] = {0, 0, 255};
    Px want{div255(src[0] * a + dst[0] * (255 - a)), div255(src[1] * a + dst[1] * (255 - a)),
            div255(src[2] * a + dst[2] * (255 - a)), 255};
    Px got = At(image, 1 + x, 1);
    EXPECT_NEAR(got.r, want.r, 1);
    EXPECT_NEAR(got.g, want.g, 1);
    EXPECT_NEAR(got.b, want.b, 1);
    EXPECT_EQ(got.a, 255);
  }
  EXPECT_EQ(At(image, 0, 1), (Px{0, 0, 255, 255}));  // beside the quad
  EXPECT_EQ(At(image, 10, 1), (Px{0, 0, 255, 255}));
}

TEST(SoftRaster, ColoursFollowTheVertices) {
  // A vertical gradient (one colour a row) and a horizontal one (a colour a pixel).
  SoftImage image = Blank(64, 64);
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  std::vector<Vertex> down = {{{0, 0}, red, {}}, {{64, 0}, red, {}},   {{64, 64}, blue, {}},
                              {{0, 0}, red, {}}, {{64, 64}, blue, {}}, {{0, 64}, blue, {}}};
  Draw(image, down);
  for (int y : {0, 16, 31, 63}) {
    SCOPED_TRACE(y);
    float t = (y + 0.5f) / 64;
    EXPECT_NEAR(At(image, 5, y).r, 255 * (1 - t), 1);
    EXPECT_NEAR(At(image, 5, y).b, 255 * t, 1);
    EXPECT_EQ(At(image, 60, y), At(image, 5, y));
  }
  std::vector<Vertex> across = {{{0, 0}, red, {}}, {{64, 0}, blue, {}},  {{64, 64}, blue, {}},
                                {{0, 0}, red, {}}, {{64, 64}, blue, {}}, {{0, 64}, red, {}}};
  Draw(image, across);
  for (int x : {0, 20, 47, 63}) {
    SCOPED_TRACE(x);
    float t = (x + 0.5f) / 64;
    EXPECT_NEAR(At(image, x, 30).r, 255 * (1 - t), 1);
    EXPECT_NEAR(At(image, x, 30).b, 255 * t, 1);
  }
}

TEST(SoftRaster, DrawsOnlyInsideTheClip) {
  SoftImage image = Blank(32, 24);
  const ClipBox clip{5, 6, 20, 11};
  std::vector<Vertex> v = Triangle({-100, -100}, {200, -100}, {-100, 200});
  RasterTriangles(image, clip, v.data(), 3, nullptr, 0, nullptr);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool in = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
      ASSERT_EQ(At(image, x, y).r, in ? 255 : 0) << x << "," << y;
    }
  }
  SoftImage untouched = Blank(8, 8);
  RasterTriangles(untouched, {3, 3, 3, 7}, v.data(), 3, nullptr, 0, nullptr);  // empty clip
  EXPECT_EQ(At(untouched, 3, 3), (Px{0, 0, 0, 255}));
}

TEST(SoftRaster, FillReachesEveryPixel) {
  for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {33, 17}}) {
    SoftImage image;
    image.Resize(w, h);
    FillImage(image, {0.2f, 0.4f, 0.6f, 1});
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(At(image, x, y), (Px{51, 102, 153, 255}));
  }
}

}  // namespace
}  // namespace ink
