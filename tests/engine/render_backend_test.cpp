// The drawing layer, checked by its pixels: the software backend renders with no display, and
// each test reads back chosen points with a tolerance.
#include "engine/render/backend/render_backend.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/backend/frame_pacer.h"
#include "engine/render/backend/picture_decoder.h"
#include "engine/render/backend/prescaled_copies.h"
#include "engine/render/backend/sdl_window_backend.h"
#include "engine/render/backend/svg_gradient_units.h"
#include "engine/render/backend/text_renderer.h"
#include "engine/render/backend/texture_cache.h"
#include "engine/render/backend/utf8.h"
#include "tests/support/files.h"

namespace ink {
namespace {

// Draws small scenes and compares chosen pixels with the colours the geometry predicts, then
// checks the helpers around drawing: texture cache, picture decoder, SVG readers, text, UTF-8 and
// frame pacing. The fixture tests start on a fresh 320 by 180 backend whose first frame is already
// open, so a test can draw at once, read the picture back and probe it. A further BeginFrame wipes
// the picture for the next case. EndFrame matters where frames are counted, as for the statistics
// and the age of prescaled copies. Pure functions are run over tables of input and expected
// result.
constexpr Color kBackground{0.1f, 0.1f, 0.15f, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Rounds to the nearest byte after clamping, so kBackground becomes 26, 26, 38 and a half-strength
// channel becomes 128. The tolerances in the tests are in these byte steps.
int Byte(float c) {
  return static_cast<int>(std::lround(Clamp01(c) * 255));
}

// Within `tolerance` of `expected` on each of r, g, b (0..255).
::testing::AssertionResult ColorNear(const RgbaImage& image, int x, int y, Color expected,
                                     int tolerance = 6) {
  // Alpha is not compared. The first channel out of range ends the check, but the message shows
  // all three so the real colour can be seen.
  RgbaImage::Rgba got = image.At(x, y);
  int want[3] = {Byte(expected.r), Byte(expected.g), Byte(expected.b)};
  int have[3] = {got.r, got.g, got.b};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(want[i] - have[i]) > tolerance) {
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") is " << have[0] << "," << have[1] << ","
             << have[2] << ", want " << want[0] << "," << want[1] << "," << want[2] << " ±"
             << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

// The tolerance is tight so that even a faint bleed of ink counts as not background. CountInk
// relies on this to notice stray antialiased pixels.
bool IsBackground(const RgbaImage& image, int x, int y) {
  return ColorNear(image, x, y, kBackground, 2);
}

// The macro has to come from the build. Callers append paths that begin with a slash or hand the
// directory to TextureCache.
std::string DataDir() {
  return INKFALL_TEST_DATA_DIR;
}

// Each test gets its own backend, so textures, clips and statistics never carry over from one test
// to the next. A failed ASSERT in SetUp keeps the test body from running on a null backend.
class SoftwareRender : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendDef def;
    def.width = 320;
    def.height = 180;
    backend = CreateRenderBackend(BackendKind::Software, def);
    ASSERT_NE(backend, nullptr);
    // The first frame is opened here, which is why many tests draw without a BeginFrame of their
    // own.
    backend->BeginFrame(kBackground);
  }
  RgbaImage Read() {
    RgbaImage image;
    // EXPECT rather than ASSERT, because ASSERT returns with no value and this function must
    // return an image. On failure the caller goes on with whatever image it has, and the failure
    // is still recorded.
    EXPECT_TRUE(backend->ReadPixels(image));
    return image;
  }
  std::unique_ptr<RenderBackend> backend;
};

TEST_F(SoftwareRender, ClearsToTheColourAndReportsItsSize) {
  EXPECT_EQ(backend->Size(), (PixelSize{320, 180}));
  RgbaImage image = Read();
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 180);
  EXPECT_TRUE(ColorNear(image, 0, 0, kBackground, 1));
  // The last pixel of a 320 by 180 picture, so a clear that stops one row or column short is
  // caught.
  EXPECT_TRUE(ColorNear(image, 319, 179, kBackground, 1));
  backend->EndFrame();
  // The second frame uses another colour to prove that the clear replaces the old picture and does
  // not keep the first frame's colour.
  backend->BeginFrame(kRed);
  EXPECT_TRUE(ColorNear(Read(), 160, 90, kRed, 1));
}

TEST_F(SoftwareRender, FilledCircleCoversItsRadiusOnly) {
  backend->DrawCircle({100, 90}, 40, kRed);
  RgbaImage image = Read();
  // The points stay at least about two pixels from the 40 px edge, so antialiasing cannot decide
  // the result. For example (73, 117) is 27 px off on both axes, 38.2 px from the centre, while
  // (131, 121) is 31 px off on both, 43.8 px away. The last point is the corner of the bounding
  // box, which a square would fill.
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {
      {100, 90, true},  {137, 90, true},  {100, 53, true},   {73, 117, true},  // 38 px out
      {143, 90, false}, {100, 46, false}, {131, 121, false}, {60, 50, false},  // past 40 px
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    if (c.inside) {
      EXPECT_TRUE(ColorNear(image, c.x, c.y, kRed));
    } else {
      EXPECT_TRUE(IsBackground(image, c.x, c.y));
    }
  }
}

TEST_F(SoftwareRender, ThickPolylineHasRoundJoinsAndCaps) {
  // An L: right along y = 60, then down along x = 200; 20 px wide.
  const Vec2 points[] = {{60, 60}, {200, 60}, {200, 150}};
  PolylineStyle style;
  style.startWidth = style.endWidth = 20;
  style.startColor = style.endColor = kRed;
  backend->DrawPolyline(points, style);
  RgbaImage image = Read();
  // The half width is 10 px. The outer corner point lies 6 px right of and 6 px above the bend at
  // (200, 60), beyond the end of both straight legs, yet 8.5 px from the bend, so only a round
  // join fills it. The next one is 9 px off each way, 12.7 px from the bend, and would be filled
  // by a mitred corner. The caps work the same way: 7 px beyond an end is filled, 12 or 13 px is
  // not.
  struct Case {
    const char* what;
    int x, y;
    bool filled;
  } cases[] = {
      {"on the first leg", 130, 60, true},
      {"first leg edge", 130, 68, true},
      {"off the first leg", 130, 74, false},
      {"on the second leg", 200, 110, true},
      {"off the second leg", 214, 110, false},
      {"outer corner, only the round join reaches", 206, 54, true},
      {"square corner beyond the round join", 209, 51, false},
      {"inside the bend", 192, 68, true},
      {"round start cap", 53, 60, true},
      {"past the start cap", 48, 60, false},
      {"round end cap", 200, 157, true},
      {"past the end cap", 200, 163, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.filled) {
      EXPECT_TRUE(ColorNear(image, c.x, c.y, kRed));
    } else {
      EXPECT_TRUE(IsBackground(image, c.x, c.y));
    }
  }
}

TEST_F(SoftwareRender, TranslucentPolylineBlendsOnceAtItsJoins) {
  // Overlapping pieces at a bend would blend twice and show darker spots.
  backend->BeginFrame(kWhite);
  const Vec2 points[] = {{40, 40}, {160, 40}, {200, 140}, {290, 60}};
  PolylineStyle style;
  style.startWidth = style.endWidth = 24;
  style.startColor = style.endColor = Color{0, 0, 1, 0.5f};
  backend->DrawPolyline(points, style);
  RgbaImage image = Read();
  // Half-opaque blue over white leaves red and green at 0.5, byte 128. A second blend would bring
  // them down to 0.25, byte 64, far outside the tolerance of 4.
  const Color once{0.5f, 0.5f, 1, 1};
  EXPECT_TRUE(ColorNear(image, 100, 40, once, 4));  // mid-leg
  // Probes a 5 by 5 grid around both inner points. The furthest probe is 8.5 px from the bend,
  // inside the 12 px half width, so all of them must be covered, and covered once.
  for (int dy = -6; dy <= 6; dy += 3) {
    for (int dx = -6; dx <= 6; dx += 3) {
      SCOPED_TRACE(::testing::Message() << "around the joins " << dx << "," << dy);
      EXPECT_TRUE(ColorNear(image, 160 + dx, 40 + dy, once, 4));
      EXPECT_TRUE(ColorNear(image, 200 + dx, 140 + dy, once, 4));
    }
  }
}

TEST_F(SoftwareRender, PolylineGradientAndTaperFollowTheLength) {
  // The line is 280 px long, so its half is at x = 160. If the gradient ran by point index
  // instead, the middle point at x = 60 would be the half and x = 160 would already be about 71
  // percent blue.
  const Vec2 points[] = {{20, 90}, {60, 90}, {300, 90}};  // uneven spacing on purpose
  PolylineStyle style;
  style.startWidth = 4;
  style.endWidth = 40;
  style.startColor = kRed;
  style.endColor = kBlue;
  style.roundCaps = false;
  backend->DrawPolyline(points, style);
  RgbaImage image = Read();
  EXPECT_TRUE(ColorNear(image, 22, 90, kRed, 12));
  EXPECT_TRUE(ColorNear(image, 297, 90, kBlue, 12));
  EXPECT_TRUE(ColorNear(image, 160, 90, Color{0.5f, 0, 0.5f, 1}, 12));  // halfway by length
  // At x = 22 the line is 4 + 36 * 2 / 280, about 4.3 px wide, so 6 px below the centre is empty.
  // At x = 297 it is about 39.6 px wide, so 16 px below the centre is still inside.
  EXPECT_TRUE(IsBackground(image, 22, 96));                             // thin at the start
  EXPECT_TRUE(ColorNear(image, 297, 106, kBlue, 12));                   // wide at the end
  EXPECT_TRUE(IsBackground(image, 16, 90));  // flat end: nothing before it
  EXPECT_TRUE(IsBackground(image, 304, 90));

  // Colours given per point win over the start/end pair.
  backend->BeginFrame(kBackground);
  // One colour per point. The first leg runs from blue to blue, so x = 40 must be pure blue, where
  // the start and end pair still set in the style would give red.
  const Color perPoint[] = {kBlue, kBlue, kRed};
  style.colors = perPoint;
  backend->DrawPolyline(points, style);
  image = Read();
  EXPECT_TRUE(ColorNear(image, 40, 90, kBlue, 12));
  EXPECT_TRUE(ColorNear(image, 297, 90, kRed, 12));
}

// A line with no length has no direction to widen along, so one point and a run of equal points
// both come down to a round dot as wide as the line. Here the radius is 8 px, so 10 px below the
// centre is clear. The empty list has no pixel of its own to check; the call just has to return
// without harm.
TEST_F(SoftwareRender, DegeneratePolylinesDrawWhatIsLeft) {
  const Vec2 one[] = {{80, 90}};
  const Vec2 repeated[] = {{200, 90}, {200, 90}, {200, 90}};
  PolylineStyle style;
  style.startWidth = style.endWidth = 16;
  style.startColor = style.endColor = kRed;
  backend->DrawPolyline(one, style);
  backend->DrawPolyline(repeated, style);
  backend->DrawPolyline({}, style);
  RgbaImage image = Read();
  EXPECT_TRUE(ColorNear(image, 80, 90, kRed));  // a single point is a dot
  EXPECT_TRUE(ColorNear(image, 200, 90, kRed));
  EXPECT_TRUE(IsBackground(image, 80, 100));
}

TEST_F(SoftwareRender, RoundedRectLeavesItsCornersClearAndRunsItsGradient) {
  // The rectangle spans x 40 to 240 and y 30 to 150, and each corner arc has its centre 30 px in
  // from both sides. Pixel (42, 32) is 28 px off that centre on both axes, 39.6 px away, so it is
  // clear. Pixel (52, 42) is 25.5 px away and filled, and being 12 px down of 120 it is a tenth of
  // the way from red to blue.
  const PixelRect rect{40, 30, 200, 120};
  backend->DrawRoundedRect(rect, 30, kRed, kBlue);
  RgbaImage image = Read();
  EXPECT_TRUE(IsBackground(image, 42, 32));  // each corner, just inside the bounding box
  EXPECT_TRUE(IsBackground(image, 237, 32));
  EXPECT_TRUE(IsBackground(image, 237, 147));
  EXPECT_TRUE(IsBackground(image, 42, 147));
  EXPECT_TRUE(IsBackground(image, 38, 90));                            // outside the sides
  EXPECT_TRUE(ColorNear(image, 41, 90, Color{0.5f, 0, 0.5f, 1}, 10));  // side, halfway down
  EXPECT_TRUE(ColorNear(image, 140, 31, kRed, 10));
  EXPECT_TRUE(ColorNear(image, 140, 148, kBlue, 10));
  EXPECT_TRUE(ColorNear(image, 52, 42, Color{0.9f, 0, 0.1f, 1}, 12));  // inside the arc
}

TEST_F(SoftwareRender, RingFillsOnlyItsBand) {
  // The radius is the outer edge and the thickness goes inwards, so the band runs from 30 to 40
  // px. Probes at 35 px are filled, and those at 23 and 44 px are not. The last would be filled if
  // the band were centred on the radius.
  backend->DrawRing({80, 90}, 40, 10, kRed);
  // Angles start at the right and, as y grows downwards, turn clockwise. The probe 25 px right and
  // 25 px down is 35.4 px out at 45 degrees, in the middle of the band.
  backend->DrawRing({230, 90}, 40, 10, kBlue, 0, 90);  // a quarter, right round to down
  RgbaImage image = Read();
  EXPECT_TRUE(IsBackground(image, 80, 90));
  EXPECT_TRUE(ColorNear(image, 115, 90, kRed));
  EXPECT_TRUE(ColorNear(image, 80, 55, kRed));
  EXPECT_TRUE(IsBackground(image, 124, 90));
  EXPECT_TRUE(IsBackground(image, 103, 90));
  EXPECT_TRUE(ColorNear(image, 230 + 25, 90 + 25, kBlue));  // 45 degrees, below right
  EXPECT_TRUE(IsBackground(image, 230 - 25, 90 - 25));      // the other three quarters empty
  EXPECT_TRUE(IsBackground(image, 230 + 25, 90 - 25));
}

TEST_F(SoftwareRender, ClipRectanglesNestAndPop) {
  // The probes tell intersection from replacement: (170, 45) is inside the second rectangle but
  // outside the first, and (90, 45) is the other way round. Both must stay background.
  backend->PushClip({0, 0, 160, 180});
  backend->PushClip({100, 0, 200, 90});  // intersects to x 100..160, y 0..90
  backend->DrawRoundedRect({0, 0, 320, 180}, 0, kRed);
  backend->PopClip();
  backend->DrawCircle({20, 150}, 10, kBlue);   // inside the outer clip
  backend->DrawCircle({250, 150}, 10, kBlue);  // outside it
  backend->PopClip();
  backend->DrawCircle({300, 20}, 10, kBlue);  // no clip left
  // A rectangle of zero size must not be taken to mean no clip. If it were, the red fill that
  // follows would cover the blue circles already drawn and the background probes.
  backend->PushClip({50, 50, 0, 0});          // an empty clip hides everything
  backend->DrawRoundedRect({0, 0, 320, 180}, 0, kRed);
  backend->PopClip();
  // Every push above has its pop, so the depth must return to zero. A clip left on the stack would
  // cut whatever is drawn next.
  EXPECT_EQ(backend->ClipDepth(), 0);
  RgbaImage image = Read();
  EXPECT_TRUE(ColorNear(image, 130, 45, kRed));
  EXPECT_TRUE(IsBackground(image, 90, 45));
  EXPECT_TRUE(IsBackground(image, 170, 45));
  EXPECT_TRUE(IsBackground(image, 130, 95));
  EXPECT_TRUE(ColorNear(image, 20, 150, kBlue));
  EXPECT_TRUE(IsBackground(image, 250, 150));
  EXPECT_TRUE(ColorNear(image, 300, 20, kBlue));
}

// Red, green on top; blue, white below. 16 px a side: SDL's software triangle sampler
// misreads textures only a couple of texels across.
// Red, green / blue, white quarters.
TextureId MakeQuadrants(RenderBackend& backend, int kSide = 16) {
  std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // The two flags select the quarter. Red is set where they are equal, green on the right and
      // blue below, so the top left gets red alone and the bottom right gets all three, which is
      // white. With four different colours, any flip or quarter turn shows in a single probe.
      bool right = x >= kSide / 2, down = y >= kSide / 2;
      uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
      p[0] = right == down ? 255 : 0;
      p[1] = right ? 255 : 0;
      p[2] = down ? 255 : 0;
      p[3] = 255;
    }
  }
  return backend.CreateTexture(kSide, kSide, pixels.data(), 0);
}

TEST_F(SoftwareRender, TexturedQuadsFlipRotateAndTint) {
  TextureId tex = MakeQuadrants(*backend);
  ASSERT_FALSE(tex.IsNull());
  const Color green{0, 1, 0, 1};
  // The quad spans x 100 to 180 and y 50 to 130, so the probe at (110, 60) is well inside its
  // top-left quarter and away from the filtered seams. The quad is square, so the quarter turn
  // covers the same pixels and the same probe serves.
  struct Case {
    const char* what;
    std::array<Vec2, 4> corners;
    bool flipX, flipY;
    Color topLeft;  // what lands in the quad's top-left quarter on screen
  } cases[] = {
      {"plain", QuadCorners({100, 50, 80, 80}), false, false, kRed},
      {"flipX", QuadCorners({100, 50, 80, 80}), true, false, green},
      {"flipY", QuadCorners({100, 50, 80, 80}), false, true, kBlue},
      {"both", QuadCorners({100, 50, 80, 80}), true, true, kWhite},
      // A quarter turn clockwise brings the bottom-left (blue) to the top-left.
      {"turned 90", QuadCorners({100, 50, 80, 80}, 90), false, false, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend->BeginFrame(kBackground);
    backend->DrawQuad(tex, c.corners, kWhite, {0, 0, 1, 1}, c.flipX, c.flipY);
    EXPECT_TRUE(ColorNear(Read(), 110, 60, c.topLeft, 10));
  }
  // Tint multiplies; a uv rectangle picks part of the texture.
  backend->BeginFrame(kBackground);
  // The uv rectangle is x, y, width, height in fractions of the texture, so this picks the white
  // bottom-right quarter. The probe at the quad's centre is where all four colours would meet if
  // the uv were ignored. White times the red tint is red.
  backend->DrawQuad(tex, QuadCorners({100, 50, 80, 80}), Color{1, 0, 0, 1},
                    {0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_TRUE(ColorNear(Read(), 140, 90, kRed, 10));  // white quarter, tinted red, fills it all
}

// A quad held at one size on screen draws, from its second frame, from a copy of its texture
// resampled to that size: the same picture, mirrored the same way, and never older than the
// texture.
TEST_F(SoftwareRender, QuadsHeldAtOneSizeDrawFromACopyThatFollowsTheirTexture) {
  // The first of the three frames draws from the texture itself and the later ones from the copy.
  // All are held to the same expected colours, so a copy that is mirrored or cut differently shows
  // up as a failure on frame 1 or 2.
  TextureId tex = MakeQuadrants(*backend);
  const Color green{0, 1, 0, 1};
  struct Case {
    const char* what;
    bool flipX, flipY;
    PixelRect uv;
    Color topLeft, bottomRight;  // what lands in those quarters of the quad on screen
  } cases[] = {
      {"plain", false, false, {0, 0, 1, 1}, kRed, kWhite},
      {"flipX", true, false, {0, 0, 1, 1}, green, kBlue},
      {"both", true, true, {0, 0, 1, 1}, kWhite, kRed},
      {"right half", false, false, {0.5f, 0, 0.5f, 1}, green, kWhite},
  };
  const PixelRect rect{100.3f, 50.6f, 80.4f, 60.2f};  // not whole pixels, not the texture's size
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int frame = 0; frame < 3; ++frame) {
      backend->BeginFrame(kBackground);
      backend->DrawQuad(tex, QuadCorners(rect), kWhite, c.uv, c.flipX, c.flipY);
      RgbaImage image = Read();
      EXPECT_TRUE(ColorNear(image, 115, 62, c.topLeft, 10)) << "frame " << frame;
      EXPECT_TRUE(ColorNear(image, 165, 100, c.bottomRight, 10)) << "frame " << frame;
      // The quad covers x from 100.3 to 180.7. Neighbouring columns must stay clean, which catches
      // a copy that is placed a whole pixel off or made too large.
      EXPECT_TRUE(IsBackground(image, 99, 80) && IsBackground(image, 182, 80));
      backend->EndFrame();
    }
  }
  // Flips and the uv rectangle are part of what tells one copy from another, so the four cases
  // cannot share one even though their size and texture are the same.
  EXPECT_EQ(backend->Stats().prescaledCopies, 4) << "one copy a case, each in use";

  std::vector<uint8_t> blue(16 * 16 * 4);
  // The buffer starts as zeros, so setting the third and fourth byte of each pixel gives opaque
  // blue.
  for (size_t i = 0; i < blue.size(); i += 4) blue[i + 2] = blue[i + 3] = 255;
  ASSERT_TRUE(backend->UpdateTexture(tex, 0, 0, 16, 16, blue.data(), 0));
  backend->BeginFrame(kBackground);
  backend->DrawQuad(tex, QuadCorners(rect), kWhite);
  EXPECT_TRUE(ColorNear(Read(), 115, 62, kBlue, 10)) << "the texture's new pixels, at once";
  // The update has to discard every copy of the old pixels, and a single draw afterwards is not
  // yet enough to make a new one. That is why the count is zero and not one.
  EXPECT_EQ(backend->Stats().prescaledCopies, 0);
}

// A quad made ready ahead (a scene loading, a hidden panel) draws from its copy on its first
// frame, the same pixels as a copy made by drawing; the copy waits for that first draw however
// long it takes, and is then dropped like any other once unused.
TEST_F(SoftwareRender, AQuadPreparedAheadDrawsFromItsCopyFirstTime) {
  const PixelRect rect{100.3f, 50.6f, 80.4f, 60.2f};
  RgbaImage drawnTwice;
  {
    BackendDef def;
    def.width = 320;
    def.height = 180;
    // A second backend, so that the reference picture comes from a copy made purely by repeated
    // drawing and nothing prepared can leak into it.
    std::unique_ptr<RenderBackend> other = CreateRenderBackend(BackendKind::Software, def);
    TextureId tex = MakeQuadrants(*other);
    for (int frame = 0; frame < 3; ++frame) {
      other->BeginFrame(kBackground);
      other->DrawQuad(tex, QuadCorners(rect), kWhite, {0, 0, 1, 1}, true, false);
      // The last frame is left open so that its pixels can be read back below.
      if (frame < 2) other->EndFrame();
    }
    ASSERT_EQ(other->Stats().prescaledCopies, 1);
    ASSERT_TRUE(other->ReadPixels(drawnTwice));
  }

  TextureId tex = MakeQuadrants(*backend);
  // The corners, uv rectangle and flips must be the same as in the later draw, since a copy
  // belongs to that exact combination. With other values the draw would not find it.
  backend->PrepareQuad(tex, QuadCorners(rect), {0, 0, 1, 1}, true, false);
  EXPECT_EQ(backend->Stats().prescaledCopies, 1);
  // Three times the keep limit, taken from the class's own constant, so the wait stays long enough
  // if the limit changes. An ordinary unused copy would be gone by then.
  for (int64_t frame = 0; frame < 3 * PrescaledCopies::kKeepFrames; ++frame) {
    backend->BeginFrame(kBackground);
    backend->EndFrame();
  }
  EXPECT_EQ(backend->Stats().prescaledCopies, 1) << "kept until first drawn";
  backend->BeginFrame(kBackground);
  backend->DrawQuad(tex, QuadCorners(rect), kWhite, {0, 0, 1, 1}, true, false);
  // Compares every byte with no tolerance, so the prepared copy has to be resampled exactly as the
  // drawn one was.
  EXPECT_EQ(Read().pixels, drawnTwice.pixels);
  backend->EndFrame();
  // The same wait as before the draw, now with the opposite outcome: having been drawn once, the
  // copy loses its exemption and ages out.
  for (int64_t frame = 0; frame < 3 * PrescaledCopies::kKeepFrames; ++frame) {
    backend->BeginFrame(kBackground);
    backend->EndFrame();
  }
  EXPECT_EQ(backend->Stats().prescaledCopies, 0) << "then unused for long enough";
}

// What the layer holds is not drawn again while the layer serves, but the frame it is let go
// (the camera shakes) draws it all: its copies stay while it does.
TEST_F(SoftwareRender, CopiesDrawnIntoTheLayerStayWhileItDoes) {
  const PixelRect rect{100.3f, 50.6f, 80.4f, 60.2f};
  TextureId tex = MakeQuadrants(*backend);
  backend->PrepareQuad(tex, QuadCorners(rect));
  // Runs enough frames for an unused copy to expire, without drawing the quad again. Any copy that
  // survives must be held by something other than use.
  auto idle = [&](bool fromLayer) {
    for (int64_t frame = 0; frame < 3 * PrescaledCopies::kKeepFrames; ++frame) {
      if (fromLayer)
        backend->BeginFrameFromLayer();
      else
        backend->BeginFrame(kBackground);
      backend->EndFrame();
    }
  };
  ASSERT_TRUE(backend->BeginLayer(kBackground));
  backend->DrawQuad(tex, QuadCorners(rect));
  backend->EndLayer();
  idle(true);
  EXPECT_EQ(backend->Stats().prescaledCopies, 1) << "in the layer";
  // Recording a new layer replaces the old one and with it the claim on the copies drawn there.
  // Nothing else uses this copy, so it must be gone after the next wait.
  ASSERT_TRUE(backend->BeginLayer(kBackground));  // a layer without it
  backend->EndLayer();
  idle(true);
  EXPECT_EQ(backend->Stats().prescaledCopies, 0);
}

TEST_F(SoftwareRender, TextureIdsDieWithTheirTexture) {
  // Checks that an id held after its texture is destroyed can be recognised, even when a new
  // texture takes its place. If ids were bare slot numbers, the old one would silently show the
  // new picture.
  TextureId first = MakeQuadrants(*backend);
  EXPECT_EQ(backend->TextureSize(first), (PixelSize{16, 16}));
  backend->DestroyTexture(first);
  EXPECT_FALSE(backend->IsTexture(first));
  EXPECT_EQ(backend->TextureSize(first), (PixelSize{}));
  TextureId second = MakeQuadrants(*backend);
  EXPECT_NE(first, second);  // the slot is reused, the id is not
  EXPECT_FALSE(backend->IsTexture(first));
  EXPECT_EQ(backend->Stats().liveTextures, 1);
  // A stale id draws untextured instead of failing.
  backend->DrawQuad(first, PixelRect{10, 10, 40, 40}, kBlue);
  EXPECT_TRUE(ColorNear(Read(), 30, 30, kBlue));
  const uint8_t pixel[4] = {1, 2, 3, 4};
  EXPECT_FALSE(backend->UpdateTexture(first, 0, 0, 1, 1, pixel, 0));
  // Starting at column 15 and two wide, the update would end at column 17 of a 16 px texture. It
  // must be refused as a whole, not cut to fit.
  EXPECT_FALSE(backend->UpdateTexture(second, 15, 1, 2, 1, pixel, 0));  // runs off the edge
  EXPECT_TRUE(backend->UpdateTexture(second, 1, 1, 1, 1, pixel, 0));
}

TEST_F(SoftwareRender, SvgSpriteDrawnAsAQuadShowsItsColour) {
  // The cache keeps a reference to the backend, so it is declared inside the test and goes away
  // before the fixture's backend does.
  TextureCache cache(*backend, DataDir());
  TextureId dot = cache.Load("sprites/dot.svg", 60);
  ASSERT_FALSE(dot.IsNull());
  EXPECT_FALSE(cache.IsPlaceholder(dot));
  EXPECT_EQ(backend->TextureSize(dot), (PixelSize{64, 64}));  // the bucket at or above 60
  backend->DrawQuad(dot, PixelRect{100, 40, 100, 100});
  RgbaImage image = Read();
  // The expected colour is 46, 143, 240 in bytes. The probe is the centre of the 100 px quad, so
  // it also shows that the 64 px texture is stretched over the whole quad.
  EXPECT_TRUE(ColorNear(image, 150, 90, Color{0x2e / 255.0f, 0x8f / 255.0f, 0xf0 / 255.0f, 1}, 10));
  EXPECT_TRUE(IsBackground(image, 102, 42));  // outside the circle, inside the quad
}

TEST_F(SoftwareRender, SvgIsRasterisedPerSizeBucketKeepingItsShape) {
  TextureCache cache(*backend, DataDir());
  // The requested size is rounded up before the lookup, so 100 and 110 both become 128 and share
  // one texture, while 300 becomes 384. The height follows the 160 by 64 shape and is rounded: 128
  // * 0.4 is 51.2, giving 51, and 384 * 0.4 is 153.6, giving 154.
  TextureId a = cache.Load("sprites/button.svg", 100);
  TextureId b = cache.Load("sprites/button.svg", 110);  // same bucket
  TextureId big = cache.Load("sprites/button.svg", 300);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, big);
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_EQ(backend->TextureSize(a), (PixelSize{128, 51}));  // 160x64 scaled to 128 wide
  EXPECT_EQ(backend->TextureSize(big), (PixelSize{384, 154}));
  // With no size asked for, the picture keeps its own size. Rounding would have turned 160 into
  // 192.
  TextureId natural = cache.Load("sprites/button.svg");
  EXPECT_EQ(backend->TextureSize(natural), (PixelSize{160, 64}));
}

// Decoding ahead gives the same pixels as decoding on the spot, once, and a bad file's line.
TEST(PictureDecoderTest, APictureDecodedAheadIsTheSameAndHandedOverOnce) {
  // The decoder is shared by the whole process, so requests left behind here could be seen by
  // other users of it. The test takes what it asks for and ends with a shutdown.
  PictureDecoder& decoder = PictureDecoder::Shared();
  const std::string coin = DataDir() + "/sprites/ui/coin.svg";
  const DecodedPicture direct = DecodePicture(coin, 64);
  ASSERT_TRUE(direct.error.empty()) << direct.error;
  EXPECT_FALSE(decoder.Take(coin, 64)) << "never asked for";
  // Requests are told apart by path and size. The repeated one must not leave a second result
  // behind, and the one at 32 must stay available after the one at 64 is taken.
  decoder.Request(coin, 64);
  decoder.Request(coin, 64);
  decoder.Request(coin, 32);
  // There is no pause after the request, so Take itself has to see the decode through and not
  // return empty because the work is still under way.
  std::optional<DecodedPicture> ahead = decoder.Take(coin, 64);
  ASSERT_TRUE(ahead);
  EXPECT_EQ(ahead->width, direct.width);
  EXPECT_EQ(ahead->height, direct.height);
  EXPECT_EQ(ahead->rgba, direct.rgba);
  EXPECT_FALSE(decoder.Take(coin, 64)) << "handed over once, though asked for twice";
  ASSERT_TRUE(decoder.Take(coin, 32));
  decoder.Request("/nowhere/at/all.svg", 64);
  // A file that cannot be read still yields a picture, with the reason in its error text. An empty
  // result is kept for things that were never requested or are already taken.
  std::optional<DecodedPicture> missing = decoder.Take("/nowhere/at/all.svg", 64);
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->error.find("cannot read '/nowhere/at/all.svg'"), std::string::npos);
  decoder.Request(coin, 16);
  decoder.Shutdown();
  EXPECT_FALSE(decoder.Requested(coin, 16)) << "shutting down forgets what was asked";
}

TEST(TextureCacheBuckets, RoundUpToPowersOfTwoAndTheHalvesBetween) {
  // Covers both kinds of step: 9 goes to 12, halfway between 8 and 16, and 13 goes on to 16. Exact
  // sizes such as 8 stay as they are, sizes below 8 are raised to 8, large ones stop at 4096, and
  // zero or less gives 0.
  const std::pair<int, int> cases[] = {{0, 0},     {-5, 0},    {1, 8},      {8, 8},
                                       {9, 12},    {13, 16},   {17, 24},    {33, 48},
                                       {100, 128}, {129, 192}, {5000, 4096}};
  for (auto [wanted, bucket] : cases) {
    EXPECT_EQ(TextureCache::SizeBucket(wanted), bucket) << wanted;
  }
}

TEST(SvgSizeReading, TakesWidthAndHeightThenTheViewBox) {
  // Plain numbers and px are accepted in either quote style and in any order. Other units fall
  // back to the third and fourth numbers of the viewBox, which may be separated by spaces or
  // commas. Text with no usable size gives 0 by 0.
  struct Case {
    const char* svg;
    float w, h;
  } cases[] = {
      {R"(<svg width="40" height="20" viewBox="0 0 4 2">)", 40, 20},
      {R"(<svg xmlns="x" viewBox="0 0 30 10">)", 30, 10},
      {R"(<svg width="10em" height="5em" viewBox="0,0,8,4">)", 8, 4},  // unknown units
      {R"(<?xml version="1.0"?><svg  height='12px' width='6px'>)", 6, 12},
      {R"(<svg stroke-width="3" viewBox="0 0 5 5">)", 5, 5},  // "width" inside another name
      {R"(<svg>)", 0, 0},
      {"not svg at all", 0, 0},
  };
  for (const Case& c : cases) {
    SvgSize size = ReadSvgSize(c.svg);
    EXPECT_FLOAT_EQ(size.width, c.w) << c.svg;
    EXPECT_FLOAT_EQ(size.height, c.h) << c.svg;
  }
}

TEST(SvgGradientUnits, BoundingBoxFractionsBecomePercentagesAndNothingElseChanges) {
  // A fraction is multiplied by 100, so 0.275 becomes 27.5%, and spaces around it are dropped.
  // Values that already have a unit stay as they are, and so does a gradient in user space, where
  // 900 is a real coordinate. The id containing a greater-than sign checks that a quoted one does
  // not end the tag early, which would leave y2 unconverted.
  struct Case {
    const char* svg;
    const char* want;
  } cases[] = {
      {R"(<linearGradient id="s" x1="0" y1="0" x2="0" y2="1">)",
       R"(<linearGradient id="s" x1="0%" y1="0%" x2="0%" y2="100%">)"},
      {R"(<radialGradient id='sun' cx='0.5' cy=' 0.25 ' r="0.5" fx="0.4"/>)",
       R"(<radialGradient id='sun' cx='50%' cy='25%' r="50%" fx="40%"/>)"},
      {R"(<linearGradient x1="10%" y2="2px" x2="0.275">)",
       R"(<linearGradient x1="10%" y2="2px" x2="27.5%">)"},
      {R"(<linearGradient gradientUnits="userSpaceOnUse" y2="900">)",
       R"(<linearGradient gradientUnits="userSpaceOnUse" y2="900">)"},
      {R"(<linearGradient gradientUnits="objectBoundingBox" y2="1">)",
       R"(<linearGradient gradientUnits="objectBoundingBox" y2="100%">)"},
      // Only the gradient's own tag: the shapes keep their user-unit numbers.
      {R"(<rect x="1" y="1" r="1"/><linearGradient id="a>b" y2="1"><stop offset="1"/>)",
       R"(<rect x="1" y="1" r="1"/><linearGradient id="a>b" y2="100%"><stop offset="1"/>)"},
      {R"(<linearGradient y2="1")", R"(<linearGradient y2="1")"},  // no tag end: untouched
  };
  for (const Case& c : cases) EXPECT_EQ(GradientFractionsAsPercent(c.svg), c.want) << c.svg;
}

// A sky drawn from red at the top to blue at the bottom, and a radial sun in its middle,
// read back through the loader the game uses.
TEST_F(SoftwareRender, SvgGradientsRunAcrossTheShapeTheyFill) {
  const ScratchDir dir("render");
  std::filesystem::path sky = dir / "sky.svg";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the cache reads it.
  std::ofstream(sky) << R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64">
    <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/>
    </linearGradient>
    <radialGradient id="sun" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#ffffff"
        stop-opacity="0"/></radialGradient></defs>
    <rect width="64" height="64" fill="url(#g)"/>
    <circle cx="32" cy="32" r="8" fill="url(#sun)"/></svg>)svg";
  TextureCache cache(*backend);
  // Drawn at 64 by 64, one texture pixel to one screen pixel, so a probe's y maps straight onto
  // the gradient: y = 16 is a quarter down. If y2 = 1 were taken as one user unit, the ramp would
  // end in the first row and that probe would be plain blue.
  backend->DrawQuad(cache.Load(sky.string(), 64), PixelRect{0, 0, 64, 64});
  RgbaImage image = Read();
  // Column 10 is clear of the sun, which covers x 24 to 40, so these probes see the sky alone.
  EXPECT_TRUE(ColorNear(image, 10, 2, kRed, 24));
  EXPECT_TRUE(ColorNear(image, 10, 61, kBlue, 24));
  EXPECT_TRUE(ColorNear(image, 10, 16, Color{0.75f, 0, 0.25f, 1}, 24));  // a quarter down
  EXPECT_TRUE(ColorNear(image, 32, 32, kWhite, 24)) << "the sun's bright middle";
}

TEST_F(SoftwareRender, UnreadableSpritesShowThePlaceholderAndLogOnce) {
  const ScratchDir dir("render");
  std::filesystem::path bad = dir / "broken.svg";
  std::filesystem::path badPng = dir / "broken.png";
  std::ofstream(bad) << "<svg this is not";
  std::ofstream(badPng) << "no png here";
  TextureCache cache(*backend);
  // One missing file and two that exist but hold no picture, one for each format. The log must
  // tell the two kinds of failure apart and name the path.
  struct Case {
    std::string path;
    const char* says;
  } cases[] = {
      {DataDir() + "/sprites/no_such_sprite.svg", "cannot read"},
      {bad.string(), "cannot decode"},
      {badPng.string(), "cannot decode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A new capture for each case, so that a line logged for an earlier file cannot satisfy this
    // one.
    LogCapture log;
    TextureId tex = cache.Load(c.path, 64);
    EXPECT_TRUE(cache.IsPlaceholder(tex));
    EXPECT_TRUE(log.ContainsSubstring(c.says));
    EXPECT_TRUE(log.ContainsSubstring(c.path));
    log.Clear();
    // The failure is remembered under its path and size, so the second call returns the same id
    // without trying again. Otherwise a sprite loaded every frame would flood the log.
    EXPECT_EQ(cache.Load(c.path, 64), tex);
    EXPECT_TRUE(log.Lines().empty()) << "a known failure logs again";
  }
  backend->DrawQuad(cache.Load(cases[0].path, 64), PixelRect{10, 10, 50, 50});
  // The placeholder is magenta, which makes a missing sprite easy to spot on screen.
  EXPECT_TRUE(ColorNear(Read(), 35, 35, Color{1, 0, 1, 1}));
}

// Counts the pixels that differ from the background on one side of the box edge. Pixels are tested
// by their centres, so a box that ends at a fraction takes in only those at least half covered. An
// empty box with inside set to false counts the whole image.
int CountInk(const RgbaImage& image, const PixelRect& box, bool inside) {
  int count = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      bool in = box.Contains({x + 0.5f, y + 0.5f});
      if (in == inside && !IsBackground(image, x, y)) ++count;
    }
  }
  return count;
}

TEST_F(SoftwareRender, TextDrawsInsideItsBoxForEachAlignment) {
  TextRenderer text(*backend);
  const Vec2 anchor{160, 90};
  struct Case {
    TextAlign align;
    TextVAlign valign;
  } cases[] = {
      {TextAlign::Left, TextVAlign::Top},
      {TextAlign::Center, TextVAlign::Middle},
      {TextAlign::Right, TextVAlign::Bottom},
      {TextAlign::Center, TextVAlign::Baseline},
  };
  // The text mixes tall letters, descenders and accents, so ink reaches towards both the top and
  // the bottom of the line. The measured size is taken once, as alignment may move the box but not
  // change it.
  Vec2 size = text.MeasureText("Jolly ink, déjà vu!", 22);
  ASSERT_GT(size.x, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.align) << "/" << int(c.valign));
    backend->BeginFrame(kBackground);
    PixelRect box = text.DrawText("Jolly ink, déjà vu!", anchor, 22, kWhite, c.align, c.valign);
    EXPECT_FLOAT_EQ(box.w, size.x);
    EXPECT_FLOAT_EQ(box.h, size.y);
    RgbaImage image = Read();
    EXPECT_GT(CountInk(image, box, true), 100);
    // No ink at all may fall outside the returned box, since callers lay out other things around
    // it.
    EXPECT_EQ(CountInk(image, box, false), 0);
    float cx = box.x + box.w / 2;
    switch (c.align) {
      case TextAlign::Left:
        EXPECT_NEAR(box.x, anchor.x, 0.5f);
        break;
      case TextAlign::Center:
        EXPECT_NEAR(cx, anchor.x, 1);
        break;
      case TextAlign::Right:
        EXPECT_NEAR(box.Right(), anchor.x, 0.5f);
        break;
    }
    switch (c.valign) {
      case TextVAlign::Top:
        EXPECT_NEAR(box.y, anchor.y, 0.5f);
        break;
      case TextVAlign::Middle:
        EXPECT_NEAR(box.y + box.h / 2, anchor.y, 1);
        break;
      case TextVAlign::Bottom:
        EXPECT_NEAR(box.Bottom(), anchor.y, 0.5f);
        break;
      case TextVAlign::Baseline:  // the baseline sits most of the way down the line
        // The distance from the top of the box to the anchor is the part of the line above the
        // baseline. A range is used because the exact share depends on the font.
        EXPECT_GT(anchor.y - box.y, box.h * 0.6f);
        EXPECT_LT(anchor.y - box.y, box.h * 0.9f);
        break;
    }
  }
}

TEST_F(SoftwareRender, TextColourAndLines) {
  TextRenderer text(*backend);
  Vec2 one = text.MeasureText("Wide", 20);
  Vec2 two = text.MeasureText("Wide\nWider still", 20);
  EXPECT_GT(two.x, one.x);
  // The factor is a little below two so that the test does not depend on how the font spaces its
  // lines.
  EXPECT_GT(two.y, one.y * 1.8f);
  EXPECT_GT(text.MeasureText("Bold", 20, FontWeight::Bold).x, text.MeasureText("Bold", 20).x);
  TextStyle style;
  style.pixelSize = 40;
  style.color = kRed;
  style.weight = FontWeight::Bold;
  PixelRect box = text.DrawText("I", {100, 40}, style);
  RgbaImage image = Read();
  // The bar of a bold I, half way down: solid red.
  int bestX = -1;
  // Searches one row across the whole box, since the side bearing of the letter depends on the
  // font. Only whether a match exists matters, and bestX stays -1 if there is none.
  for (int x = static_cast<int>(box.x); x < box.Right(); ++x) {
    if (ColorNear(image, x, static_cast<int>(box.y + box.h * 0.45f), kRed, 20)) bestX = x;
  }
  EXPECT_GE(bestX, 0) << "no solid red pixel in the bar";

  // On a baseline, flat-bottomed letters stand on the anchor's row.
  backend->BeginFrame(kBackground);
  const Vec2 anchor{60, 120};
  PixelRect onLine =
      text.DrawText("HEH", anchor, 40, kWhite, TextAlign::Left, TextVAlign::Baseline);
  image = Read();
  // Both start outside the possible range, so if nothing is drawn the checks below fail instead of
  // passing by chance.
  int lowest = -1, leftmost = image.width;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (!IsBackground(image, x, y))
        lowest = std::max(lowest, y), leftmost = std::min(leftmost, x);
    }
  }
  // The baseline is the lower edge of the letters, so with the anchor at y = 120 the last inked
  // row is 119. H and E have flat bottoms; a round letter could dip below the line.
  EXPECT_NEAR(lowest, anchor.y - 1, 1);
  EXPECT_GE(leftmost, anchor.x);  // H's left side bearing, a few pixels
  EXPECT_LE(leftmost, anchor.x + 6);
  EXPECT_GE(leftmost, onLine.x);
}

TEST_F(SoftwareRender, GlyphCacheDoesNotGrowForTextItHasSeen) {
  // Shows that glyphs are stored by character and size but not by colour or position. The red,
  // reordered text adds none, while a change from 24 to 30 px does.
  TextRenderer text(*backend);
  text.DrawText("Score: 1234", {10, 10}, 24, kWhite);
  int glyphs = text.GlyphCount();
  // Counts every texture ever made, so one that is destroyed and made again each frame would still
  // be noticed.
  int64_t textures = backend->Stats().texturesCreated;
  EXPECT_GT(glyphs, 0);
  for (int frame = 0; frame < 3; ++frame) {
    backend->BeginFrame(kBackground);
    text.DrawText("Score: 1234", {10, 10}, 24, kWhite);
    text.DrawText("Score: 4321", {10, 40}, 24, kRed, TextAlign::Right);  // same glyphs, new order
  }
  EXPECT_EQ(text.GlyphCount(), glyphs);
  EXPECT_EQ(backend->Stats().texturesCreated, textures);
  text.DrawText("Score: 1234", {10, 70}, 30, kWhite);  // a new size is new glyphs
  EXPECT_GT(text.GlyphCount(), glyphs);
}

TEST_F(SoftwareRender, MissingFontLogsItsPathAndDrawsNothing) {
  TextRendererDef def;
  def.regularFontPath = "/nowhere/NoSuchFont.ttf";
  LogCapture log;
  // Built after the log capture starts, so the message is caught whether the font is opened here
  // or at the first draw.
  TextRenderer text(*backend, def);
  PixelRect box = text.DrawText("hello", {50, 50}, 20, kWhite);
  // Another size on purpose: the failure belongs to the font file and must not be reported again
  // for each size that is asked for.
  text.DrawText("again", {50, 80}, 24, kWhite);
  EXPECT_EQ(box.w, 0);
  int mentions = 0;
  for (const std::string& line : log.Lines())
    mentions += line.find("/nowhere/NoSuchFont.ttf") != std::string::npos;
  EXPECT_EQ(mentions, 1);
  // The empty box makes this count cover the entire picture, which must still be plain background.
  EXPECT_EQ(CountInk(Read(), {0, 0, 0, 0}, false), 0);
}

TEST(Utf8, DecodesAndMarksBrokenInput) {
  // Valid input joins the payload bits of its bytes: E2 82 AC gives 0x2000 + 0x80 + 0x2C, which is
  // 0x20AC. Each broken sequence loses one byte to a replacement mark and decoding resumes at the
  // next, so a bad four-byte sequence gives four marks and the bracket after a lone C3 survives.
  struct Case {
    std::string bytes;
    std::u32string want;
  } cases[] = {
      {"Ab", U"Ab"},
      {"d\xC3\xA9j\xC3\xA0", U"d\u00E9j\u00E0"},
      {"\xE2\x82\xAC", U"\u20AC"},
      {"\xF0\x9F\x90\x9D", U"\U0001F41D"},
      {"\x80z", U"\uFFFDz"},                              // stray continuation byte
      {"\xC3", U"\uFFFD"},                                // cut off
      {"\xE2\x82", U"\uFFFD\uFFFD"},                      // cut off, then a stray continuation
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xC3(", U"\uFFFD("},
  };
  for (const Case& c : cases) {
    std::u32string got;
    // NextCodepoint moves the position forward itself. It must advance by at least one byte even
    // on broken input, or this loop would not end.
    for (size_t at = 0; at < c.bytes.size();) got.push_back(NextCodepoint(c.bytes, at));
    EXPECT_EQ(got, c.want) << ::testing::PrintToString(c.bytes);
  }
}

TEST_F(SoftwareRender, SavedPngReadsBackWithTheSamePixels) {
  backend->DrawCircle({50, 50}, 20, kRed);
  backend->DrawRoundedRect({200, 100, 60, 40}, 8, Color{0.2f, 0.6f, 0.3f, 1});
  const ScratchDir dir("render");
  std::filesystem::path png = dir / "shot.png";
  ASSERT_TRUE(backend->SavePng(png.string()));
  RgbaImage drawn = Read();
  SDL_Surface* loaded = IMG_Load(png.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // The loaded surface may have any pixel layout. This format puts red, green, blue and alpha in
  // that byte order in memory on every machine, which the indexing below needs.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  EXPECT_EQ(rgba->w, 320);
  EXPECT_EQ(rgba->h, 180);
  // One point in the circle, one on the background and one in the rounded rectangle. They must
  // match exactly, since PNG keeps pixels without loss.
  for (auto [x, y] : {std::pair{50, 50}, std::pair{0, 0}, std::pair{230, 120}}) {
    // Rows are stepped by the pitch, because a surface may pad its rows beyond four bytes a pixel.
    const uint8_t* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
    RgbaImage::Rgba d = drawn.At(x, y);
    EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{d.r, d.g, d.b}))
        << x << "," << y;
  }
  SDL_FreeSurface(rgba);

  LogCapture log;
  // Saving into a folder that does not exist must return false and name the path in the log.
  EXPECT_FALSE(backend->SavePng("/nowhere/at/all/shot.png"));
  EXPECT_TRUE(log.ContainsSubstring("/nowhere/at/all/shot.png"));
}

TEST(NullRender, CountsCallsAndKeepsTextureSizes) {
  auto backend = CreateRenderBackend(BackendKind::Null, BackendDef{});
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->Size(), (PixelSize{1280, 720}));
  backend->BeginFrame(kBackground);
  backend->DrawCircle({10, 10}, 5, kRed);
  backend->DrawRoundedRect({0, 0, 10, 10}, 0, kRed);  // two triangles
  EXPECT_EQ(backend->Stats().frameDrawCalls, 2);
  // The square-cornered rectangle accounts for the two triangles; the circle must add at least
  // eight. The exact number is left open, as it depends on how finely the circle is divided.
  EXPECT_GE(backend->Stats().frameTriangles, 2 + 8);
  backend->EndFrame();
  backend->BeginFrame(kBackground);
  // The frame counters start again at BeginFrame while the totals carry on. The frame count is 1
  // because the second frame has begun but not ended.
  EXPECT_EQ(backend->Stats().frameDrawCalls, 0);
  EXPECT_EQ(backend->Stats().totalDrawCalls, 2);
  EXPECT_EQ(backend->Stats().frames, 1);

  TextureCache cache(*backend, DataDir());
  TextureId star = cache.Load("sprites/star.svg", 32);
  // Textures keep their size even though nothing is drawn, so layout code that asks for it works
  // the same on this backend.
  EXPECT_EQ(backend->TextureSize(star), (PixelSize{32, 32}));
  LogCapture log;
  const ScratchDir dir("render");
  EXPECT_FALSE(backend->SavePng((dir / "null.png").string()));
  EXPECT_TRUE(log.ContainsSubstring("nothing to save"));
}

TEST(FramePacing, HoldsTheBeatAndNeverRushesToCatchUp) {
  FramePacer pacer(60);
  const double p = 1.0 / 60;
  // One pacer runs through the steps in order, so each result depends on those before it. The beat
  // starts at 0 with slots at p, 2p and 3p. The frame at 2p + 0.001 missed its slot slightly and
  // goes out at once, but the next still waits for 3p, hence p - 0.004. At 1.0 s many slots have
  // passed; they are dropped and the next one is 1.0 + p.
  struct Step {
    double now;   // s, when the frame is ready to present
    double wait;  // s the pacer asks for
  } steps[] = {
      {0.000, 0},          // the first frame starts the beat
      {0.005, p - 0.005},  // early: wait for the slot
      {2 * p + 0.001, 0},  // a little late: present now, the beat stays
      {2 * p + 0.004, p - 0.004},
      {1.000, 0},  // a long stall: start afresh from here
      {1.002, p - 0.002},
  };
  for (const Step& s : steps) {
    EXPECT_NEAR(pacer.WaitBeforePresent(s.now), s.wait, 1e-9) << "at " << s.now;
  }
}

// A real window on SDL's dummy video driver, which needs no display.
TEST(WindowRender, OpensWithItsMinimumSizeAndDraws) {
  // Override priority makes this win over an SDL_VIDEODRIVER environment variable. The hint is
  // reset right after opening so that it does not affect later tests.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  BackendDef def;
  def.width = 800;
  def.height = 450;
  auto backend = SdlWindowBackend::Open(def);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!backend) GTEST_SKIP() << "no dummy video driver in this SDL build";
  EXPECT_EQ(backend->Size(), (PixelSize{800, 450}));
  int minW = 0, minH = 0;
  // The minimum size is fixed by the backend and not taken from the definition, which asks for 800
  // by 450 here.
  SDL_GetWindowMinimumSize(backend->window(), &minW, &minH);
  EXPECT_EQ(minW, 640);
  EXPECT_EQ(minH, 360);
  SDL_Event f11{};
  f11.type = SDL_KEYDOWN;
  f11.key.keysym.sym = SDLK_F11;
  // The return value says whether the backend used the event. It takes F11 for itself and must
  // leave ordinary keys to the caller.
  EXPECT_TRUE(backend->HandleEvent(f11));
  f11.key.keysym.sym = SDLK_a;
  EXPECT_FALSE(backend->HandleEvent(f11));
  backend->BeginFrame(kBackground);
  PixelSize size = backend->Size();  // F11 may have changed it
  backend->DrawCircle({size.width / 2.0f, size.height / 2.0f}, 30, kRed);
  RgbaImage image;
  ASSERT_TRUE(backend->ReadPixels(image));
  EXPECT_TRUE(ColorNear(image, size.width / 2, size.height / 2, kRed));
  backend->EndFrame();
}

// SDL's own software renderer (a window on the dummy driver, as for a player without a GPU) once
// read far outside a large texture drawn mirrored or turned across most of the window.
TEST(WindowRender, LargeMirroredAndTurnedQuadsDrawTheirOwnPixelsOnTheSoftwareRenderer) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  BackendDef def;
  def.width = 1280;
  def.height = 720;
  auto backend = SdlWindowBackend::Open(def);
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (!backend) GTEST_SKIP() << "no dummy video driver in this SDL build";
  // Larger than the window in both directions, so the quads below shrink it, and each quarter is a
  // flat 768 px area where a sample from the wrong place shows up as a wrong colour.
  TextureId tex = MakeQuadrants(*backend, 1536);
  ASSERT_FALSE(tex.IsNull());
  const Color green{0, 1, 0, 1};
  // The turned case is a 720 by 1280 rectangle centred on (640, 360), so after the quarter turn it
  // fills the window exactly. The partly hidden case still has both of its probes on the window,
  // at about (20, 165) and (660, 535).
  struct Case {
    const char* what;
    PixelRect rect;
    float turn;
    bool flipX, flipY;
    Color topLeft, bottomRight;  // what lands in the quad's top-left and bottom-right quarters
  } cases[] = {
      {"plain", {0, 0, 1280, 720}, 0, false, false, kRed, kWhite},
      {"flipX", {0, 0, 1280, 720}, 0, true, false, green, kBlue},
      {"flipY, partly off the window", {-300, -20, 1280, 740}, 0, false, true, kBlue, green},
      {"both", {10, 0, 1270, 720}, 0, true, true, kWhite, kRed},
      {"turned 90", {280, -280, 720, 1280}, 90, false, false, kBlue, green},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Twice: from its second frame a held quad draws from a copy at its size on screen.
    for (int frame = 0; frame < 2; ++frame) {
      backend->BeginFrame(kBackground);
      backend->DrawQuad(tex, QuadCorners(c.rect, c.turn), kWhite, {0, 0, 1, 1}, c.flipX, c.flipY);
      RgbaImage image;
      ASSERT_TRUE(backend->ReadPixels(image));
      // Quarter points of the quad as the screen shows it.
      const bool turned = c.turn != 0;
      // A quarter turn swaps width and height around the same centre. For the turned case left is
      // 280 + (720 - 1280) / 2 = 0 and top is -280 + (1280 - 720) / 2 = 0. Any nonzero turn is
      // treated as a quarter turn here, so a case with another angle would need its own
      // arithmetic.
      const float w = turned ? c.rect.h : c.rect.w, h = turned ? c.rect.w : c.rect.h;
      const float left = c.rect.x + (c.rect.w - w) / 2, top = c.rect.y + (c.rect.h - h) / 2;
      EXPECT_TRUE(ColorNear(image, int(left + w / 4), int(top + h / 4), c.topLeft, 10));
      EXPECT_TRUE(ColorNear(image, int(left + 3 * w / 4), int(top + 3 * h / 4), c.bottomRight, 10));
      backend->EndFrame();
    }
  }
}

}  // namespace
}  // namespace ink
