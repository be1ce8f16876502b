// World renderers read back through the software backend: sprites, masks, lines, models and
// particles. The camera sees 10 x 10 units on 200 x 200 px, so a unit is 20 px and the world
// origin is pixel (100, 100).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/data/data_set.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/model_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_library.h"
#include "engine/render/sprite_mask.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/files.h"

namespace ink {
namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60.0;
// PixelOf's figures follow from this side and the camera's orthographicSize: 200 px over 2 * 5
// units gives 20 px a unit, and half the side gives 100. Change any of them and the others have to
// follow.
constexpr int kSide = 200;  // px
constexpr Color kBackground{0, 0, 0, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kYellow{1, 1, 0, 1};

// 100 x 100 px: one unit square, white so a tint shows as itself.
constexpr const char* kSquareSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
  <rect width="100" height="100" fill="#ffffff"/></svg>)";
// 200 x 200 px, a colour per quarter, so every flip and turn is told apart.
constexpr const char* kQuartersSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200">
  <rect x="0" y="0" width="100" height="100" fill="#ff0000"/>
  <rect x="100" y="0" width="100" height="100" fill="#0000ff"/>
  <rect x="0" y="100" width="100" height="100" fill="#00ff00"/>
  <rect x="100" y="100" width="100" height="100" fill="#ffff00"/></svg>)";

// Rounds to the nearest step instead of cutting off: 0.5 gives 127.5 and so 128.
int Byte(float c) {
  return int(std::lround(Clamp01(c) * 255));
}

// Shared fixture: a scratch data folder with two pictures, a software backend and a runtime with
// one camera. Tests place objects through Make or Sprite, call Draw, then probe the kept pixels at
// world points with ColorAt and Empty.
class RenderersTest : public ::testing::Test {
 protected:
  // The pictures are on disk before a data set is opened on the folder, and that set is made
  // current before a world exists that could ask it for sprites.
  void SetUp() override {
    fs::create_directories(dir / "sprites");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before anything reads it.
    std::ofstream(dir / "sprites/square.svg") << kSquareSvg;
    std::ofstream(dir / "sprites/quarters.svg") << kQuartersSvg;
    data = std::make_unique<DataSet>(dir.string());
    SetCurrentDataSet(data.get());
    MakeWorld(1);
  }
  // Takes things down in reverse of their use: the runtime's render system holds a plain pointer
  // to the backend, and the current data set is cleared before the object it points to is freed.
  void TearDown() override {
    rt.reset();
    SetCurrentDataSet(nullptr);
    data.reset();
    backend.reset();
  }
  // Replaces the runtime with an empty one that holds only the camera. Table tests call it once
  // per row, so object and component references from the row before must not be used afterwards.
  void MakeWorld(uint32_t seed) {
    // Destroys the old runtime first. Without this line the assignment below would build the new
    // one while the old one is still alive.
    rt.reset();
    BackendDef def;
    def.width = def.height = kSide;
    // Made on the first call only; later worlds of the same test draw into the same backend.
    if (!backend) backend = CreateRenderBackend(BackendKind::Software, def);
    ASSERT_NE(backend, nullptr);
    rt = std::make_unique<Runtime>(
        RuntimeDef{.seed = seed, .screenWidth = kSide, .screenHeight = kSide});
    rt->AddSystem(std::make_unique<RenderSystem>(*rt, backend.get()));
    Object& cam = rt->CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -10});
    Camera* c = cam.AddComponent<Camera>();
    // Half the height of the view: 5 shows world y from -5 to 5, which is what PixelOf counts on.
    c->orthographicSize = 5;
    c->backgroundColor = kBackground;
  }

  // The object belongs to the runtime, so the reference is good only until the object is destroyed
  // or MakeWorld replaces the world.
  Object& Make(const std::string& name, Vec2 at = {}) {
    Object& o = rt->CreateObject(name);
    o.transform().SetPosition({at, 0});
    return o;
  }
  // Leaves size, sorting and mask settings at their defaults; a test changes them through the
  // returned reference before its first Draw.
  SpriteRenderer& Sprite(const std::string& name, Vec2 at, Color color,
                         const std::string& sprite = "square") {
    auto* sr = Make(name, at).AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->color = color;
    return *sr;
  }

  // Runs frames without reading them back, so image keeps the pixels of the last Draw.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt->Frame(kFrame);
  }
  // Draws one frame and keeps its pixels.
  void Draw() {
    // Time moves on here as well: each Draw adds 1/60 s, which tests that work out positions or
    // ages have to count.
    rt->Frame(kFrame);
    ASSERT_TRUE(backend->ReadPixels(image));
  }
  // World y points up and pixel rows run down, hence the minus: (1, 2) lands on pixel (120, 60).
  // It does not follow the camera, so it holds only while the camera looks at the origin.
  static Vec2 PixelOf(Vec2 world) { return {100 + 20 * world.x, 100 - 20 * world.y}; }

  ::testing::AssertionResult ColorAt(Vec2 world, Color want, int tolerance = 8) {
    // Reads a single pixel, cutting the position down to whole numbers: (0.4, 0.4) is looked up at
    // (108, 92). Probes stay clear of edges so that smoothing there does not matter.
    Vec2 p = PixelOf(world);
    RgbaImage::Rgba got = image.At(int(p.x), int(p.y));
    // Compares red, green and blue in steps of 0 to 255, each on its own against the tolerance.
    // Alpha is not compared.
    int w[3] = {Byte(want.r), Byte(want.g), Byte(want.b)};
    int h[3] = {got.r, got.g, got.b};
    for (int i = 0; i < 3; ++i)
      if (std::abs(w[i] - h[i]) > tolerance)
        return ::testing::AssertionFailure()
               << "at world (" << world.x << ", " << world.y << ") got " << h[0] << "," << h[1]
               << "," << h[2] << ", want " << w[0] << "," << w[1] << "," << w[2];
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult Empty(Vec2 world) { return ColorAt(world, kBackground, 2); }

  // Members are destroyed from the last to the first, so the folder outlives the data set opened
  // on it.
  ScratchDir dir{"renderers"};
  std::unique_ptr<DataSet> data;
  // Declared ahead of rt, whose render system keeps the plain pointer, so the backend also
  // outlives the runtime when the members are destroyed.
  std::unique_ptr<RenderBackend> backend;
  std::unique_ptr<Runtime> rt;
  // Overwritten by each Draw; copy it to compare two frames.
  RgbaImage image;
};

// ---- sprites ----

TEST_F(RenderersTest, SpriteCoversItsRectInItsTint) {
  struct Case {
    const char* name;
    Color color;
    Vec2 size;
    Vec3 scale;
    Vec2 inside, outside;
    Color seen;
  };
  // An empty size keeps the picture's own: 100 px is one unit, so the edges lie at 0.5, with 0.4
  // inside and 0.6 outside. Size 3 x 1 puts them at 1.5 and 0.5, and scale 2 x 0.5 at 1 and 0.25.
  // Half-transparent green over black comes out as 0.5 green.
  const Case cases[] = {
      {"natural size, 100 px a unit", kGreen, {}, {1, 1, 1}, {0.4f, 0.4f}, {0.6f, 0}, kGreen},
      {"size field", kGreen, {3, 1}, {1, 1, 1}, {1.4f, 0.4f}, {0, 0.6f}, kGreen},
      {"scale", kGreen, {}, {2, 0.5f, 1}, {0.9f, 0.2f}, {0, 0.3f}, kGreen},
      {"alpha blends", {0, 1, 0, 0.5f}, {}, {1, 1, 1}, {0, 0}, {0.6f, 0}, {0, 0.5f, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row, or the sprite of the row before would still be on screen.
    MakeWorld(1);
    SpriteRenderer& sr = Sprite("S", {}, c.color);
    sr.size = c.size;
    sr.transform().SetLocalScale(c.scale);
    Draw();
    EXPECT_TRUE(ColorAt({0, 0}, c.seen));
    EXPECT_TRUE(ColorAt(c.inside, c.seen));
    EXPECT_TRUE(Empty(c.outside));
  }
}

TEST_F(RenderersTest, SortingDecidesWhichOverlappingSpriteIsOnTop) {
  struct Case {
    const char* name;
    int redOrder, blueOrder;
    const char* redLayer;
    Color top;
  };
  // Both sprites are one unit wide, red from x -0.75 to 0.25 and blue from -0.25 to 0.75. Point 0
  // is in both, while -0.6 and 0.6 each touch just one, which shows that the loser is still drawn.
  // The rows show the layer deciding first, then the order, then which was made later.
  const Case cases[] = {
      {"higher order on top", 0, 1, "", kBlue},
      {"order beats creation", 2, 1, "", kRed},
      {"same order: the later one", 5, 5, "", kBlue},
      {"a higher layer beats any order", 0, 100, "Foreground", kRed},
      {"a lower layer loses to any order", 100, 0, "Background", kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorld(1);
    SpriteRenderer& red = Sprite("Red", {-0.25f, 0}, kRed);
    SpriteRenderer& blue = Sprite("Blue", {0.25f, 0}, kBlue);
    red.sortingOrder = c.redOrder;
    // Only red changes layer; blue stays on the default one, so the named layers are measured
    // against that.
    red.sortingLayerName = c.redLayer;
    blue.sortingOrder = c.blueOrder;
    Draw();
    EXPECT_TRUE(ColorAt({0, 0}, c.top)) << "in the overlap";
    EXPECT_TRUE(ColorAt({-0.6f, 0}, kRed));
    EXPECT_TRUE(ColorAt({0.6f, 0}, kBlue));
  }
}

TEST_F(RenderersTest, FlipsScalesAndTurnsMirrorThePicture) {
  struct Case {
    const char* name;
    bool flipX, flipY;
    Vec3 scale;
    float rotation;
    Color topLeft, topRight, bottomLeft, bottomRight;
  };
  // The colours are what each quarter of the screen should show. In the 90 degree row blue goes
  // from top right to top left, red from top left to bottom left, green to bottom right and yellow
  // to top right. A turn the other way would give green at top left.
  const Case cases[] = {
      {"as drawn", false, false, {1, 1, 1}, 0, kRed, kBlue, kGreen, kYellow},
      {"flipX", true, false, {1, 1, 1}, 0, kBlue, kRed, kYellow, kGreen},
      {"flipY", false, true, {1, 1, 1}, 0, kGreen, kYellow, kRed, kBlue},
      {"negative x scale", false, false, {-1, 1, 1}, 0, kBlue, kRed, kYellow, kGreen},
      {"negative y scale", false, false, {1, -1, 1}, 0, kGreen, kYellow, kRed, kBlue},
      {"flipX undone by negative x scale",
       true,
       false,
       {-1, 1, 1},
       0,
       kRed,
       kBlue,
       kGreen,
       kYellow},
      {"turned 90 degrees counter-clockwise",
       false,
       false,
       {1, 1, 1},
       90,
       kBlue,
       kYellow,
       kRed,
       kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorld(1);
    SpriteRenderer& sr = Sprite("Quarters", {}, Color::White(), "quarters");
    sr.flipX = c.flipX;
    sr.flipY = c.flipY;
    sr.transform().SetLocalScale(c.scale);
    sr.transform().SetLocalRotation(c.rotation);
    Draw();
    // The picture is 200 px and so two units wide, which puts the middle of each quarter 0.5 from
    // the centre.
    EXPECT_TRUE(ColorAt({-0.5f, 0.5f}, c.topLeft));
    EXPECT_TRUE(ColorAt({0.5f, 0.5f}, c.topRight));
    EXPECT_TRUE(ColorAt({-0.5f, -0.5f}, c.bottomLeft));
    EXPECT_TRUE(ColorAt({0.5f, -0.5f}, c.bottomRight));
  }
}

// What stands still at the bottom is drawn once into the backend's layer and copied: the same
// pixels as drawing it, and never a frame late when something in it changes or the view moves.
// A scene's first frame puts all it can there at once, the ball too, which then leaves it.
TEST_F(RenderersTest, WhatStandsStillComesFromTheLayerAndIsNeverStale) {
  const Color grey{0.5f, 0.5f, 0.5f, 1}, blue{0, 0, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
  SpriteRenderer& back = Sprite("Back", {0, 0}, grey);
  // Fills the whole 10 x 10 view, and its order of -10 keeps it at the very bottom.
  back.size = {10, 10};
  back.sortingOrder = -10;
  SpriteRenderer& floor = Sprite("Floor", {0, -3}, blue);
  floor.size = {8, 1};
  SpriteRenderer& ball = Sprite("Ball", {-2, 0}, green);
  // Keeps the ball above both still sprites, so they stay an unbroken run at the bottom while it
  // moves.
  ball.sortingOrder = 1;
  auto* rs = rt->GetSystem<RenderSystem>();
  // Even frames put the ball at x -2 and odd ones at 2, so frame 4 has exactly the picture of
  // frame 0.
  auto moveBall = [&](int frame) {
    ball.transform().SetPosition({frame % 2 ? 2.0f : -2.0f, 0, 0});
  };

  moveBall(0);
  Draw();
  // A copy, since the next Draw overwrites image.
  const RgbaImage first = image;
  EXPECT_EQ(rs->itemsFromLayerLastFrame(), 3) << "the first frame: all of it";
  for (int frame = 1; frame <= 4; ++frame) {
    moveBall(frame);
    Draw();
    EXPECT_TRUE(ColorAt({frame % 2 ? 2.0f : -2.0f, 0}, green)) << "frame " << frame;
    EXPECT_TRUE(ColorAt({frame % 2 ? -2.0f : 2.0f, 0}, grey)) << "frame " << frame;
  }
  EXPECT_EQ(rs->itemsFromLayerLastFrame(), 2) << "the backdrop and the floor";
  EXPECT_TRUE(ColorAt({-2, 0}, green) && ColorAt({2, 0}, grey)) << "the ball over the layer";
  // Compares every byte with no tolerance: frame 0 and frame 4 have the same scene, but a
  // different number of items came from the layer.
  EXPECT_EQ(image.pixels, first.pixels) << "the same frame, copied or drawn";

  // Changing the colour takes the floor out of the layer for this frame, leaving just the backdrop
  // in it, hence the count of 1 below.
  floor.color = red;
  Draw();
  EXPECT_TRUE(ColorAt({0, -3}, red)) << "a change shows in its own frame";
  EXPECT_EQ(rs->itemsFromLayerLastFrame(), 1);
  // The ball has to keep moving here. The floor, now still, goes back into the layer, and the ball
  // stays out of it, so the count ends at 2.
  for (int frame = 1; frame <= 3; ++frame) {
    moveBall(frame);
    Draw();
  }
  EXPECT_EQ(rs->itemsFromLayerLastFrame(), 2) << "back in the layer once still again";
  EXPECT_TRUE(ColorAt({0, -3}, red));

  Camera::main()->transform().SetPosition({0, 1, -10});
  Draw();
  // Everything shows a unit lower than PixelOf, which assumes the camera at the origin.
  EXPECT_TRUE(ColorAt({0, -4}, red) && ColorAt({0, -3}, grey)) << "the view moved at once";
  // The layer was drawn for the old view, so nothing can be copied from it on the frame the camera
  // moves.
  EXPECT_EQ(rs->itemsFromLayerLastFrame(), 0);
}

TEST_F(RenderersTest, MissingSpriteShowsMagentaAndNamesTheFile) {
  // Made before the Draw, because the message is logged while the missing picture is looked up for
  // drawing.
  LogCapture log;
  Sprite("Ghost", {}, Color::White(), "no_such_picture");
  Draw();
  EXPECT_TRUE(ColorAt({0, 0}, {1, 0, 1, 1}));
  EXPECT_TRUE(log.ContainsSubstring("sprites/no_such_picture.svg"));
}

TEST_F(RenderersTest, NaturalSizeIsPicturePixelsOverAHundred) {
  Sprite("Q", {}, Color::White(), "quarters");
  Draw();  // the library belongs to the render system, made on first use
  SpriteLibrary* lib = SpriteLibrary::Current();
  // An assert, not an expect, because the pointer is used right below.
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->NaturalSize("quarters"), (Vec2{2, 2}));
  EXPECT_EQ(lib->NaturalSize("square"), (Vec2{1, 1}));
  EXPECT_EQ(lib->NaturalSize("no_such_picture"), (Vec2{1, 1}));
}

// ---- what is drawn at all ----

TEST_F(RenderersTest, OnlyActiveObjectsWithEnabledRenderersDraw) {
  struct Case {
    const char* name;
    // Both take the parent, the child and its renderer, and each row uses just the one it is
    // about. They run once for the sprite and once for the line, so the parent row sets the same
    // parent twice.
    std::function<void(Object&parent, Object&child, Renderer&r)> hide, show;
  };
  const Case cases[] = {
      {"object inactive", [](Object&, Object& o, Renderer&) { o.SetActive(false); },
       [](Object&, Object& o, Renderer&) { o.SetActive(true); }},
      {"parent inactive", [](Object& p, Object&, Renderer&) { p.SetActive(false); },
       [](Object& p, Object&, Renderer&) { p.SetActive(true); }},
      {"renderer disabled", [](Object&, Object&, Renderer& r) { r.SetEnabled(false); },
       [](Object&, Object&, Renderer& r) { r.SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorld(1);
    Object& parent = Make("Parent");
    SpriteRenderer& sr = Sprite("S", {-2, 0}, kGreen);
    // The parent sits unturned at the origin, so the sprite's world position stays (-2, 0) after
    // it is attached.
    sr.transform().SetParent(&parent.transform());
    Object& lineObj = Make("Line");
    lineObj.transform().SetParent(&parent.transform());
    auto* line = lineObj.AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vec2>{{1, 0}, {3, 0}});
    line->SetWidth(0.5f);
    c.hide(parent, sr.object(), sr);
    c.hide(parent, lineObj, *line);
    Draw();
    EXPECT_TRUE(Empty({-2, 0}));
    EXPECT_TRUE(Empty({2, 0}));
    // Shown again in the same world, which proves that hiding does not lose the renderer for good.
    c.show(parent, sr.object(), sr);
    c.show(parent, lineObj, *line);
    Draw();
    EXPECT_TRUE(ColorAt({-2, 0}, kGreen));
    EXPECT_TRUE(ColorAt({2, 0}, Color::White()));
  }
}

TEST_F(RenderersTest, RendererMadeBeforeTheRenderSystemStillDraws) {
  // Drops the world made by SetUp, because the point here is a runtime whose sprite exists before
  // any render system does.
  rt.reset();
  rt = std::make_unique<Runtime>(RuntimeDef{.screenWidth = kSide, .screenHeight = kSide});
  Object& cam = Make("Main Camera");
  // The zoom is left at its default. That is fine here because the only probe is the centre of the
  // view, where the sprite also sits.
  cam.AddComponent<Camera>()->backgroundColor = kBackground;
  Sprite("S", {}, kGreen);
  rt->AddSystem(std::make_unique<RenderSystem>(*rt, backend.get()));
  Frames(1);  // it signs up on its first frame and draws from the next
  Draw();
  EXPECT_TRUE(ColorAt({0, 0}, kGreen));
}

// ---- masks ----

TEST_F(RenderersTest, MasksShowOrHideWhatIsInsideThem) {
  using MI = SpriteMaskInteraction;
  struct Case {
    const char* name;
    MI interaction;
    SpriteMaskShape shape;
    float maskRotation;
    bool maskEnabled;
    std::vector<std::pair<Vec2, bool>> seen;  // world point, green there
  };
  // The mask is 2 x 2 at the origin and the sprite 6 x 3. Point (0.85, 0.85) is 1.2 from the
  // centre: outside the circle of radius 1 but inside the rectangle. Turned by 45 degrees, the
  // rectangle reaches 1.41 along x, so 1.3 is in, but only 1 along the diagonal, so (0.9, 0.9) at
  // 1.27 is out.
  const Case cases[] = {
      {"no interaction ignores the mask",
       MI::None,
       SpriteMaskShape::Rectangle,
       0,
       true,
       {{{0, 0}, true}, {{2, 0}, true}}},
      {"inside a rectangle",
       MI::VisibleInsideMask,
       SpriteMaskShape::Rectangle,
       0,
       true,
       {{{0, 0}, true}, {{0.9f, 0.9f}, true}, {{1.2f, 0}, false}, {{2, 0}, false}}},
      {"outside a rectangle",
       MI::VisibleOutsideMask,
       SpriteMaskShape::Rectangle,
       0,
       true,
       {{{0, 0}, false}, {{0.9f, 0.9f}, false}, {{1.2f, 0}, true}, {{2, 0}, true}}},
      {"inside a circle",
       MI::VisibleInsideMask,
       SpriteMaskShape::Circle,
       0,
       true,
       {{{0.6f, 0}, true}, {{0.85f, 0.85f}, false}}},
      {"outside a circle",
       MI::VisibleOutsideMask,
       SpriteMaskShape::Circle,
       0,
       true,
       {{{0.6f, 0}, false}, {{0.85f, 0.85f}, true}}},
      {"inside a turned rectangle",
       MI::VisibleInsideMask,
       SpriteMaskShape::Rectangle,
       45,
       true,
       {{{1.3f, 0}, true}, {{0.9f, 0.9f}, false}}},
      {"inside a disabled mask: nothing",
       MI::VisibleInsideMask,
       SpriteMaskShape::Rectangle,
       0,
       false,
       {{{0, 0}, false}, {{2, 0}, false}}},
      {"outside a disabled mask: everything",
       MI::VisibleOutsideMask,
       SpriteMaskShape::Rectangle,
       0,
       false,
       {{{0, 0}, true}, {{2, 0}, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorld(1);
    Object& m = Make("Mask");
    auto* mask = m.AddComponent<SpriteMask>();
    mask->size = {2, 2};
    mask->shape = c.shape;
    // A disabled mask counts as no mask at all: a sprite visible only inside then shows nowhere,
    // and one visible only outside shows everywhere.
    mask->SetEnabled(c.maskEnabled);
    m.transform().SetRotation(c.maskRotation);
    SpriteRenderer& sr = Sprite("Wide", {}, kGreen, "");
    sr.size = {6, 3};
    sr.maskInteraction = c.interaction;
    Draw();
    for (auto [at, green] : c.seen) {
      SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
      EXPECT_TRUE(green ? ColorAt(at, kGreen) : Empty(at));
    }
  }
}

TEST_F(RenderersTest, OverlappingMasksDrawAHalfTransparentSpriteOnce) {
  // The masks cover x from -1.5 to 0.5 and from -0.5 to 1.5, so they overlap between -0.5 and 0.5
  // and together reach 1.5 to either side.
  for (Vec2 at : {Vec2{-0.5f, 0}, Vec2{0.5f, 0}}) {
    auto* mask = Make("Mask", at).AddComponent<SpriteMask>();
    mask->size = {2, 2};
  }
  for (auto interaction :
       {SpriteMaskInteraction::VisibleInsideMask, SpriteMaskInteraction::VisibleOutsideMask}) {
    SpriteRenderer& sr = Sprite("Glass", {}, {0, 1, 0, 0.5f}, "");
    sr.size = {8, 1};
    sr.maskInteraction = interaction;
    Draw();
    // The pixels are already read, so this only keeps the first sprite out of the second picture,
    // which shares the world and the masks.
    sr.SetEnabled(false);
    // Drawn once, half green over black gives 0.5, or 128. Drawn once per mask it would be 0.75,
    // or 191, far beyond the tolerance of 8.
    Color half{0, 0.5f, 0, 1};
    if (interaction == SpriteMaskInteraction::VisibleInsideMask) {
      EXPECT_TRUE(ColorAt({0, 0}, half)) << "where both masks overlap";
      EXPECT_TRUE(ColorAt({-1.2f, 0}, half));
      EXPECT_TRUE(Empty({2, 0}));
    } else {
      EXPECT_TRUE(Empty({0, 0}));
      EXPECT_TRUE(ColorAt({2, 0}, half));
      EXPECT_TRUE(ColorAt({-3, 0}, half));
    }
  }
}

// ---- lines ----

TEST_F(RenderersTest, LineRunsAlongItsPointsWithItsColours) {
  auto* line = Make("Line").AddComponent<LineRenderer>();
  // Two legs of equal length, 5.66 each, so the corner is exactly halfway along and (-2, 0) is a
  // quarter along.
  line->SetPositions(std::vector<Vec2>{{-4, -2}, {0, 2}, {4, -2}});
  line->SetWidth(0.5f);
  line->SetColors(kRed, kBlue);
  Draw();
  // 0.28 along a length of 11.3 is about 2.5 percent of the way to blue, or 6 steps of 255; that
  // is why these checks allow 12.
  EXPECT_TRUE(ColorAt({-3.8f, -1.8f}, kRed, 12)) << "start colour";
  EXPECT_TRUE(ColorAt({3.8f, -1.8f}, kBlue, 12)) << "end colour";
  EXPECT_TRUE(ColorAt({0, 1.9f}, {0.5f, 0, 0.5f, 1}, 12)) << "halfway along the length";
  EXPECT_TRUE(ColorAt({-2, 0}, {0.75f, 0, 0.25f, 1}, 12)) << "a quarter along";
  EXPECT_TRUE(Empty({0, 0}));
  EXPECT_TRUE(Empty({-4, 2}));
  // The edge is 0.25 from the middle line, and even a sharp corner would reach only 2.35.
  EXPECT_TRUE(Empty({0, 2.6f})) << "the width is half a unit";
}

TEST_F(RenderersTest, LineWidthGradientKeysAndMaterialAlpha) {
  struct Case {
    const char* name;
    std::function<void(LineRenderer&)> setup;
    std::vector<std::pair<Vec2, Color>> seen;
  };
  // The line runs from x -4 to 4, so x -2 is at 0.25, halfway between the red key at 0 and the
  // green one at 0.5. With widths 0.2 to 1.6, x -3.5 is 0.29 wide and leaves 0.4 above it empty,
  // while x 3.5 is 1.51 wide and covers 0.6.
  const Case cases[] = {
      {"three keys",
       [](LineRenderer& l) {
         l.colorGradient.keys = {{0, kRed}, {0.5f, kGreen}, {1, kBlue}};
       },
       {{{0, 0}, kGreen}, {{-2, 0}, {0.5f, 0.5f, 0, 1}}}},
      {"start and end width",
       [](LineRenderer& l) {
         l.startWidth = 0.2f;
         l.endWidth = 1.6f;
       },
       {{{-3.5f, 0.4f}, kBackground}, {{3.5f, 0.6f}, Color::White()}}},
      {"set end colour keeps the start",
       [](LineRenderer& l) { l.SetEndColor(kBlue); },
       {{{-3.9f, 0}, Color::White()}, {{3.9f, 0}, kBlue}}},
      {"material alpha 0 hides the stroke",
       [](LineRenderer& l) {
         l.material.color = {1, 1, 1, 0};
       },
       {{{0, 0}, kBackground}}},
      {"material alpha multiplies",
       [](LineRenderer& l) {
         l.material.color = {1, 1, 1, 0.5f};
       },
       {{{0, 0}, {0.5f, 0.5f, 0.5f, 1}}}},
      {"material colour tints",
       [](LineRenderer& l) { l.material.color = kGreen; },
       {{{0, 0}, kGreen}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorld(1);
    auto* line = Make("Line").AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vec2>{{-4, 0}, {4, 0}});
    line->SetWidth(0.5f);
    // Runs after the common width is set, so a row can replace the start and end widths.
    c.setup(*line);
    Draw();
    for (auto [at, color] : c.seen) EXPECT_TRUE(ColorAt(at, color, 12));
  }
}

TEST_F(RenderersTest, LocalLinesFollowTheirObjectWorldLinesStay) {
  struct Case {
    const char* name;
    bool world;
    Vec2 parentAt;
    float parentTurn;
    Vec2 on, off;
  };
  // The off point is where the line would be if the rule were broken. In the last row the local
  // point (1, 0) turns to (0, 1), so the line runs from (2, 1) up to (2, 2), and (2.5, 1) is where
  // it would lie unturned.
  const Case cases[] = {
      {"world space ignores the moved parent", true, {2, 1}, 0, {0.5f, 0}, {2.5f, 1}},
      {"local space moves with the parent", false, {2, 1}, 0, {2.5f, 1}, {0.5f, 0}},
      {"local space turns with the parent", false, {2, 1}, 90, {2, 1.5f}, {2.5f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorld(1);
    Object& parent = Make("Parent");
    Object& child = Make("Line");
    child.transform().SetParent(&parent.transform());
    auto* line = child.AddComponent<LineRenderer>();
    line->useWorldSpace = c.world;
    // The points are written by index, so the count has to be set first.
    line->SetPositionCount(2);
    line->SetPosition(0, {0, 0, 0});
    line->SetPosition(1, {1, 0, 0});
    line->SetWidth(0.3f);
    // The parent moves only after the points are set, so the line must follow at draw time, not
    // just when its points are given.
    parent.transform().SetPosition({c.parentAt, 0});
    parent.transform().SetRotation(c.parentTurn);
    Draw();
    EXPECT_TRUE(ColorAt(c.on, Color::White()));
    EXPECT_TRUE(Empty(c.off));
  }
}

// ---- models ----

TEST_F(RenderersTest, ModelDrawsWholeThenBreaksIntoMovablePieces) {
  Object& model = Make("Model");
  auto* mr = model.AddComponent<ModelRenderer>();
  mr->sprite = "quarters";
  Draw();
  EXPECT_TRUE(ColorAt({-0.5f, 0.5f}, kRed));
  EXPECT_TRUE(ColorAt({0.5f, -0.5f}, kYellow));

  std::vector<Object*> pieces;
  // One child for each quarter. They share a name, so the test keeps pointers instead of looking
  // them up.
  for (int i = 0; i < 4; ++i) {
    pieces.push_back(&Make("Piece"));
    pieces.back()->transform().SetParent(&model.transform());
  }
  mr->pieces = true;
  // Called once the children are attached and pieces is on, since it places those children. The
  // checks below expect the same picture as the whole model.
  mr->LayOutPieces();
  Draw();
  EXPECT_TRUE(ColorAt({-0.5f, 0.5f}, kRed)) << "laid out, the pieces make the whole";
  EXPECT_TRUE(ColorAt({0.5f, 0.5f}, kBlue));
  EXPECT_TRUE(ColorAt({-0.5f, -0.5f}, kGreen));
  EXPECT_TRUE(ColorAt({0.5f, -0.5f}, kYellow));

  pieces[0]->transform().SetPosition({-3, 3, 0});  // pushed away
  // The piece is one colour all over, so its centre stays red however it is turned.
  pieces[0]->transform().SetRotation(180);
  pieces[3]->SetActive(false);
  Draw();
  EXPECT_TRUE(ColorAt({-3, 3}, kRed)) << "the top-left piece went with its child";
  EXPECT_TRUE(Empty({-0.5f, 0.5f}));
  EXPECT_TRUE(Empty({0.5f, -0.5f})) << "a hidden child hides its piece";
  EXPECT_TRUE(ColorAt({0.5f, 0.5f}, kBlue));
}

// ---- from data ----

TEST_F(RenderersTest, SceneDataSetsEveryRenderer) {
  fs::create_directories(dir / "scenes");
  std::ofstream(dir / "scenes/Look.json") << R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5, "backgroundColor": "#000000"}]},
    {"name": "Portal", "position": [-2, 0],
     "components": [{"type": "SpriteMask", "size": [2, 2], "shape": "Circle"}]},
    {"name": "Creature", "position": [-2.5, 0],
     "components": [{"type": "SpriteRenderer", "sprite": "square", "color": "#00ff00",
                     "size": [2, 1], "maskInteraction": "VisibleInsideMask",
                     "sortingLayerName": "Foreground", "sortingOrder": 3, "flipX": true}]},
    {"name": "Stroke", "position": [2, 0],
     "components": [{"type": "LineRenderer", "useWorldSpace": false,
                     "positions": [[0, -2], [0, 2]], "startWidth": 0.4, "endWidth": 0.4,
                     "colorGradient": {"keys": [{"time": 0, "color": "#ff0000"},
                                                {"time": 1, "color": "#ff0000"}]},
                     "material": {"color": [1, 1, 1, 1]}, "roundCaps": false}]},
    {"name": "Enemy", "position": [0, 3],
     "components": [{"type": "ModelRenderer", "sprite": "quarters", "size": [1, 1],
                     "pieces": false, "pieceColumns": 3, "pieceRows": 1}]}
  ]})";
  // Has to come before the load, which finds the scene by name. The load returns an error text,
  // and an empty one means success.
  data->Attach(*rt);
  ASSERT_EQ(rt->LoadSceneNow("Look"), "");
  Draw();
  EXPECT_TRUE(ColorAt({-2.5f, 0}, kGreen)) << "inside the portal";
  // This point is 0.9 from the creature's centre, within its half width of 1, but 1.4 from the
  // centre of the portal, whose radius is 1.
  EXPECT_TRUE(Empty({-3.4f, 0})) << "the sprite reaches here, the round portal does not";
  EXPECT_TRUE(ColorAt({2, 1.5f}, kRed));
  // The stroke ends at y 2; a round cap of half the 0.4 width would reach 2.2 and cover this
  // point.
  EXPECT_TRUE(Empty({2, 2.1f})) << "flat caps stop at the end point";
  // At size 1 x 1 the quarters are half a unit wide, so the middle of the top-left one is 0.25
  // left of and above (0, 3).
  EXPECT_TRUE(ColorAt({-0.25f, 3.25f}, kRed));
  auto* sr = rt->Find("Creature")->GetComponent<SpriteRenderer>();
  EXPECT_EQ(sr->sortingLayerValue(), 100);
  EXPECT_EQ(sr->sortingOrder, 3);
  EXPECT_TRUE(sr->flipX);
  EXPECT_EQ(rt->Find("Enemy")->GetComponent<ModelRenderer>()->pieceColumns, 3);
}

// ---- particles ----

class ParticlesTest : public RenderersTest {
 protected:
  // Makes an emitter that does nothing by itself, then lets setup change it. Construction stays
  // open until the settings are in, because an object that woke earlier would start with the
  // defaults.
  ParticleSystem& Effect(const std::function<void(ParticleEmitterDef&)>& setup, Vec2 at = {}) {
    // Settings go in before the object wakes, as a template's do.
    rt->BeginConstruction();
    Object& o = rt->CreateObject("Effect");
    o.transform().SetPosition({at, 0});
    auto* ps = o.AddComponent<ParticleSystem>();
    // With no rate and a life of 10 s, longer than any of these runs, a test sees only the births
    // and deaths it asks for. Setup runs later and can override both.
    ps->emitter.ratePerSecond = 0;
    ps->emitter.lifetime = {10, 10};
    setup(ps->emitter);
    rt->EndConstruction();
    return *ps;
  }
};

TEST_F(ParticlesTest, BurstRateAndLoopDecideHowManyAreBorn) {
  struct Case {
    const char* name;
    int burst;
    float rate, duration;
    bool looping;
    float seconds;
    int alive;
  };
  // Expected counts: 30 a second for 0.5 s is 15; a burst of 5 plus 10 a second for 1 s is 15; a
  // loop of 0.5 s run for 1.2 s bursts at 0, 0.5 and 1.0, so 3 * 4 is 12.
  const Case cases[] = {
      {"a burst at once", 25, 0, 1, false, 0.1f, 25},
      {"rate over the duration only", 0, 30, 0.5f, false, 1.0f, 15},
      {"burst plus rate", 5, 10, 1, false, 2.0f, 15},
      {"a loop bursts again", 4, 0, 0.5f, true, 1.2f, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWorld(1);
    ParticleSystem& ps = Effect([&](ParticleEmitterDef& d) {
      d.burstCount = c.burst;
      d.ratePerSecond = c.rate;
      d.duration = c.duration;
      d.looping = c.looping;
    });
    // The small margin keeps rounding from adding a frame: 0.1f is slightly more than 0.1 as a
    // double, so without it the first row would run three steps instead of two.
    for (double t = 0; t < c.seconds - 1e-6; t += 0.05) rt->Frame(0.05);
    EXPECT_EQ(ps.particleCount(), c.alive);
  }
}

TEST_F(ParticlesTest, ParticlesDieAtTheEndOfTheirLifeAndTheEffectCanGo) {
  ParticleSystem& ps = Effect([](ParticleEmitterDef& d) {
    d.burstCount = 10;
    d.duration = 0.1f;
    d.lifetime = {0.5f, 0.5f};
  });
  ps.destroyOnFinish = true;
  // Taken while the effect is alive, because ps itself must not be touched once the object has
  // destroyed itself.
  ObjectRef effect = ps.objectRef();
  // 0.4 s: emitting ended at 0.1 s, but the particles live for 0.5 s, so the effect still counts
  // as playing. Four more steps make 0.6 s, past their end.
  for (int i = 0; i < 8; ++i) rt->Frame(0.05);
  EXPECT_EQ(ps.particleCount(), 10);
  EXPECT_TRUE(ps.isPlaying());
  for (int i = 0; i < 4; ++i) rt->Frame(0.05);
  EXPECT_FALSE(effect.alive()) << "played out and destroyed";
}

TEST_F(ParticlesTest, StopEndsEmittingButLetsParticlesLive) {
  ParticleSystem& ps = Effect([](ParticleEmitterDef& d) {
    d.ratePerSecond = 20;
    d.duration = 5;
  });
  // 20 a second for 0.5 s gives 10. The duration is 5 s, so without Stop the second half second
  // would add 10 more.
  for (int i = 0; i < 10; ++i) rt->Frame(0.05);
  int before = ps.particleCount();
  EXPECT_EQ(before, 10);
  ps.Stop();
  for (int i = 0; i < 10; ++i) rt->Frame(0.05);
  EXPECT_EQ(ps.particleCount(), before);
  EXPECT_TRUE(ps.isPlaying()) << "particles still alive";
  // With emitting stopped and no particle left, nothing keeps the effect playing.
  ps.Clear();
  EXPECT_FALSE(ps.isPlaying());
}

TEST_F(ParticlesTest, TimeScaleZeroFreezesThem) {
  ParticleSystem& ps = Effect([](ParticleEmitterDef& d) {
    d.burstCount = 8;
    d.ratePerSecond = 10;
    d.duration = 5;
    d.lifetime = {1, 1};
    d.gravity = 5;
  });
  Frames(6);
  // A copy, since the live list changes as frames run.
  std::vector<Particle> before(ps.particles().begin(), ps.particles().end());
  Time::SetTimeScale(0);
  for (int i = 0; i < 120; ++i) rt->Frame(kFrame);  // two real seconds: past every lifetime
  ASSERT_EQ(ps.particleCount(), int(before.size()));
  for (size_t i = 0; i < before.size(); ++i) {
    // Compared exactly: with time stopped, not even a tiny step may be added.
    EXPECT_EQ(ps.particles()[i].position, before[i].position);
    EXPECT_EQ(ps.particles()[i].age, before[i].age);
  }
  // The time scale is shared by the whole process, so it is put back; the next frame then also
  // shows that the particles move again.
  Time::SetTimeScale(1);
  Frames(1);
  EXPECT_NE(ps.particles()[0].position, before[0].position);
}

TEST_F(ParticlesTest, SameSeedSameParticlesOtherSeedOthers) {
  // Gives back plain numbers, not particles, because the next run destroys this world.
  auto run = [&](uint32_t seed) {
    MakeWorld(seed);
    ParticleSystem& ps = Effect([](ParticleEmitterDef& d) {
      d.burstCount = 20;
      d.startSpeed = {1, 4};
      d.lifetime = {0.5f, 2};
      d.gravity = 3;
      d.palette = {kRed, kGreen, kBlue};
    });
    Frames(30);
    std::vector<float> out;
    // Red and green are enough to tell the three palette colours apart: (1, 0), (0, 1) and (0, 0).
    for (const Particle& p : ps.particles())
      out.insert(out.end(), {p.position.x, p.position.y, p.lifetime, p.tint.r, p.tint.g});
    return out;
  };
  std::vector<float> a = run(7), b = run(7), c = run(8);
  // Without this, two runs that made no particles would count as equal.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST_F(ParticlesTest, ParticlesMoveFallAndDrawInTheirColour) {
  ParticleSystem& ps = Effect(
      [](ParticleEmitterDef& d) {
        d.burstCount = 1;
        // Equal ends of the range and a cone of 0 leave nothing to chance, so the position can be
        // worked out by hand.
        d.startSpeed = {2, 2};
        d.direction = 0;  // to the right
        d.coneAngle = 0;
        d.gravity = 4;
        d.startSize = {1, 1};
        d.startColor = kGreen;
        d.endColor = kGreen;
      },
      {-2, 0});
  for (int i = 0; i < 10; ++i) rt->Frame(0.05);
  Draw();  // 0.5 s plus a frame
  ASSERT_EQ(ps.particleCount(), 1);
  Vec2 p = ps.particles()[0].position;
  // Ten steps of 0.05 s plus the 1/60 s of Draw make 0.5167 s, so x is about -0.97.
  EXPECT_NEAR(p.x, -2 + 2 * 0.5167f, 0.02f);
  // Half of 4 times 0.5167 squared is about 0.53; the looser limit of 0.4 leaves room for how the
  // steps are added up.
  EXPECT_LT(p.y, -0.4f) << "gravity pulled it down";
  EXPECT_TRUE(ColorAt(p, kGreen));
  EXPECT_TRUE(Empty({-2, 0}));
}

TEST_F(ParticlesTest, LocalParticlesMoveWithTheObject) {
  ParticleSystem& ps = Effect([](ParticleEmitterDef& d) {
    d.burstCount = 1;
    d.startSpeed = {0, 0};
    d.startSize = {1, 1};
    d.worldSpace = false;
  });
  // The particle is born at the origin first. Only then does the object move, so finding it at (3,
  // 2) means that it was carried along.
  Frames(1);
  ps.transform().SetPosition({3, 2, 0});
  Draw();
  EXPECT_TRUE(ColorAt({3, 2}, Color::White()));
  EXPECT_TRUE(Empty({0, 0}));
}

// The effects the game ships load from their templates and show something.
TEST(EffectTemplates, EachLoadsPlaysAndFindsItsSprites) {
  BackendDef def;
  def.width = def.height = kSide;
  auto backend = CreateRenderBackend(BackendKind::Software, def);
  ASSERT_NE(backend, nullptr);
  DataSet data(INKFALL_TEST_DATA_DIR);
  SetCurrentDataSet(&data);
  {
    Runtime rt(RuntimeDef{.screenWidth = kSide, .screenHeight = kSide});
    rt.AddSystem(std::make_unique<RenderSystem>(rt, backend.get()));
    rt.CreateObject("Main Camera").AddComponent<Camera>();
    for (const char* name :
         {"effects/confetti", "effects/explosion", "effects/emoji_burst", "effects/dust_puff"}) {
      SCOPED_TRACE(name);
      std::string error;
      Object* proto = data.Template(name, &error);
      ASSERT_NE(proto, nullptr) << error;
      // The template is only a pattern; the copy made from it lives in the runtime and plays
      // there.
      Object& effect = rt.Instantiate(*proto, {0, 0, 0}, 0);
      auto* ps = effect.GetComponent<ParticleSystem>();
      ASSERT_NE(ps, nullptr);
      rt.Frame(kFrame);
      EXPECT_GT(ps->particleCount(), 0);
      SpriteLibrary* lib = SpriteLibrary::Current();
      ASSERT_NE(lib, nullptr);
      // Checks the files themselves, since a missing picture would not stop the effect but only
      // draw magenta.
      for (const std::string& sprite : ps->emitter.sprites)
        EXPECT_TRUE(fs::exists(data.root() + "/" + lib->PathOf(sprite))) << sprite;
      // Removes the effect at once, so the next one starts in a world without it.
      rt.DestroyImmediate(effect);
    }
  }
  SetCurrentDataSet(nullptr);
}

}  // namespace
}  // namespace ink
