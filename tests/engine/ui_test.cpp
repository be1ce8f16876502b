// The screen-space UI: rect layout and window scaling, image fills on the software renderer,
// texts inside their rects, button presses by pointer and by script path, panels shown and
// hidden, and a UI scene read from JSON.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/input/input_script.h"
#include "engine/input/input_system.h"
#include "engine/render/backend/render_backend.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_system.h"
#include "tests/support/files.h"

namespace ink {

// What a button calls: remembers every argument, in order.
class ClickCounter : public Component {
 public:
  // Add stores its argument and Ping stores -1, so one list shows which bindings ran and in what
  // order: {3, -1} is an Add(3) followed by a Ping.
  std::vector<int> calls;
  void Add(int n) { calls.push_back(n); }
  void Ping() { calls.push_back(-1); }
};
// The names registered here are the strings that MethodBinding and the scene JSON below use to
// reach the methods, so renaming one means changing those strings too.
INK_COMPONENT(ClickCounter) {
  t.Method("Add", &ClickCounter::Add);
  t.Method("Ping", &ClickCounter::Ping);
}

namespace {

// The time step handed to rt.Frame, in seconds.
constexpr double kFrame = 1.0 / 60.0;
// The same number sizes the software surface and the runtime's screen, and At() flips rows against
// it. The pixel positions written out in the tests assume 200, so changing it moves them all.
constexpr int kScreen = 200;  // px, the square test screen

// ---- layout: pure ----

struct LayoutCase {
  // Doubles as the test's suffix through the name lambda of the suite, so names must be unique
  // within the table and hold only characters that may stand in a test name.
  const char* name;
  // The area the rect is laid out in. Its own x and y matter: the ParentOffset cases start it at
  // 100, 200 to show that the offset is carried into the result.
  UiRect parent;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  UiRect expected;
};
// GoogleTest finds this overload by argument type and prints the case's name on a failure instead
// of a dump of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class RectLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RectLayoutTest, PlacesTheRectInItsParent) {
  const LayoutCase& c = GetParam();
  // The RectTransform stands alone, without an object, a canvas or a runtime; LayoutIn gets the
  // parent's rect as an argument.
  RectTransform rect;
  rect.anchorMin = c.anchorMin;
  rect.anchorMax = c.anchorMax;
  rect.pivot = c.pivot;
  rect.anchoredPosition = c.anchoredPosition;
  rect.sizeDelta = c.sizeDelta;
  UiRect r = rect.LayoutIn(c.parent);
  EXPECT_FLOAT_EQ(r.x, c.expected.x);
  EXPECT_FLOAT_EQ(r.y, c.expected.y);
  EXPECT_FLOAT_EQ(r.w, c.expected.w);
  EXPECT_FLOAT_EQ(r.h, c.expected.h);
}

// A window of 1080 x 1920 with y growing upwards: the top-left case, 30 below the top and 100
// high, is expected at y = 1920 - 30 - 100 = 1790.
constexpr UiRect kPortrait{0, 0, 1080, 1920};

// The expected rects follow one rule per axis. The size is the anchor span times the parent's size
// plus sizeDelta; the pivot lies at the point that share of the way between the anchors, moved by
// anchoredPosition; the corner is the pivot minus pivot times size. StretchHeightRightColumn: h =
// 1920 - 200 = 1720, the pivot is at y = 960, so y = 960 - 860 = 100; in x the anchors meet at
// 1080, w = 120 and a pivot of 1 gives x = 960.
INSTANTIATE_TEST_SUITE_P(Anchors, RectLayoutTest,
                         ::testing::Values(LayoutCase{"PointAtCentre",
                                                      kPortrait,
                                                      {.5f, .5f},
                                                      {.5f, .5f},
                                                      {.5f, .5f},
                                                      {0, 0},
                                                      {200, 100},
                                                      {440, 910, 200, 100}},
                                           LayoutCase{"PointAtCentreMoved",
                                                      kPortrait,
                                                      {.5f, .5f},
                                                      {.5f, .5f},
                                                      {.5f, .5f},
                                                      {30, -40},
                                                      {200, 100},
                                                      {470, 870, 200, 100}},
                                           LayoutCase{"TopLeftCornerPivotTopLeft",
                                                      kPortrait,
                                                      {0, 1},
                                                      {0, 1},
                                                      {0, 1},
                                                      {20, -30},
                                                      {100, 100},
                                                      {20, 1790, 100, 100}},
                                           LayoutCase{"TopRightCornerPivotCentre",
                                                      kPortrait,
                                                      {1, 1},
                                                      {1, 1},
                                                      {.5f, .5f},
                                                      {-60, -60},
                                                      {100, 100},
                                                      {970, 1810, 100, 100}},
                                           LayoutCase{"StretchBothWithMargin",
                                                      kPortrait,
                                                      {0, 0},
                                                      {1, 1},
                                                      {.5f, .5f},
                                                      {0, 0},
                                                      {-40, -40},
                                                      {20, 20, 1040, 1880}},
                                           LayoutCase{"StretchBothPivotMatters",
                                                      kPortrait,
                                                      {0, 0},
                                                      {1, 1},
                                                      {0, 0},
                                                      {10, 5},
                                                      {-40, -40},
                                                      {10, 5, 1040, 1880}},
                                           LayoutCase{"StretchWidthAlongBottom",
                                                      kPortrait,
                                                      {0, 0},
                                                      {1, 0},
                                                      {.5f, 0},
                                                      {0, 50},
                                                      {0, 150},
                                                      {0, 50, 1080, 150}},
                                           LayoutCase{"StretchHeightRightColumn",
                                                      kPortrait,
                                                      {1, 0},
                                                      {1, 1},
                                                      {1, .5f},
                                                      {0, 0},
                                                      {120, -200},
                                                      {960, 100, 120, 1720}},
                                           LayoutCase{"ParentOffsetPoint",
                                                      {100, 200, 400, 300},
                                                      {.5f, .5f},
                                                      {.5f, .5f},
                                                      {.5f, .5f},
                                                      {0, 0},
                                                      {100, 100},
                                                      {250, 300, 100, 100}},
                                           LayoutCase{"ParentOffsetStretch",
                                                      {100, 200, 400, 300},
                                                      {0, 0},
                                                      {1, 1},
                                                      {.5f, .5f},
                                                      {0, 0},
                                                      {0, 0},
                                                      {100, 200, 400, 300}},
                                           LayoutCase{"ParentOffsetPartialAnchors",
                                                      {100, 200, 400, 300},
                                                      {.25f, 0},
                                                      {.75f, .5f},
                                                      {.5f, .5f},
                                                      {0, 0},
                                                      {0, 0},
                                                      {200, 200, 200, 150}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScaleCase {
  const char* name;
  CanvasScaleMode mode;
  // The weight between the two ratios: 0 follows the window's width, 1 its height.
  float match;
  int width, height;
  float expected;
};
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class CanvasScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CanvasScaleTest, ScalesWithTheWindow) {
  const ScaleCase& c = GetParam();
  // The reference resolution is left at the Canvas default, so the table's numbers depend on that
  // default giving a scale of 1 at 1080 x 1920.
  Canvas canvas;
  canvas.scaleMode = c.mode;
  canvas.matchWidthOrHeight = c.match;
  // Set for both modes, though just the constant-size case expects it back. The other cases thus
  // also show that scaling with the screen leaves scaleFactor out.
  canvas.scaleFactor = 2;
  EXPECT_NEAR(canvas.ScaleFor(c.width, c.height), c.expected, 1e-5);
}

// At 2160 x 1920 the width ratio is 2 and the height ratio 1. A match of 0 gives 2, a match of 1
// gives 1, and a half blends them as powers, 2^0.5 * 1^0.5 = sqrt(2), not as the average 1.5. The
// landscape window matched by height gives 720 / 1920 = 0.375.
INSTANTIATE_TEST_SUITE_P(
    Windows, CanvasScaleTest,
    ::testing::Values(
        ScaleCase{"ReferenceSize", CanvasScaleMode::ScaleWithScreenSize, .5f, 1080, 1920, 1},
        ScaleCase{"HalfSize", CanvasScaleMode::ScaleWithScreenSize, .5f, 540, 960, .5f},
        ScaleCase{"WiderMatchWidth", CanvasScaleMode::ScaleWithScreenSize, 0, 2160, 1920, 2},
        ScaleCase{"WiderMatchHeight", CanvasScaleMode::ScaleWithScreenSize, 1, 2160, 1920, 1},
        ScaleCase{"WiderMatchHalf", CanvasScaleMode::ScaleWithScreenSize, .5f, 2160, 1920,
                  std::sqrt(2.0f)},
        ScaleCase{"LandscapeWindowMatchHeight", CanvasScaleMode::ScaleWithScreenSize, 1, 1280, 720,
                  0.375f},
        ScaleCase{"ConstantIgnoresWindow", CanvasScaleMode::ConstantPixelSize, .5f, 300, 3000, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a runtime with input, rendering on a software surface, a camera and a canvas ----

// Fields are public so the setup steps of the case tables can reach them.
class UiTest : public ::testing::Test {
 public:
  // The base scene of the pixel tests: input, rendering, a camera, a canvas and a call counter. No
  // frame runs here, so a test can still change the set-up before its first Frames().
  UiTest() {
    rt.AddSystem(std::make_unique<InputSystem>(rt));
    // The render system gets a bare pointer, since the fixture keeps the ownership of the backend
    // and reads pixels and counters from it directly.
    render = rt.AddSystem(std::make_unique<RenderSystem>(rt, backend.get()));
    Object& cam = rt.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    // Black stands for "nothing drawn" in the pixel checks, and FindInk relies on it too: a bright
    // background would count as ink.
    cam.AddComponent<Camera>()->backgroundColor = Color::Black();
    canvasObject = &rt.CreateObject("Canvas");
    canvas = canvasObject->AddComponent<Canvas>();
    // One canvas unit a pixel keeps the expected pixels readable.
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
    // Together with the constant mode this makes positions in the tests screen pixels, measured
    // from the bottom-left.
    canvas->scaleFactor = 1;
    // The counter sits on an object outside the canvas, so hiding panels or disabling the canvas
    // in a test does not touch the target of the bindings.
    game = rt.CreateObject("Game").AddComponent<ClickCounter>();
  }
  ~UiTest() override {
    // Frames() leaves its last frame open for reading, so the end of that frame falls to the
    // destructor, while the runtime and the backend both still exist.
    if (backend) backend->EndFrame();
  }

  // Gives the runtime the same size as the backend's surface; with two different sizes, the
  // layout's pixels and those read back would no longer match. It is static because it runs while
  // the fixture's members are still being built.
  static RuntimeDef Def() {
    RuntimeDef d;
    d.screenWidth = d.screenHeight = kScreen;
    return d;
  }

  // A UI object: size in canvas units, centre given from the bottom-left of its parent.
  Object& Ui(const std::string& name, Object& parent, Vec2 center, Vec2 size) {
    // Objects are laid out from the parent's bottom-left corner, so nested positions add up: a
    // child at 60, 60 in a panel whose corner is at 40, 40 has its centre at 100, 100 on the
    // screen.
    Object& o = rt.CreateObject(name);
    o.transform().SetParent(&parent.transform(), false);
    auto* r = o.AddComponent<RectTransform>();
    // Both anchors on one point make sizeDelta the whole size. The pivot stays at its default, and
    // it is that default which makes anchoredPosition the centre.
    r->anchorMin = r->anchorMax = {0, 0};
    r->anchoredPosition = center;
    r->sizeDelta = size;
    return o;
  }
  // Returns the Image so that a test can set its fill, sprite or raycastTarget; the object is
  // reached from there through objectRef().
  Image* Box(const std::string& name, Object& parent, Vec2 center, Vec2 size, Color color) {
    auto* image = Ui(name, parent, center, size).AddComponent<Image>();
    image->color = color;
    return image;
  }
  Button* MakeButton(const std::string& name, Object& parent, Vec2 center, int arg) {
    // The button is 60 x 40, so one centred at 100, 100 covers 70..130 by 80..120. Many points in
    // the tests below are picked from these numbers.
    Object& o = *Box(name, parent, center, {60, 40}, {0.2f, 0.6f, 1, 1})->objectRef().get();
    auto* b = o.AddComponent<Button>();
    // The target is named by object, component and method, as in scene data. The argument lands in
    // game->calls, which tells buttons with different arguments apart.
    b->onClick.push_back(MethodBinding{game->objectRef(), "ClickCounter", "Add", arg});
    return b;
  }

  InputState& Input() { return InputSystem::Get()->state(); }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) {
      // The previous frame is ended just before the next one starts, not right after it is drawn,
      // so Pixels() and Stats() can look at the latest frame in between. The first call in a test
      // therefore ends a frame that was not begun.
      backend->EndFrame();
      rt.Frame(kFrame);
    }
  }
  // Screen points here are the input's: pixels from the bottom-left.
  void Tap(Vec2 down, Vec2 up, bool oneFrame = false) {
    // By default the press gets a frame of its own, and the move and the release share the next.
    // With oneFrame the three events are queued together and must be handled within a single
    // frame.
    Input().Push(InputEvent::MouseDown(down));
    if (!oneFrame) Frames();
    // The move goes in before the release, so the pointer is already at its new place when the
    // button is let go.
    Input().Push(InputEvent::MouseMove(up));
    Input().Push(InputEvent::MouseUp(up));
    Frames();
  }
  RgbaImage Pixels() {
    RgbaImage image;
    // This has to be an EXPECT: GoogleTest's ASSERT macros return without a value and do not
    // compile in a function that returns one. After a failure the test goes on with whatever the
    // image holds.
    EXPECT_TRUE(backend->ReadPixels(image));
    return image;
  }
  // A pixel of the last frame at an input point (bottom-left origin).
  RgbaImage::Rgba At(const RgbaImage& image, Vec2 p) {
    // Rows of the image count from the top, so y is turned over: an input point at y = 150 is read
    // from row 200 - 1 - 150 = 49. Fractions are cut off.
    return image.At(int(p.x), kScreen - 1 - int(p.y));
  }

  // The backend outlives the runtime, as in the runner.
  std::unique_ptr<RenderBackend> backend =
      CreateRenderBackend(BackendKind::Software, BackendDef{kScreen, kScreen});
  // Declared after the backend on purpose: members are destroyed in reverse order, so the runtime
  // and its render system go first. Swapping the two would leave the render system with a dangling
  // pointer during teardown.
  Runtime rt{Def()};
  // This pointer and the three below are borrowed from the runtime, which owns the systems,
  // objects and components behind them.
  RenderSystem* render = nullptr;
  Object* canvasObject = nullptr;
  Canvas* canvas = nullptr;
  ClickCounter* game = nullptr;
};

// Compares the three colour channels one by one and ignores alpha. The default tolerance leaves
// room for blending and rounding.
bool IsColor(RgbaImage::Rgba p, int r, int g, int b, int tolerance = 12) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
         std::abs(p.b - b) <= tolerance;
}

TEST_F(UiTest, LayoutsHoldWhenTheWindowIsResized) {
  canvas->scaleMode = CanvasScaleMode::ScaleWithScreenSize;
  canvas->referenceResolution = {1080, 1920};
  canvas->matchWidthOrHeight = 0.5f;
  // The width of 0 is meant: once the anchors span the parent's width, sizeDelta.x is what is
  // added to that width, so the bar fills it exactly.
  Object& bar = Ui("Bar", *canvasObject, {}, {0, 200});
  auto* barRect = bar.GetComponent<RectTransform>();
  barRect->anchorMin = {0, 1};
  barRect->anchorMax = {1, 1};
  barRect->pivot = {0.5f, 1};
  Object& coin = Ui("Coin", bar, {}, {100, 100});
  auto* coinRect = coin.GetComponent<RectTransform>();
  // Anchored to the middle of the bar's right edge with its centre 80 units in. At the reference
  // size its left edge is 1080 - 80 - 50 = 950 and its top is 100 - 50 = 50.
  coinRect->anchorMin = coinRect->anchorMax = {1, 0.5f};
  coinRect->anchoredPosition = {-80, 0};
  UiSystem* ui = UiSystem::Get();

  struct Window {
    int w, h;
    PixelRect bar, coin;  // top-left pixels
  };
  // The half-size window halves every number. In the wide one the coin's left edge is 80 + 50 =
  // 130 scaled units from the right, about 2160 - 183.8 = 1976.2, while the bar's width follows
  // the window and just its height is scaled, 200 * sqrt(2).
  for (const Window& win :
       {Window{1080, 1920, {0, 0, 1080, 200}, {950, 50, 100, 100}},
        Window{540, 960, {0, 0, 540, 100}, {475, 25, 50, 50}},
        // Twice as wide: scale sqrt(2); the bar still spans the window.
        Window{2160,
               1920,
               {0, 0, 2160, 282.842712f},
               {2160 - 130 * 1.41421356f, 50 * 1.41421356f, 141.421356f, 141.421356f}}}) {
    SCOPED_TRACE(std::to_string(win.w) + "x" + std::to_string(win.h));
    // No frame is run after the resize: ScreenRect has to answer for the new size straight away.
    rt.SetScreenSize(win.w, win.h);
    auto b = ui->ScreenRect(bar);
    auto c = ui->ScreenRect(coin);
    // Both are optionals and are dereferenced below, so the test has to stop here if either is
    // empty.
    ASSERT_TRUE(b && c);
    EXPECT_NEAR(b->x, win.bar.x, 1e-2);
    EXPECT_NEAR(b->y, win.bar.y, 1e-2);
    EXPECT_NEAR(b->w, win.bar.w, 1e-2);
    EXPECT_NEAR(b->h, win.bar.h, 1e-2);
    EXPECT_NEAR(c->x, win.coin.x, 1e-2);
    EXPECT_NEAR(c->y, win.coin.y, 1e-2);
    EXPECT_NEAR(c->w, win.coin.w, 1e-2);
    EXPECT_NEAR(c->h, win.coin.h, 1e-2);
  }
  // The parent is hidden and the child is asked about, so the answer must take the ancestors into
  // account and not just the coin's own active flag.
  bar.SetActive(false);
  EXPECT_FALSE(ui->ScreenRect(coin)) << "a hidden object has no place on screen";
}

// ---- fills ----

TEST(ImageFill, AmountIsClampedFromCodeAndData) {
  // Covers the setter, which is the path from code; a fillAmount of 2 read from JSON is checked in
  // the scene test at the end.
  struct Case {
    float given, kept;
  };
  Image image;
  for (Case c : {Case{0.25f, 0.25f}, Case{1.7f, 1}, Case{-0.3f, 0}, Case{1, 1}, Case{0, 0},
                 Case{std::numeric_limits<float>::quiet_NaN(), 0},
                 Case{std::numeric_limits<float>::infinity(), 1}}) {
    image.SetFillAmount(c.given);
    // An exact comparison is fine because values in range must be kept unchanged and the others
    // land on 0 or 1. A stored NaN would fail here, since NaN equals nothing.
    EXPECT_EQ(image.fillAmount(), c.kept) << "given " << c.given;
  }
}

struct FillCase {
  const char* name;
  FillMethod method;
  FillOrigin origin;
  // Has a meaning for the radial cases only; the straight fills in the table pass true as a
  // filler.
  bool clockwise;
  float amount;
  std::vector<Vec2> filled;  // input points (bottom-left origin) that must be coloured
  std::vector<Vec2> empty;   // and those that must not
};
void PrintTo(const FillCase& c, std::ostream* os) {
  *os << c.name;
}

class ImageFillPixelTest : public UiTest, public ::testing::WithParamInterface<FillCase> {};

// The image covers 50..150 in both directions of the 200 px screen; points keep 5 px or more
// from every cut so the renderer's edge rules do not matter.
TEST_P(ImageFillPixelTest, DrawsOnlyTheFilledPart) {
  const FillCase& c = GetParam();
  // Red on the black background: filled points must read 255, 0, 0 and cut ones 0, 0, 0, so a
  // point cannot pass for both.
  Image* image = Box("Bar", *canvasObject, {100, 100}, {100, 100}, {1, 0, 0, 1});
  image->fillMethod = c.method;
  image->fillOrigin = c.origin;
  image->fillClockwise = c.clockwise;
  image->SetFillAmount(c.amount);
  Frames();
  // Read once and shared by the checks, since they all look at the same frame.
  RgbaImage pixels = Pixels();
  for (Vec2 p : c.filled)
    EXPECT_TRUE(IsColor(At(pixels, p), 255, 0, 0)) << "filled at " << p.x << "," << p.y;
  for (Vec2 p : c.empty)
    EXPECT_TRUE(IsColor(At(pixels, p), 0, 0, 0)) << "empty at " << p.x << "," << p.y;
}

// A quarter of the 100 px image from the left is x 50..75, so 70 is filled and 80 is not. Radial
// fills sweep about the centre: from the top, clockwise, a quarter is the upper right; from the
// bottom, clockwise, half is the left side; from the right, clockwise, three quarters leave the
// upper right empty. Points at x = 40 and 160 lie outside the image and show that nothing spills
// over.
INSTANTIATE_TEST_SUITE_P(Fills, ImageFillPixelTest,
                         ::testing::Values(FillCase{"HorizontalQuarterFromLeft",
                                                    FillMethod::Horizontal,
                                                    FillOrigin::Left,
                                                    true,
                                                    .25f,
                                                    {{55, 100}, {70, 55}, {70, 145}},
                                                    {{80, 100}, {140, 100}, {40, 100}}},
                                           FillCase{"HorizontalHalfFromRight",
                                                    FillMethod::Horizontal,
                                                    FillOrigin::Right,
                                                    true,
                                                    .5f,
                                                    {{105, 100}, {145, 60}},
                                                    {{95, 100}, {55, 100}}},
                                           FillCase{"VerticalQuarterFromBottom",
                                                    FillMethod::Vertical,
                                                    FillOrigin::Bottom,
                                                    true,
                                                    .25f,
                                                    {{100, 55}, {60, 70}},
                                                    {{100, 80}, {100, 140}}},
                                           FillCase{"VerticalHalfFromTop",
                                                    FillMethod::Vertical,
                                                    FillOrigin::Top,
                                                    true,
                                                    .5f,
                                                    {{100, 145}, {60, 105}},
                                                    {{100, 95}, {100, 55}}},
                                           FillCase{"RadialQuarterFromTopClockwise",
                                                    FillMethod::Radial360,
                                                    FillOrigin::Top,
                                                    true,
                                                    .25f,
                                                    {{125, 125}, {140, 110}, {110, 140}},
                                                    {{75, 125}, {75, 75}, {125, 75}}},
                                           FillCase{"RadialQuarterFromTopAnticlockwise",
                                                    FillMethod::Radial360,
                                                    FillOrigin::Top,
                                                    false,
                                                    .25f,
                                                    {{75, 125}},
                                                    {{125, 125}, {75, 75}, {125, 75}}},
                                           FillCase{"RadialHalfFromBottomClockwise",
                                                    FillMethod::Radial360,
                                                    FillOrigin::Bottom,
                                                    true,
                                                    .5f,
                                                    {{75, 125}, {75, 75}, {60, 140}},
                                                    {{125, 125}, {125, 75}}},
                                           FillCase{"RadialThreeQuartersFromRight",
                                                    FillMethod::Radial360,
                                                    FillOrigin::Right,
                                                    true,
                                                    .75f,
                                                    {{125, 75}, {75, 75}, {75, 125}},
                                                    {{125, 125}, {140, 110}}},
                                           FillCase{"EmptyDrawsNothing",
                                                    FillMethod::Radial360,
                                                    FillOrigin::Bottom,
                                                    true,
                                                    0,
                                                    {},
                                                    {{100, 100}, {60, 60}, {140, 140}}},
                                           FillCase{"FullDrawsAll",
                                                    FillMethod::Horizontal,
                                                    FillOrigin::Left,
                                                    true,
                                                    1,
                                                    {{55, 55}, {145, 145}, {100, 100}},
                                                    {{40, 100}, {160, 100}}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cut sprite must show its own part of the picture, not the whole picture squeezed.
TEST_F(UiTest, FilledSpriteShowsItsOwnPart) {
  namespace fs = std::filesystem;
  const ScratchDir dir("ui");
  fs::create_directories(dir / "sprites");
  // A square picture, red on its left half and blue on its right. The stream is a temporary, so
  // the file is closed and complete at the end of this statement, before the sprite is looked up.
  std::ofstream(dir / "sprites" / "halves.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
         R"(<rect x="0" y="0" width="50" height="100" fill="#ff0000"/>)"
         R"(<rect x="50" y="0" width="50" height="100" fill="#0000ff"/></svg>)";
  DataSet data(dir.string());
  // The current data set is a global pointer, here to a local variable. It has to be cleared again
  // before the function ends, so no ASSERT, which would return early, should be put between here
  // and the reset.
  SetCurrentDataSet(&data);
  // White leaves the picture's own colours as they are, so the checks can look for plain red and
  // blue.
  Image* image = Box("Halves", *canvasObject, {100, 100}, {100, 100}, Color::White());
  // Sprites are named without folder or extension: this finds sprites/halves.svg in the data set.
  image->sprite = "halves";
  image->fillMethod = FillMethod::Horizontal;
  image->fillOrigin = FillOrigin::Right;
  image->SetFillAmount(0.5f);
  Frames();
  RgbaImage pixels = Pixels();
  SetCurrentDataSet(nullptr);
  // The image spans x 50..150 and keeps 100..150. The point at 130 is 80% of the way across the
  // picture, well inside the blue; the point at 70 is in the part cut off.
  EXPECT_TRUE(IsColor(At(pixels, {130, 100}), 0, 0, 255, 30)) << "the blue right half stays";
  EXPECT_TRUE(IsColor(At(pixels, {70, 100}), 0, 0, 0)) << "the red half is cut away";
}

// ---- texts ----

struct InkBox {
  // Starts inside out, with the low edges past the screen and the high ones before it, so the
  // first pixel found sets all four through min and max. If none is found, right stays below left,
  // which is what Empty() tests.
  int left = kScreen, top = kScreen, right = -1, bottom = -1;  // top-left pixels, inclusive
  bool Empty() const { return right < left; }
};

// Looks at the red channel alone, so it sees white, red or yellow ink but not pure green or blue.
// Text measured with it needs a colour with enough red, on a dark background.
InkBox FindInk(const RgbaImage& image) {
  InkBox box;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.At(x, y).r > 100) {
        // A single lit pixel at 5, 7 gives left = right = 5 and top = bottom = 7: the edges are
        // inclusive, and a width is right - left + 1.
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// The vertical and horizontal alignments are separate, so the switches in the test check them
// independently of each other.
struct TextCase {
  const char* name;
  HorizontalAlign align;
  VerticalAlign vertical;
  const char* text;
};
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class TextPlacementTest : public UiTest, public ::testing::WithParamInterface<TextCase> {};

// The label's rect: x 40..160, y (top-left) 60..140.
TEST_P(TextPlacementTest, DrawsInsideItsRectAtItsAlignment) {
  const TextCase& c = GetParam();
  // The text's colour is not set, so the test relies on the default being bright enough in red for
  // FindInk.
  Object& o = Ui("Label", *canvasObject, {100, 100}, {120, 80});
  auto* text = o.AddComponent<Text>();
  text->text = c.text;
  text->fontSize = 20;
  text->alignment = c.align;
  text->verticalAlignment = c.vertical;
  Frames();
  InkBox ink = FindInk(Pixels());
  // Must come before the bounds checks: an empty box, with left 200 and right -1, would pass all
  // four of them.
  ASSERT_FALSE(ink.Empty()) << "no text drawn";
  EXPECT_GE(ink.left, 40);
  // The rect ends at x = 160 and the box is inclusive, so the last pixel inside is 159; likewise
  // 139 for the bottom.
  EXPECT_LE(ink.right, 159);
  EXPECT_GE(ink.top, 60);
  EXPECT_LE(ink.bottom, 139);
  int middleX = (ink.left + ink.right) / 2, middleY = (ink.top + ink.bottom) / 2;
  // The ink need not touch the rect's edge, as glyphs carry a little space at their sides. Left
  // and right may therefore stay a few pixels short, and the centre may be off by 4.
  switch (c.align) {
    case HorizontalAlign::Left:
      EXPECT_LE(ink.left, 44);
      break;
    case HorizontalAlign::Center:
      EXPECT_NEAR(middleX, 100, 4);
      break;
    case HorizontalAlign::Right:
      EXPECT_GE(ink.right, 154);
      break;
  }
  // Looser than the horizontal checks, because a line of text is taller than its letters: up to 10
  // px may lie between the rect's edge and the ink.
  switch (c.vertical) {
    case VerticalAlign::Top:
      EXPECT_LE(ink.top, 70);
      break;
    case VerticalAlign::Middle:
      EXPECT_NEAR(middleY, 100, 6);
      break;
    case VerticalAlign::Bottom:
      EXPECT_GE(ink.bottom, 130);
      break;
  }
}

// Three cases along the diagonal cover the values of both alignments once; the fourth is about
// width, not alignment.
INSTANTIATE_TEST_SUITE_P(
    Alignments, TextPlacementTest,
    ::testing::Values(TextCase{"LeftTop", HorizontalAlign::Left, VerticalAlign::Top, "Coins"},
                      TextCase{"CenterMiddle", HorizontalAlign::Center, VerticalAlign::Middle,
                               "Level 7"},
                      TextCase{"RightBottom", HorizontalAlign::Right, VerticalAlign::Bottom, "50"},
                      // Too wide for one line: it must wrap to stay inside.
                      TextCase{"WrapsLongCaption", HorizontalAlign::Center, VerticalAlign::Middle,
                               "Tap to draw a line"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, OutlineAndShadowDrawAroundTheLetters) {
  Object& o = Ui("Label", *canvasObject, {100, 100}, {160, 80});
  auto* text = o.AddComponent<Text>();
  text->text = "WIN";
  text->fontSize = 30;
  text->bold = true;
  // Red is enough for FindInk to see the letters, so the plain box measured first is that of the
  // letters themselves.
  text->color = {1, 0, 0, 1};
  Frames();
  InkBox plain = FindInk(Pixels());
  text->outlineWidth = 3;
  text->outlineColor = {1, 1, 1, 1};  // bright, so FindInk sees it
  Frames();
  InkBox outlined = FindInk(Pixels());
  ASSERT_FALSE(plain.Empty());
  // An outline of 3 has to widen the ink by at least 2 px a side; the spare pixel allows for soft
  // glyph edges.
  EXPECT_LE(outlined.left, plain.left - 2);
  EXPECT_GE(outlined.right, plain.right + 2);
  // The outline is taken away again, so the growth measured next comes from the shadow alone.
  text->outlineWidth = 0;
  text->shadowOffset = {6, -6};  // down and right on screen
  text->shadowColor = {1, 1, 1, 1};
  Frames();
  InkBox shadowed = FindInk(Pixels());
  // The left edge must match exactly, since a shadow moved to the right adds nothing on that side.
  // The bottom grows because y points up in the offset but down in the box.
  EXPECT_EQ(shadowed.left, plain.left);
  EXPECT_GE(shadowed.right, plain.right + 5);
  EXPECT_GE(shadowed.bottom, plain.bottom + 5);
}

// ---- panels ----

TEST_F(UiTest, PanelDrawsOnlyWhileActive) {
  Object& panel = *Box("Panel", *canvasObject, {100, 100}, {120, 120}, {0, 1, 0, 1})->objectRef();
  // The panel covers 40..160, so the star's centre is at 100, 100 on the screen and it covers
  // 90..110. The point 70, 70 used below is panel without star.
  Box("Star", panel, {60, 60}, {20, 20}, {1, 1, 0, 1});
  Frames();
  EXPECT_TRUE(IsColor(At(Pixels(), {70, 70}), 0, 255, 0));
  EXPECT_TRUE(IsColor(At(Pixels(), {100, 100}), 255, 255, 0)) << "a child draws over its panel";
  // Just the panel is switched off; the star must vanish with it although its own flag is
  // untouched.
  panel.SetActive(false);
  Frames();
  EXPECT_TRUE(IsColor(At(Pixels(), {70, 70}), 0, 0, 0));
  EXPECT_TRUE(IsColor(At(Pixels(), {100, 100}), 0, 0, 0));
  panel.SetActive(true);
  Frames();
  EXPECT_TRUE(IsColor(At(Pixels(), {70, 70}), 0, 255, 0));
}

// A panel's pictures, its copies at their size on screen and its glyphs are made with the
// scene's first frame while it is hidden, so showing it makes nothing.
TEST_F(UiTest, AHiddenPanelsPicturesAndGlyphsAreMadeBeforeItFirstShows) {
  // The panel's corner is at 40, 40, which puts the coin's centre at 100, 110, the point sampled
  // below.
  Object& panel = Ui("Panel", *canvasObject, {100, 100}, {120, 120});
  // 60 px across: the picture is rasterised at 64, so it is drawn from a copy at 60.
  Ui("Coin", panel, {60, 70}, {60, 60}).AddComponent<Image>()->sprite = "ui/coin";
  auto* label = Ui("Label", panel, {60, 20}, {120, 30}).AddComponent<Text>();
  label->text = "You win!";
  label->fontSize = 24;
  // Hidden before the first frame, so nothing in the panel has been drawn when the counters are
  // read.
  panel.SetActive(false);
  Frames();
  EXPECT_TRUE(render->prepared());
  EXPECT_TRUE(IsColor(At(Pixels(), {100, 110}), 0, 0, 0)) << "hidden";
  // A copy, not a reference: the later checks compare the backend's running counters with the
  // values of this moment.
  const BackendStats made = backend->Stats();
  // A lower bound, as other things may create textures as well; what matters is that the number
  // stands still once the panel is shown.
  EXPECT_GE(made.texturesCreated, 2) << "the coin and a glyph page, made while hidden";
  EXPECT_EQ(made.prescaledCopies, 1) << "the coin at 60 px";
  panel.SetActive(true);
  Frames();
  EXPECT_EQ(backend->Stats().texturesCreated, made.texturesCreated)
      << "its first appearance makes nothing";
  EXPECT_EQ(backend->Stats().prescaledCopies, made.prescaledCopies);
  EXPECT_FALSE(IsColor(At(Pixels(), {100, 110}), 0, 0, 0)) << "and it shows";
}

// A panel popping in (its scale tweened from below 1 past it and back) passes through sizes
// that would each rasterise its pictures again: the pictures at rest serve meanwhile.
TEST_F(UiTest, APanelPoppingInDrawsItsPicturesAtRestRatherThanMakeNew) {
  Object& panel = Ui("Panel", *canvasObject, {100, 100}, {120, 120});
  // In the middle of the panel, so it stays centred on 100, 100 whatever the scale. Even at 0.3
  // the coin is 30 px across and the sampled point lies inside it.
  Ui("Coin", panel, {60, 60}, {100, 100}).AddComponent<Image>()->sprite = "ui/coin";
  panel.SetActive(false);
  Frames();
  // Taken after a frame with the panel hidden, so the picture for the resting size is already made
  // and counted.
  const int64_t made = backend->Stats().texturesCreated;
  panel.SetActive(true);
  // A rough pop-in: up from small, past full size at 1.1, then back to rest. The count is checked
  // at each step, so one extra texture at a passing size is enough to fail.
  for (float scale : {0.3f, 0.6f, 0.9f, 1.1f, 1.0f}) {
    SCOPED_TRACE(scale);
    panel.transform().SetLocalScale({scale, scale, 1});
    Frames();
    EXPECT_EQ(backend->Stats().texturesCreated, made);
    EXPECT_FALSE(IsColor(At(Pixels(), {100, 100}), 0, 0, 0)) << "the coin shows";
  }
}

// ---- buttons by pointer ----

struct PressCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture and get the fixture, the
  // panel and the button as arguments. A null pointer means that nothing is changed.
  void (*setup)(UiTest&, Object& panel, Button& button);
  Vec2 down, up;
  bool oneFrame;
  // What game->calls must hold after the tap; an empty list says that no binding ran.
  std::vector<int> calls;
};
void PrintTo(const PressCase& c, std::ostream* os) {
  *os << c.name;
}

class ButtonPress : public UiTest, public ::testing::WithParamInterface<PressCase> {};

// The button sits at 70..130 x 80..120 inside a panel covering the middle of the screen.
TEST_P(ButtonPress, ClicksOnlyOnDownAndUpInsideAPressableButton) {
  const PressCase& c = GetParam();
  Object& panel =
      *Box("Panel", *canvasObject, {100, 100}, {160, 160}, {0.3f, 0.3f, 0.3f, 1})->objectRef();
  Button* button = MakeButton("Button", panel, {80, 80}, 3);
  // A second binding on the same click. Since its mark is -1, the list {3, -1} proves that both
  // ran, once each and in the order they were added.
  button->onClick.push_back(MethodBinding{game->objectRef(), "ClickCounter", "Ping", {}});
  if (c.setup) c.setup(*this, panel, *button);
  // One frame with the changed set-up goes by before the tap, so the press meets a UI that is
  // already in its final state.
  Frames();
  Tap(c.down, c.up, c.oneFrame);
  EXPECT_EQ(game->calls, c.calls);
}

// kInsideEdge is 2 px in from the button's lower left corner at 70, 80. kOutside is above the
// button but still on the panel, and kOffPanel is clear of the panel, which starts at 20.
const Vec2 kInside{100, 100}, kInsideEdge{72, 82}, kOutside{100, 150}, kOffPanel{5, 5};

// The first four cases vary the pointer, the next four take away the button's ability to be
// pressed, and the rest put something over it or scale it. In each, a click needs both the press
// and the release on a button that can be reached.
INSTANTIATE_TEST_SUITE_P(
    Taps, ButtonPress,
    ::testing::Values(
        PressCase{"DownAndUpInsideCallsEachBindingOnceInOrder",
                  nullptr,
                  kInside,
                  kInsideEdge,
                  false,
                  {3, -1}},
        PressCase{"PressAndReleaseInOneFrame", nullptr, kInside, kInside, true, {3, -1}},
        PressCase{"UpOutsideDoesNothing", nullptr, kInside, kOutside, false, {}},
        PressCase{"DownOutsideUpInsideDoesNothing", nullptr, kOutside, kInside, false, {}},
        PressCase{"NotInteractable",
                  [](UiTest&, Object&, Button& b) { b.interactable = false; },
                  kInside,
                  kInside,
                  false,
                  {}},
        PressCase{"ButtonComponentDisabled",
                  [](UiTest&, Object&, Button& b) { b.SetEnabled(false); },
                  kInside,
                  kInside,
                  false,
                  {}},
        PressCase{"PanelInactive",
                  [](UiTest&, Object& p, Button&) { p.SetActive(false); },
                  kInside,
                  kInside,
                  false,
                  {}},
        PressCase{"CanvasDisabled",
                  [](UiTest& t, Object&, Button&) { t.canvas->SetEnabled(false); },
                  kInside,
                  kInside,
                  false,
                  {}},
        PressCase{"CoveredByAPopup",
                  [](UiTest& t, Object&, Button&) {
                    // Covers the whole screen and is created after the panel under the same
                    // canvas, so it lies on top. Being half transparent does not let the tap
                    // through.
                    t.Box("Popup", *t.canvasObject, {100, 100}, {200, 200}, {0, 0, 0, 0.5f});
                  },
                  kInside,
                  kInside,
                  false,
                  {}},
        PressCase{"CoverThatLetsTapsThrough",
                  [](UiTest& t, Object&, Button&) {
                    // The same kind of cover as the popup, on top and full screen; with
                    // raycastTarget off it is drawn but does not stop the press.
                    t.Box("Glow", *t.canvasObject, {100, 100}, {200, 200}, {1, 1, 1, 0.2f})
                        ->raycastTarget = false;
                  },
                  kInside,
                  kInside,
                  false,
                  {3, -1}},
        PressCase{"LabelOnTheButtonStillClicksIt",
                  [](UiTest& t, Object&, Button& b) {
                    // Fills the button exactly and takes the hit itself. The click still counts
                    // because the label is a child of the button.
                    Object& label = t.Ui("Label", b.object(), {30, 20}, {60, 40});
                    label.AddComponent<Text>()->raycastTarget = true;
                  },
                  kInside,
                  kInside,
                  false,
                  {3, -1}},
        PressCase{"ScaledDownButtonIsHitWhereItIsDrawn",
                  [](UiTest&, Object&, Button& b) {
                    // Shrinks about its centre to 85..115 by 90..110, so the tap at 72, 82, inside
                    // the full-size button, now misses it.
                    b.transform().SetLocalScale({0.5f, 0.5f, 1});
                  },
                  kInsideEdge,
                  kInsideEdge,
                  false,
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Game code reads the same touch the button took, and can ask whether it landed on the UI.
class TouchReader : public Component {
 public:
  std::vector<std::pair<bool, bool>> downs;  // (pressed this frame, over the UI)
  void Update() override {
    // Asked in the same frame as the press, from a component's Update, which is how game code
    // would tell a tap on the world from one on the UI. One entry is added per frame in which a
    // press is seen.
    if (Input::GetMouseButtonDown(0)) downs.push_back({true, UI::IsPointerOverUi()});
  }
};

TEST_F(UiTest, ButtonPressIsStillATouchForGameCode) {
  MakeButton("Button", *canvasObject, {100, 100}, 1);
  auto* reader = rt.CreateObject("Reader").AddComponent<TouchReader>();
  Frames();
  Tap(kInside, kInside);
  Tap(kOffPanel, kOffPanel);
  EXPECT_EQ(game->calls, (std::vector<int>{1}));
  // Stops the test before the indexing below if a press was missed or seen twice.
  ASSERT_EQ(reader->downs.size(), 2u);
  EXPECT_TRUE(reader->downs[0].second) << "the first press was over the button";
  EXPECT_FALSE(reader->downs[1].second) << "the second was over nothing";
}

TEST_F(UiTest, HigherSortingOrderIsDrawnOnTopAndHitFirst) {
  struct Case {
    int lowerOrder, upperOrder;
    int expectedArg;
    int r, g, b;
  };
  // A second root canvas with a button at exactly the same place as the first one's, so the
  // sorting order alone decides which is seen and hit.
  Object& other = rt.CreateObject("Overlay");
  auto* otherCanvas = other.AddComponent<Canvas>();
  otherCanvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
  Button* first = MakeButton("First", *canvasObject, {100, 100}, 1);
  Button* second = MakeButton("Second", other, {100, 100}, 2);
  first->GetComponent<Image>()->color = {1, 0, 0, 1};
  second->GetComponent<Image>()->color = {0, 0, 1, 1};
  // The second row turns the order round, 5 against -1, so the canvas created first wins. This
  // rules out a result that merely follows the order of creation.
  for (Case c : {Case{0, 1, 2, 0, 0, 255}, Case{5, -1, 1, 255, 0, 0}}) {
    // The orders are changed on canvases that are already live, so they must be picked up without
    // rebuilding anything.
    canvas->sortingOrder = c.lowerOrder;
    otherCanvas->sortingOrder = c.upperOrder;
    game->calls.clear();
    Tap(kInside, kInside);
    Input().Push(InputEvent::MouseMove(kOffPanel));  // no hover tint on the check below
    Frames();
    EXPECT_EQ(game->calls, (std::vector<int>{c.expectedArg}));
    // The point is inside both buttons, so the colour read is that of the canvas on top.
    EXPECT_TRUE(IsColor(At(Pixels(), {120, 110}), c.r, c.g, c.b));
  }
}

TEST_F(UiTest, PressedAndDisabledLooks) {
  Button* button = MakeButton("Button", *canvasObject, {100, 100}, 1);
  Image* image = button->GetComponent<Image>();
  image->color = Color::White();
  button->pressedColor = {0.5f, 0.5f, 0.5f, 1};
  // Half of 60 x 40 about the centre is 85..115 by 90..110. The point 75, 85 is therefore on the
  // button at rest and on the background while it is pressed.
  button->pressedScale = 0.5f;
  Frames();
  EXPECT_TRUE(IsColor(At(Pixels(), {100, 100}), 255, 255, 255));
  Input().Push(InputEvent::MouseDown(kInside));
  // One frame must be enough for the full pressed look, as the pixels are checked right after it.
  Frames();
  EXPECT_TRUE(IsColor(At(Pixels(), {100, 100}), 128, 128, 128)) << "pressed tint";
  EXPECT_TRUE(IsColor(At(Pixels(), {75, 85}), 0, 0, 0)) << "shrunk about its centre";
  EXPECT_EQ(image->color, Color::White()) << "the look leaves the game's colour alone";
  Input().Push(InputEvent::MouseUp(kInside));
  Frames();
  // The pointer has not moved, so the button is back to its size but still hovered: 242 of 255 is
  // a tint of about 0.95. The tolerance is 4 because the default 12 could not tell 242 from 255
  // with much margin.
  EXPECT_TRUE(IsColor(At(Pixels(), {75, 85}), 242, 242, 242, 4)) << "released, hovered";
  Input().Push(InputEvent::MouseMove(kOffPanel));
  Frames();
  EXPECT_TRUE(IsColor(At(Pixels(), {75, 85}), 255, 255, 255, 4)) << "normal again";
  // With a white image over black the expected grey is 255 * 0.75 * 0.55, about 105.
  button->interactable = false;
  Frames();
  // Disabled tint (0.75, alpha 0.55) over black.
  EXPECT_TRUE(IsColor(At(Pixels(), {100, 100}), 105, 105, 105, 20));
}

// ---- buttons by script path ----

struct PathClickCase {
  const char* name;
  // Goes from the root object down to the target with slashes in between, as FindByPath takes it
  // in the scene test.
  const char* path;
  void (*setup)(Object& panel, Button& button);
  std::vector<int> calls;
  const char* logged;  // part of a warning, or ""
};
void PrintTo(const PathClickCase& c, std::ostream* os) {
  *os << c.name;
}

class ClickByPath : public UiTest, public ::testing::WithParamInterface<PathClickCase> {};

TEST_P(ClickByPath, ScriptClicksTheButtonAtAPath) {
  const PathClickCase& c = GetParam();
  Object& panel =
      *Box("WinPanel", *canvasObject, {100, 100}, {160, 160}, {0, 0, 0, 1})->objectRef();
  Button* button = MakeButton("NextButton", panel, {80, 80}, 7);
  if (c.setup) c.setup(panel, *button);
  // Two commands, a wait and then the click, so the click is not among the first things the script
  // does.
  InputScriptResult script = ParseInputScript(std::string("wait 1\nclick ") + c.path, "t.input");
  // The script is dereferenced and moved from on the next line, which needs a successful parse.
  ASSERT_TRUE(script.ok()) << script.error;
  // The callback maps the script's points to screen points. It changes nothing here, and a click
  // by path carries no point of its own.
  InputSystem::Get()->PlayScript(std::move(*script.script), [](Vec2 p) { return p; });
  // Created before the frames run, because the warnings come up while the script is being played
  // and not when it is parsed.
  LogCapture log;
  Frames(3);
  EXPECT_EQ(game->calls, c.calls);
  // An empty string skips the check; it does not claim that nothing was logged.
  if (*c.logged) {
    EXPECT_TRUE(log.ContainsSubstring(c.logged)) << c.logged;
  }
}

// Except for the first, the cases must call nothing and say why. The hidden and the not
// interactable button share a path and differ in the message, so the two reasons have to stay
// distinct.
INSTANTIATE_TEST_SUITE_P(
    Paths, ClickByPath,
    ::testing::Values(PathClickCase{"Clicks", "Canvas/WinPanel/NextButton", nullptr, {7}, ""},
                      PathClickCase{"UnknownPathIsLogged",
                                    "Canvas/WinPanel/Nope",
                                    nullptr,
                                    {},
                                    "'Canvas/WinPanel/Nope': no such object"},
                      PathClickCase{
                          "NotAButtonIsLogged", "Canvas/WinPanel", nullptr, {}, "not a button"},
                      PathClickCase{"HiddenPanelIsLogged",
                                    "Canvas/WinPanel/NextButton",
                                    [](Object& p, Button&) { p.SetActive(false); },
                                    {},
                                    "hidden"},
                      PathClickCase{"NotInteractableIsLogged",
                                    "Canvas/WinPanel/NextButton",
                                    [](Object&, Button& b) { b.interactable = false; },
                                    {},
                                    "not interactable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, BindingToAGoneTargetIsLoggedWithTheButtonPath) {
  Button* button = MakeButton("Button", *canvasObject, {100, 100}, 1);
  Object& doomed = rt.CreateObject("Doomed");
  // Put in front of the working binding, so that a failure which ended the loop would also lose
  // the Add(1) expected below.
  button->onClick.insert(button->onClick.begin(),
                         MethodBinding{doomed.ref(), "ClickCounter", "Add", 9});
  // The reference was taken while the object was alive. Destroying it at once, not at the end of a
  // frame, makes it dead before the click is handled.
  rt.DestroyImmediate(doomed);
  LogCapture log;
  // A click by path goes to the button without a pointer position, so no layout or hit test is
  // involved.
  Input().Push(InputEvent::Click("Canvas/Button"));
  Frames();
  EXPECT_TRUE(log.ContainsSubstring("button Canvas/Button: call ClickCounter.Add"));
  EXPECT_EQ(game->calls, (std::vector<int>{1})) << "the other bindings still run";
}

// ---- toggles ----

TEST_F(UiTest, ToggleFlipsShowsItsLookAndCallsTheMatchingList) {
  Object& o = *Box("Sound", *canvasObject, {100, 100}, {60, 40}, Color::White())->objectRef();
  // The two looks are bare rects without an image, as the test reads just their active flags.
  Object& on = Ui("On", o, {30, 20}, {20, 20});
  Object& off = Ui("Off", o, {30, 20}, {20, 20});
  auto* toggle = o.AddComponent<Toggle>();
  toggle->onLook = on.ref();
  toggle->offLook = off.ref();
  // Different arguments for the two lists: a 1 in the calls means turned on, a 0 turned off.
  toggle->onTurnedOn.push_back(MethodBinding{game->objectRef(), "ClickCounter", "Add", 1});
  toggle->onTurnedOff.push_back(MethodBinding{game->objectRef(), "ClickCounter", "Add", 0});
  // The first frame brings the looks in line with isOn, which starts out true. It must not call a
  // list: the final check has no entry for it.
  Frames();
  EXPECT_TRUE(on.activeSelf());
  EXPECT_FALSE(off.activeSelf()) << "looks follow isOn from the start";
  Tap(kInside, kInside);
  EXPECT_FALSE(toggle->isOn);
  EXPECT_FALSE(on.activeSelf());
  EXPECT_TRUE(off.activeSelf());
  Tap(kInside, kInside);
  EXPECT_TRUE(toggle->isOn);
  // Changes the state and the looks at once, with no frame in between, but calls nothing. That is
  // why the calls below end at {0, 1}, from the two taps.
  toggle->SetIsOnWithoutNotify(false);
  EXPECT_TRUE(off.activeSelf());
  EXPECT_EQ(game->calls, (std::vector<int>{0, 1}));
}

// ---- one pointer-target interface for buttons, toggles and joysticks ----

TEST_F(UiTest, TargetsListsWhatFocusCouldReachWithItsRect) {
  Button* play = MakeButton("Play", *canvasObject, {40, 40}, 1);
  Object& sound = Ui("Sound", *canvasObject, {160, 40}, {40, 40});
  Toggle* toggle = sound.AddComponent<Toggle>();
  Object& stickObject = Ui("Stick", *canvasObject, {100, 150}, {80, 80});
  Joystick* stick = stickObject.AddComponent<Joystick>();
  // Drawn and active but not interactable, so it must be left out of the list, like the button
  // inside the hidden object below.
  MakeButton("Locked", *canvasObject, {100, 100}, 2)->interactable = false;
  Object& hidden = Ui("Hidden", *canvasObject, {100, 100}, {10, 10});
  MakeButton("Inside", hidden, {5, 5}, 3);
  hidden.SetActive(false);
  Frames();
  auto targets = UiSystem::Get()->Targets();
  // Also guards the three index accesses that follow.
  ASSERT_EQ(targets.size(), 3u) << "neither the locked button nor the hidden one";
  // The order is that of the objects under the canvas, not of their places on the screen: the
  // stick comes last although it is the highest.
  EXPECT_EQ(targets[0].target, play);
  EXPECT_EQ(targets[1].target, toggle);
  EXPECT_EQ(targets[2].target, stick);
  // Pixels, top-left origin: the stick's centre is 150 px up from the bottom of 200.
  EXPECT_EQ(targets[2].rect, (PixelRect{60, 10, 80, 80}));
}

TEST_F(UiTest, PressWithoutAPointerClicksAnInteractableButtonOnly) {
  Button* button = MakeButton("Button", *canvasObject, {100, 100}, 4);
  Frames();
  // The return value tells whether the press was accepted. No frame runs afterwards, so the
  // bindings must have been called by the time Press returns.
  EXPECT_TRUE(UiSystem::Get()->Press(*button));
  button->interactable = false;
  EXPECT_FALSE(UiSystem::Get()->Press(*button));
  EXPECT_EQ(game->calls, (std::vector<int>{4}));
}

TEST_F(UiTest, TheTargetPressedKeepsThePointerUntilRelease) {
  // A stick on the left, a button on the right; drags cross from one to the other.
  Object& stickObject = Ui("Stick", *canvasObject, {50, 100}, {60, 60});
  auto* stick = stickObject.AddComponent<Joystick>();
  MakeButton("Button", *canvasObject, {150, 100}, 5);
  Frames();
  Input().Push(InputEvent::MouseDown({50, 100}));
  Frames();
  EXPECT_EQ(UiSystem::Get()->capturedTarget(), stick);
  Input().Push(InputEvent::MouseMove({150, 100}));
  Frames();
  // The drag goes 100 px to the right, far beyond a stick 60 px wide, so the axis is at its limit
  // of 1.
  EXPECT_FLOAT_EQ(stick->Horizontal(), 1) << "the stick follows the pointer over the button";
  Input().Push(InputEvent::MouseUp({150, 100}));
  Frames();
  EXPECT_TRUE(game->calls.empty()) << "a release over the button is not a click on it";
  EXPECT_EQ(UiSystem::Get()->capturedTarget(), nullptr);

  // The same drag the other way round: the button takes the pointer first, and the stick it passes
  // onto must not pick it up.
  Input().Push(InputEvent::MouseDown({150, 100}));
  Frames();
  Input().Push(InputEvent::MouseMove({50, 100}));
  Frames();
  EXPECT_FALSE(stick->IsHeld()) << "the button holds the pointer now";
  Input().Push(InputEvent::MouseUp({50, 100}));
  Frames();
  EXPECT_TRUE(game->calls.empty()) << "released away from the button";
}

// ---- from scene data ----

class UiSceneTest : public UiTest {
 protected:
  // Runs after the UiTest constructor, so the runtime that the data set is attached to already has
  // its systems. The scenes folder is made here because Load() just opens a file in it.
  void SetUp() override {
    std::filesystem::create_directories(dir / "scenes");
    data = std::make_unique<DataSet>(dir.string());
    data->Attach(rt);
  }
  // Runs before the destructors, so the data set goes while the runtime it was attached to and its
  // folder still exist.
  void TearDown() override { data.reset(); }
  std::string Load(const std::string& json) {
    // The temporary stream closes the file at the end of the statement, so the scene is fully
    // written when it is loaded on the next line.
    std::ofstream(dir / "scenes" / "Menu.json") << json;
    // Returns the loader's error text; an empty string means success, which is what the test
    // asserts.
    return rt.LoadSceneNow("Menu");
  }
  // Declared before the data set that reads from it, so it is also destroyed after it.
  ScratchDir dir{"ui-scene"};
  std::unique_ptr<DataSet> data;
};

TEST_F(UiSceneTest, CanvasPanelAndButtonLoadAndTheClickCallsTheBoundMethod) {
  // Matched by height, 400 reference units fall on 200 px. Apart from the layout, the data holds
  // three things checked below: a fillAmount out of range, two bindings in a fixed order, and a
  // label stretched over the whole button.
  ASSERT_EQ(Load(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Game", "components": [{"type": "ClickCounter"}]},
    {"name": "Canvas", "components": [{"type": "Canvas", "scaleMode": "ScaleWithScreenSize",
        "referenceResolution": [400, 400], "matchWidthOrHeight": 1, "sortingOrder": 2}],
     "children": [
       {"name": "WinPanel", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-40, -40]},
          {"type": "Image", "color": "#3a2f5bff", "cornerRadius": 24}],
        "children": [
          {"name": "Clock", "components": [
             {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
              "anchoredPosition": [0, -60], "sizeDelta": [80, 80]},
             {"type": "Image", "fillMethod": "Radial360", "fillOrigin": "Top", "fillAmount": 2}]},
          {"name": "NextButton", "components": [
             {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0],
              "pivot": [0.5, 0], "anchoredPosition": [0, 40], "sizeDelta": [200, 80]},
             {"type": "Image", "color": "#ffb000ff", "cornerRadius": 20},
             {"type": "Button", "pressedScale": 0.9, "onClick": [
                {"target": "Game", "component": "ClickCounter", "method": "Add", "arg": 5},
                {"target": "Game", "component": "ClickCounter", "method": "Ping"}]}],
           "children": [
             {"name": "Label", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Text", "text": "NEXT", "fontSize": 36, "bold": true,
                 "alignment": "Center", "verticalAlignment": "Middle", "outlineWidth": 2}]}]}]}]}
  ]})"),
            "");
  // The fixture has a Canvas and a Game object of its own, so the lookups name the loaded scene,
  // and the calls are read from that scene's counter and not from the fixture's game.
  Object* button = rt.FindByPath("Canvas/WinPanel/NextButton", rt.activeScene());
  Object* clock = rt.FindByPath("Canvas/WinPanel/Clock", rt.activeScene());
  ClickCounter* counter = rt.FindByPath("Game", rt.activeScene())->GetComponent<ClickCounter>();
  ASSERT_TRUE(button && clock && counter);
  EXPECT_EQ(clock->GetComponent<Image>()->fillAmount(), 1) << "data is clamped too";
  // 200 px screen, 400 units tall: half a pixel a unit. The panel is inset 20 units (10 px).
  std::optional<PixelRect> rect = UiSystem::Get()->ScreenRect(*button);
  ASSERT_TRUE(rect);
  // 200 units at half a pixel each. The height of 80 units becomes 40 px in the same way.
  EXPECT_FLOAT_EQ(rect->w, 100);
  // Counted from the top of the screen: 200, less the panel's inset of 10 px, less the 40 units,
  // or 20 px, that the button stands above the panel's lower edge.
  EXPECT_FLOAT_EQ(rect->Bottom(), 200 - 10 - 20);
  Frames();
  RgbaImage pixels = Pixels();
  // ScreenRect counts from the top-left and input from the bottom-left, so y is turned over. The
  // button spans 50..150 across and 130..170 down, which gives 100, 50.
  Vec2 center{rect->x + rect->w / 2, float(kScreen) - (rect->y + rect->h / 2)};
  // 40 px left of the centre, to read the button's own colour beside the letters of its label.
  EXPECT_TRUE(IsColor(At(pixels, {center.x - 40, center.y}), 0xff, 0xb0, 0x00)) << "button";
  EXPECT_TRUE(IsColor(At(pixels, {20, 100}), 0x3a, 0x2f, 0x5b)) << "panel";
  Tap(center, center);
  // The argument 5 from the data and then the Ping, in the order of the onClick list. The tap
  // lands on the label's rect and still reaches the button under it.
  EXPECT_EQ(counter->calls, (std::vector<int>{5, -1}));
}

}  // namespace
}  // namespace ink
