// The mode-1 stroke: a small scene with a camera, a draw area, the line and dot templates, the
// dot pool and the drawer, driven by pointer events the way a finger would, and checked by
// what the line, its body, its dots and the level objects show afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/data/data_set.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "engine/render/line_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/prefs.h"
#include "game/dts/circle_pool_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/level_handler_dts.h"
#include "game/dts/line_drawer_dts.h"
#include "game/dts/line_new_dts.h"
#include "game/dts/simple_wheel_script_dts.h"
#include "game/dts/sound_manager_dts.h"
#include "game/dts/wheel_script_dts.h"

namespace ink {
namespace {

// Checks how the stroke code turns touches into a line, a physics body, dots, sound and vibration,
// against a fixture that rebuilds a small scene for each test. Input travels the real path: a
// world point becomes a pixel, goes into the input queue, and one frame lets the drawer read it
// and feed the current line. Spacing, pitch and stamping tests skip the drawer and call AddPoint
// on a line they instantiate themselves. Managers, line and pool meet through static instances, so
// the fixture claims the managers' instances before anything draws, and a test that wants its own
// pool first clears the pool's.
constexpr double kFrame = 1.0 / 60.0;
constexpr float kWidth = 0.2f;  // line width of the test scene, units
constexpr float kAreaHalf = 3;  // the draw area spans -3..3 on both axes
constexpr int kScreen = 1024;   // pixels, square, so x and y convert alike

// The mode's managers are made through the type registry, so this program links whether or
// not their sources are built in; they wake (and claim their instance) but are kept disabled,
// so only the fields the test sets matter.
template <class T>
T* AddManager(Object& o, const char* typeName) {
  // The lookup gives null when the type is not registered, and SetUp then skips the test. The cast
  // at the end is unchecked, so typeName must name the registered type that T stands for.
  const TypeInfo* info = TypeRegistry::Get().Find(typeName);
  if (!info || !info->create) return nullptr;
  std::unique_ptr<Component> made = info->create();
  // Disabled before it is attached, so there is no moment at which the manager is both on the
  // object and enabled.
  made->SetEnabled(false);
  Component* c = o.AddComponent(std::move(made));
  // Aims the static instance at this component whatever it held before, so the code under test
  // reads the fields set here and not those of an earlier test's manager.
  T::instance = Ref<T>(c->componentId());
  return static_cast<T*>(c);
}

RuntimeDef SquareScreen() {
  RuntimeDef def;
  def.screenWidth = kScreen;
  def.screenHeight = kScreen;
  return def;
}

class DtsLineTest : public ::testing::Test {
 protected:
  // Builds the scene in dependency order: preferences and project data first, then camera,
  // managers, draw area, pool and drawer. A skip or a fatal failure here keeps the test body from
  // running, but TearDown still runs, so TearDown must not touch the pointers that may still be
  // null.
  void SetUp() override {
    // The in-memory store starts empty for each test, so no preference carries over from one test
    // to the next or to the disk.
    Prefs::Use(store.get());
    ASSERT_EQ(data.LoadProject(rt), "");
    Haptics::ResetCount();

    Object& camObj = rt.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    camObj.transform().SetPosition({0, 0, -10});
    camera = camObj.AddComponent<Camera>();
    camera->orthographicSize = 4;

    Object& managers = rt.CreateObject("Managers");
    gm = AddManager<GameManagerDTS>(managers, "GameManagerDTS");
    handler = AddManager<LevelHandlerDTS>(managers, "LevelHandlerDTS");
    sounds = AddManager<SoundManagerDTS>(managers, "SoundManagerDTS");
    if (!gm || !handler || !sounds) GTEST_SKIP() << "the mode-1 managers are not built in";
    gm->levelStarted = true;
    gm->canDraw = true;
    gm->hasDrawn = false;
    gm->drawStarted = false;
    sounds->VibrationOn = true;
    drawSound = Speaker("Line Draw Sound", "line_draw");
    scaredSound = Speaker("Scared Sound", "scared");
    sounds->lineDrawSound = drawSound;
    sounds->scaredSound = scaredSound;

    Object& area = rt.CreateObject("Draw Area");
    area.SetLayer(rt.LayerFromName("DrawArea"));
    auto* box = area.AddComponent<BoxCollider2D>();
    box->size = {2 * kAreaHalf, 2 * kAreaHalf};
    box->isTrigger = true;
    areaBox = box;
    hint = &rt.CreateObject("Hint");
    handler->drawArea = area.ref();
    handler->hint = hint->ref();
    handler->lt = LevelType::Simple;

    Object& poolObj = rt.CreateObject("Circle Pool");
    pool = poolObj.AddComponent<CirclePoolDTS>();
    pool->circleObject = Template("dts/dot");
    // Set before the first frame, because that is when the pool makes its batch. A pool that keeps
    // its default makes 2000 dots, as the last test shows.
    pool->numberOfObjectsToPool = 400;

    Object& drawerObj = rt.CreateObject("Line Drawer");
    drawer = drawerObj.AddComponent<LineDrawerDTS>();
    drawer->linePrefab = Template("dts/line");
    // Whatever the field's name suggests, it receives the mask of the DrawArea layer, the same
    // layer the area object was put on above. If the two differ, the drawer has no area to find
    // and the drawing tests get no stroke.
    drawer->cantDrawOverLayer = int(rt.LayerMask({"DrawArea"}));
    drawer->lineWidth = kWidth;
    Frames(1);  // starts: the drawer finds its camera and layer, the pool makes its batch
  }
  // Time scale and the preferences pointer are global and outlive the fixture. The scale goes back
  // to 1 because the Paused case sets it to 0, and the preferences are detached before the store
  // member is destroyed.
  void TearDown() override {
    Time::SetTimeScale(1);
    Prefs::Use(nullptr);
  }

  // A missing template records a failure but does not stop the test: the result then carries the
  // name with an empty object reference, and a later use of the prototype is where the test would
  // break.
  TemplateRef Template(const std::string& name) {
    std::string error;
    Object* proto = data.Template(name, &error);
    EXPECT_NE(proto, nullptr) << error;
    return TemplateRef{name, proto ? proto->ref() : ObjectRef{}};
  }
  AudioSource* Speaker(const std::string& name, const std::string& clip) {
    auto* s = rt.CreateObject(name).AddComponent<AudioSource>();
    s->clip = clip;
    return s;
  }

  // Each frame advances 1/60 s, so waits are written as frame counts: 6 frames are 0.1 s and 30
  // are half a second.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  // The camera centre is passed as a fixed {0, 0}, which matches only because SetUp leaves the
  // camera over the origin. A test that moves the camera must change this too, or its touches land
  // elsewhere in the world.
  Vec2 Px(Vec2 world) const {
    return Camera::WorldToScreen(world, {0, 0}, camera->orthographicSize, kScreen, kScreen);
  }
  // Queues the event and runs one frame so that it is handled at once. Press, MoveTo and Release
  // each cost 1/60 s, which counts towards any delay a test measures.
  void Press(Vec2 world) {
    InputSystem::Get()->state().Push(InputEvent::MouseDown(Px(world)));
    Frames(1);
  }
  void MoveTo(Vec2 world) {
    InputSystem::Get()->state().Push(InputEvent::MouseMove(Px(world)));
    Frames(1);
  }
  void Release(Vec2 world) {
    InputSystem::Get()->state().Push(InputEvent::MouseUp(Px(world)));
    Frames(1);
  }
  // Presses at the first point and drags through the rest, one point a frame; the finger
  // stays down.
  void Drag(const std::vector<Vec2>& path) {
    // The path must hold at least one point, since front() on an empty vector is undefined.
    Press(path.front());
    for (size_t i = 1; i < path.size(); ++i) MoveTo(path[i]);
  }
  // The last point is from + step * (count - 1), so nine points from x = -2 with a step of 0.25
  // end at x = 0. Each one is computed from the start rather than from its neighbour, so rounding
  // does not pile up.
  static std::vector<Vec2> Straight(Vec2 from, Vec2 step, int count) {
    std::vector<Vec2> out;
    for (int i = 0; i < count; ++i) out.push_back(from + step * float(i));
    return out;
  }

  // Becomes null once the drawer lets go of a finished stroke, half a second after its end. Tests
  // that look at the line later keep the pointer they took earlier or use LineNewDTS::instance.
  LineNewDTS* Line() const { return drawer->currentLine.get(); }
  int LinesUnderDrawer() const { return drawer->transform().childCount(); }
  Rigidbody2D* Body() const { return Line() ? Line()->rb.get() : nullptr; }
  // False for a dynamic body and also when there is no line or body at all, so a false result does
  // not prove the line was released; tests for that compare bodyType directly.
  bool Kinematic() const { return Body() && Body()->bodyType == RigidbodyType2D::Kinematic; }

  // Members are destroyed in reverse order, so the store outlives both the runtime and the data
  // set.
  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt{SquareScreen()};
  DataSet data{INKFALL_TEST_DATA_DIR};
  // None of these pointers own anything: they refer to components and objects that live in rt, and
  // they stay null when SetUp stops early.
  Camera* camera = nullptr;
  GameManagerDTS* gm = nullptr;
  LevelHandlerDTS* handler = nullptr;
  SoundManagerDTS* sounds = nullptr;
  AudioSource* drawSound = nullptr;
  AudioSource* scaredSound = nullptr;
  BoxCollider2D* areaBox = nullptr;
  Object* hint = nullptr;
  CirclePoolDTS* pool = nullptr;
  LineDrawerDTS* drawer = nullptr;
};

// ---------------------------------------------------------------- points

struct SpacingCase {
  const char* name;
  std::vector<Vec2> offered;
  int accepted;
};

class DtsLineSpacing : public DtsLineTest, public ::testing::WithParamInterface<SpacingCase> {};

// Calls AddPoint directly, so spacing is tested without pixel conversion or the draw area. The
// four counts must agree because each accepted point adds one entry to the list, one renderer
// position and one circle collider, and a refused point adds to none of them.
TEST_P(DtsLineSpacing, PointsCloserThanTheSpacingToTheLastAcceptedOneAreIgnored) {
  Object& obj = rt.Instantiate(*drawer->linePrefab.prototype, &drawer->transform());
  auto* line = obj.GetComponent<LineNewDTS>();
  ASSERT_NE(line, nullptr);
  line->SetLineWidth(kWidth);
  for (Vec2 p : GetParam().offered) line->AddPoint(p);
  EXPECT_EQ(line->pointsCount, GetParam().accepted);
  EXPECT_EQ(int(line->points.size()), GetParam().accepted);
  EXPECT_EQ(line->lineRenderer->positionCount(), GetParam().accepted);
  EXPECT_EQ(int(obj.GetComponents<CircleCollider2D>().size()), GetParam().accepted);
}

// A distance equal to the spacing is accepted, as Exact shows with 0.2. FromLastAccepted refuses
// 0.1 and then takes 0.2, because that is measured from 0 and not from the refused point. Wide
// ends with 0.79, only 0.19 past 0.6, so three of its four points count.
INSTANTIATE_TEST_SUITE_P(
    Cases, DtsLineSpacing,
    ::testing::Values(SpacingCase{"Short", {{0, 0}, {0.19f, 0}}, 1},
                      SpacingCase{"Exact", {{0, 0}, {0.2f, 0}}, 2},
                      SpacingCase{"ExactUp", {{1, 1}, {1, 1.2f}}, 2},
                      SpacingCase{"FromLastAccepted", {{0, 0}, {0.1f, 0}, {0.2f, 0}}, 2},
                      SpacingCase{"SamePlace", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}, 1},
                      SpacingCase{"Wide", {{0, 0}, {0.3f, 0}, {0.6f, 0}, {0.79f, 0}}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DtsLineTest, ADragBuildsAKinematicBodyOfEdgeAndCirclesUnderTheDrawer) {
  std::vector<Vec2> path = Straight({-2, 0.5f}, {0.25f, 0}, 9);
  Drag(path);
  LineNewDTS* line = Line();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(LineNewDTS::instance.get(), line);
  EXPECT_EQ(line->object().transform().parent(), &drawer->transform());
  EXPECT_TRUE(line->object().CompareTag("Player"));
  ASSERT_EQ(line->pointsCount, 9);
  EXPECT_TRUE(Kinematic()) << "nothing falls while the finger is down";

  auto circles = line->object().GetComponents<CircleCollider2D>();
  ASSERT_EQ(circles.size(), 9u);
  for (size_t i = 0; i < circles.size(); ++i) {
    // The points went from world to pixels and back on their way through the input queue, hence a
    // tolerance instead of an exact match.
    EXPECT_NEAR(circles[i]->offset.x, path[i].x, 1e-3f);
    EXPECT_NEAR(circles[i]->offset.y, path[i].y, 1e-3f);
    EXPECT_FLOAT_EQ(circles[i]->radius, kWidth / 2);
  }
  // Compared exactly, since the edge must run through the very points the line stored and not a
  // rounded or shortened copy.
  EXPECT_EQ(line->edgeCollider->points, line->points);
  EXPECT_FLOAT_EQ(line->edgeCollider->edgeRadius, kWidth / 2);
  LineRenderer& lr = *line->lineRenderer;
  EXPECT_FLOAT_EQ(lr.startWidth, kWidth);
  EXPECT_FLOAT_EQ(lr.endWidth, kWidth);
  EXPECT_EQ(lr.material.color.a, 0) << "the dots are the visible stroke";
  EXPECT_NEAR(lr.GetPosition(8).x, path[8].x, 1e-3f);
  EXPECT_EQ(lr.GetPosition(8).z, 0);
  EXPECT_FALSE(gm->hasDrawn);
}

// ---------------------------------------------------------------- ending a stroke

struct FinishCase {
  const char* name;
  float timeScale;
};

class DtsLineFinish : public DtsLineTest, public ::testing::WithParamInterface<FinishCase> {};

// Runs at time scale 1 and 0 with the same frame counts, which proves that the half second before
// hasDrawn is set does not depend on game time: a stroke finished while the game is paused still
// gets counted.
TEST_P(DtsLineFinish, ReleaseTurnsTheLineDynamicAndCountsItDrawnHalfARealSecondLater) {
  Time::SetTimeScale(GetParam().timeScale);
  Drag(Straight({-1, 0}, {0.25f, 0}, 5));
  LineNewDTS* line = Line();
  ASSERT_NE(line, nullptr);
  Release({0, 0});

  EXPECT_EQ(Body()->bodyType, RigidbodyType2D::Dynamic);
  EXPECT_EQ(line->object().layer(), rt.LayerFromName("CantDrawOver"));
  EXPECT_FALSE(areaBox->enabled()) << "the area is closed to the finger still down";
  EXPECT_FALSE(hint->activeSelf());
  // Release already ran one frame, so these 26 make 27, or 27/60 = 0.45 s. The next six bring it
  // to 33/60 = 0.55 s, putting the two checks on either side of the half-second mark.
  Frames(26);  // 0.45 s of real time after the release
  EXPECT_FALSE(gm->hasDrawn);
  EXPECT_EQ(drawer->currentLine.get(), line);
  Frames(6);  // 0.55 s
  EXPECT_TRUE(gm->hasDrawn);
  EXPECT_FALSE(drawer->currentLine);
  // The drawer drops its reference but the line object stays its child, so the stroke remains in
  // the level.
  EXPECT_EQ(LinesUnderDrawer(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsLineFinish,
                         ::testing::Values(FinishCase{"Playing", 1}, FinishCase{"Paused", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The move of 0.1 is below the spacing of 0.2, so the stroke still has one point at release. Such
// a line is destroyed instead of finished, and because the scare and drawStarted wait for a second
// point, neither happens.
TEST_F(DtsLineTest, ATapLeavesNothingAndScaresNoOneThenTheNextTouchDraws) {
  Press({0, 0});
  MoveTo({0.1f, 0});  // too short to count
  Release({0.1f, 0});
  Frames(1);  // the destroy lands at the end of the release frame
  EXPECT_EQ(LinesUnderDrawer(), 0);
  EXPECT_FALSE(drawer->currentLine);
  EXPECT_FALSE(drawer->hasScaredEnemies);
  EXPECT_FALSE(scaredSound->isPlaying());
  EXPECT_FALSE(gm->drawStarted);

  Drag({{0, 0}, {0.3f, 0}});
  ASSERT_NE(Line(), nullptr);
  EXPECT_EQ(Line()->pointsCount, 2);
  EXPECT_EQ(LinesUnderDrawer(), 1);
}

TEST_F(DtsLineTest, ATouchOutsideTheAreaLeavesNothing) {
  Press({kAreaHalf + 0.5f, 0});
  MoveTo({kAreaHalf + 0.5f, 0.5f});
  Release({kAreaHalf + 0.5f, 0.5f});
  Frames(1);
  EXPECT_EQ(LinesUnderDrawer(), 0);
  EXPECT_FALSE(drawer->currentLine);
  // Finishing a stroke disables the area, so finding it still enabled shows that a touch which
  // never began a stroke does not use up the player's turn.
  EXPECT_TRUE(areaBox->enabled());
}

TEST_F(DtsLineTest, LeavingTheAreaEndsTheStrokeAtItsLastPointInside) {
  // With the area's edge at x = 3, the points at 2 and 2.5 are inside and the one at 3.2 is
  // outside. The outside point is not added; it only ends the stroke.
  Drag({{2, 0}, {2.5f, 0}, {kAreaHalf + 0.2f, 0}});
  LineNewDTS* line = Line();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->pointsCount, 2);
  EXPECT_NEAR(line->GetLastPoint().x, 2.5f, 1e-3f);
  EXPECT_EQ(Body()->bodyType, RigidbodyType2D::Dynamic) << "finished with the finger down";
  // Both moves lie inside the x and y limits of the area and are far enough from the last point to
  // pass the spacing rule (2.8 is 0.3 from 2.5), so only the finished state of the stroke keeps
  // them out.
  MoveTo({2.8f, 0});  // back inside, finger still down
  MoveTo({2.8f, 0.5f});
  EXPECT_EQ(line->pointsCount, 2);
}

TEST_F(DtsLineTest, TheTwoHundredthPointEndsTheStrokeWhileTheFingerIsDown) {
  // Rows of 23 points, 0.25 apart, walked back and forth: 230 offered points in the area.
  std::vector<Vec2> path;
  for (int row = 0; row < 10; ++row)
    for (int i = 0; i < 23; ++i) {
      // Odd rows run backwards so that neighbouring points stay 0.25 apart at the turns too: row 0
      // ends at x = 2.75 and row 1 starts there, one step higher. A jump across the area would
      // make a different stroke, though the count would come out the same.
      float x = -2.75f + 0.25f * float(row % 2 ? 22 - i : i);
      path.push_back({x, -2.5f + 0.25f * float(row)});
    }
  Drag(path);
  // Read through the static instance because 30 more points follow the 200th, one per frame. That
  // is half a second, about when the drawer lets go of a finished line, so Line() may be null
  // here.
  LineNewDTS* line = LineNewDTS::instance.get();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->pointsCount, 200);
  EXPECT_EQ(line->object().GetComponents<CircleCollider2D>().size(), 200u);
  EXPECT_EQ(line->rb->bodyType, RigidbodyType2D::Dynamic);
  EXPECT_TRUE(InputSystem::Get()->state().MouseButtonHeld(0));
}

// Points are still collected when levelStarted is false, so a line exists, but the release does
// not finish it. The release frame and 40 more make about 0.68 s, past the half second after which
// a finished stroke would have set hasDrawn.
TEST_F(DtsLineTest, AStrokeBeforeTheLevelStartedStaysKinematicAndIsNeverDrawn) {
  gm->levelStarted = false;
  Drag(Straight({0, 0}, {0.25f, 0}, 3));
  Release({0.5f, 0});
  Frames(40);
  ASSERT_NE(Line(), nullptr);
  EXPECT_TRUE(Kinematic());
  EXPECT_TRUE(areaBox->enabled());
  EXPECT_FALSE(gm->hasDrawn);
}

// Unlike levelStarted, which only holds back the finish, canDraw stops the line from being created
// at all, so the drawer has no child to clean up.
TEST_F(DtsLineTest, NoLineWhileAPanelForbidsDrawing) {
  gm->canDraw = false;
  Drag(Straight({0, 0}, {0.25f, 0}, 3));
  EXPECT_EQ(LinesUnderDrawer(), 0);
}

struct LevelKindCase {
  const char* name;
  LevelType type;
  bool handShown;
};

class DtsLineLevelKind : public DtsLineTest, public ::testing::WithParamInterface<LevelKindCase> {};

// Separates two reactions to the end of a stroke. The simple wheel turns dynamic and gets its mass
// in all three level kinds, while the hand icon appears only for LevelType::Wheel, even though a
// wheel object is present in every case.
TEST_P(DtsLineLevelKind, FinishingReleasesTheSimpleWheelAndShowsTheWheelHandInWheelLevels) {
  handler->lt = GetParam().type;
  Object& wheelObj = rt.CreateObject("Wheel");
  wheelObj.transform().SetPosition({0, -3.5f, 0});
  // Both wheels start kinematic so that they hold still until the stroke ends, and so that the
  // later change to dynamic can only come from the release.
  wheelObj.AddComponent<Rigidbody2D>()->bodyType = RigidbodyType2D::Kinematic;
  wheelObj.AddComponent<CircleCollider2D>();
  auto* wheel = wheelObj.AddComponent<WheelScriptDTS>();
  Object& hand = rt.CreateObject("Hand");
  hand.SetActive(false);
  wheel->handIcon = hand.ref();
  Object& simpleObj = rt.CreateObject("Simple Wheel");
  simpleObj.transform().SetPosition({2, -3.5f, 0});
  auto* simpleBody = simpleObj.AddComponent<Rigidbody2D>();
  simpleBody->bodyType = RigidbodyType2D::Kinematic;
  simpleObj.AddComponent<CircleCollider2D>();
  simpleObj.AddComponent<SimpleWheelScriptDTS>();
  // Gives the newly added scripts a frame to start before the stroke begins.
  Frames(1);

  Drag({{0, 0}, {0.3f, 0}});
  Release({0.3f, 0});
  EXPECT_EQ(hand.activeSelf(), GetParam().handShown);
  EXPECT_EQ(simpleBody->bodyType, RigidbodyType2D::Dynamic);
  EXPECT_FLOAT_EQ(simpleBody->mass, SimpleWheelScriptDTS::kMass);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsLineLevelKind,
                         ::testing::Values(LevelKindCase{"Simple", LevelType::Simple, false},
                                           LevelKindCase{"Wheel", LevelType::Wheel, true},
                                           LevelKindCase{"Box", LevelType::Box, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- feedback

TEST_F(DtsLineTest, TheSecondPointScaresTheEnemiesOnceForTheScene) {
  Press({0, 0});
  EXPECT_FALSE(drawer->hasScaredEnemies);
  EXPECT_FALSE(scaredSound->isPlaying());
  MoveTo({0.25f, 0});
  EXPECT_TRUE(drawer->hasScaredEnemies);
  EXPECT_TRUE(scaredSound->isPlaying()) << "the level handler's scare reaction ran";
  // Stopped by hand so that a later true from isPlaying can only mean the sound was started again.
  scaredSound->Stop();
  for (int i = 2; i < 6; ++i) MoveTo({0.25f * float(i), 0});
  EXPECT_FALSE(scaredSound->isPlaying()) << "no second scare on later points";
}

struct FeedbackCase {
  const char* name;
  bool vibrationOn;
};

class DtsLineFeedback : public DtsLineTest, public ::testing::WithParamInterface<FeedbackCase> {};

// Stopping the sound before each point makes isPlaying tell whether this very point restarted it.
// The first point is silent and the second and later ones play; with vibration on, points 2, 4 and
// 6 give one light impact each, and with it off none do.
TEST_P(DtsLineFeedback, LaterPointsRestartTheDrawSoundAndEvenPointsVibrate) {
  sounds->VibrationOn = GetParam().vibrationOn;
  for (int k = 1; k <= 6; ++k) {
    SCOPED_TRACE("point " + std::to_string(k));
    drawSound->Stop();
    // The haptics counter is global and keeps growing, so each point is judged by the difference
    // it makes.
    int before = Haptics::LightImpactCount();
    Vec2 p{-1 + 0.25f * float(k), 0};
    if (k == 1)
      Press(p);
    else
      MoveTo(p);
    ASSERT_EQ(Line()->pointsCount, k);
    EXPECT_EQ(drawSound->isPlaying(), k >= 2);
    EXPECT_EQ(gm->drawStarted, k >= 2);
    EXPECT_EQ(Haptics::LightImpactCount() - before, (GetParam().vibrationOn && k % 2 == 0) ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsLineFeedback,
                         ::testing::Values(FeedbackCase{"VibrationOn", true},
                                           FeedbackCase{"VibrationOff", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PitchCase {
  const char* name;
  float start;
  int points;
  float low, high;  // where the pitch ends up
};

class DtsLinePitch : public DtsLineTest, public ::testing::WithParamInterface<PitchCase> {};

// Feeds the line directly because AddPoint does not check the draw area: in the 200-point case x
// runs to 49.75. Each step of 0.25 must be accepted, which the loop asserts, or the number of
// pitch steps would not match the number of points.
TEST_P(DtsLinePitch, EveryAcceptedPointRaisesThePitchUntilItPassesTheCeiling) {
  drawSound->SetPitch(GetParam().start);
  Object& obj = rt.Instantiate(*drawer->linePrefab.prototype, &drawer->transform());
  auto* line = obj.GetComponent<LineNewDTS>();
  float last = GetParam().start;
  for (int i = 0; i < GetParam().points; ++i) {
    line->AddPoint({0.25f * float(i), 0});
    ASSERT_EQ(line->pointsCount, i + 1);
    ASSERT_GE(drawSound->pitch, last) << "never lowered";
    last = drawSound->pitch;
  }
  line->AddPoint(line->GetLastPoint());  // an ignored point leaves the pitch alone
  EXPECT_EQ(drawSound->pitch, last);
  EXPECT_GE(drawSound->pitch, GetParam().low);
  EXPECT_LE(drawSound->pitch, GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsLinePitch,
                         ::testing::Values(PitchCase{"TenSteps", 1, 10, 1.199f, 1.201f},
                                           // About 95 points from 1 reach the ceiling; the pitch
                                           // then settles one step above it.
                                           PitchCase{"Settles", 1, 200, 2.9f,
                                                     2.9f + LineNewDTS::kPitchStep + 1e-4f},
                                           PitchCase{"LastStep", 2.89f, 3, 2.909f, 2.911f},
                                           PitchCase{"AlreadyHigh", 3.5f, 5, 3.5f, 3.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- dots

TEST_F(DtsLineTest, PassesStampDotsAtTheSpacingAlongNewSegmentsOnly) {
  Object& obj = rt.Instantiate(*drawer->linePrefab.prototype, &drawer->transform());
  auto* line = obj.GetComponent<LineNewDTS>();
  line->distanceBetweenInstances = 0.3f;
  for (float x : {0.0f, 0.5f, 1.0f}) line->AddPoint({x, 0});
  Frames(8);  // one pass (they come every 0.1 s)

  auto dotsX = [&] {
    std::vector<float> xs;
    for (int i = 0; i < obj.transform().childCount(); ++i)
      xs.push_back(obj.transform().GetChild(i).localPosition().x);
    // Dots are children of the line, so their local x is the position along this horizontal stroke
    // wherever the line has moved.
    return xs;
  };
  // The spacing carries from the first segment into the second within a pass.
  std::vector<float> xs = dotsX();
  // A spacing of 0.3 over the stroke from 0 to 1 gives dots at 0, 0.3, 0.6 and 0.9. The third lies
  // 0.1 into the second segment because the 0.2 left over from the first is carried on; starting
  // again there would put it at 0.5.
  ASSERT_EQ(xs.size(), 4u);
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], 0.3f * float(i), 1e-4f);
  Object& fourth = obj.transform().GetChild(3).object();
  EXPECT_EQ(fourth.name(), "Line Point # 4");
  EXPECT_EQ(fourth.GetComponent<SpriteRenderer>()->sortingOrder, 5);
  EXPECT_TRUE(fourth.activeSelf());
  EXPECT_EQ(pool->poolCounter, 4);

  // A new pass starts its spacing afresh at the start of the new segment, and leaves the
  // stamped ones alone. The line has moved meanwhile: the dots still sit on the stroke.
  obj.transform().SetPosition({0, -1, 0});
  line->AddPoint({1.5f, 0});
  Frames(8);
  xs = dotsX();
  // The new segment runs from 1.0 to 1.5 and gets dots at 1.0 and 1.3. Had the spacing carried on
  // from the dot at 0.9, they would sit at 1.2 and 1.5.
  ASSERT_EQ(xs.size(), 6u);
  EXPECT_NEAR(xs[4], 1.0f, 1e-4f);
  EXPECT_NEAR(xs[5], 1.3f, 1e-4f);
  EXPECT_NEAR(obj.transform().GetChild(5).localPosition().y, 0, 1e-4f);
  EXPECT_EQ(obj.transform().GetChild(5).object().name(), "Line Point # 6");
}

TEST_F(DtsLineTest, PassesComeAboutEveryTenthOfASecond) {
  Object& obj = rt.Instantiate(*drawer->linePrefab.prototype, &drawer->transform());
  auto* line = obj.GetComponent<LineNewDTS>();
  line->AddPoint({0, 0});
  Frames(8);  // a pass with nothing to stamp; its timer starts over
  // A single point has no segment, so the earlier pass had nothing to stamp. This second point
  // makes the first segment, which has to wait for the next pass.
  line->AddPoint({0.5f, 0});
  Frames(4);  // 0.067 s
  EXPECT_EQ(obj.transform().childCount(), 0);
  Frames(4);  // 0.133 s
  EXPECT_GT(obj.transform().childCount(), 0);
}

struct GateCase {
  const char* name;
  bool canDraw, hasDrawn;
  bool stamps;
};

class DtsLineStampGate : public DtsLineTest, public ::testing::WithParamInterface<GateCase> {};

// Each closed case changes one flag from the open one, so either flag alone is enough to stop the
// stamping. The points and the eight frames are the same in all three, and the open case proves
// they suffice for a pass.
TEST_P(DtsLineStampGate, StampingStopsOnceDrawnOrWhileDrawingIsForbidden) {
  Object& obj = rt.Instantiate(*drawer->linePrefab.prototype, &drawer->transform());
  auto* line = obj.GetComponent<LineNewDTS>();
  gm->canDraw = GetParam().canDraw;
  gm->hasDrawn = GetParam().hasDrawn;
  line->AddPoint({0, 0});
  line->AddPoint({0.5f, 0});
  Frames(8);
  EXPECT_EQ(obj.transform().childCount() > 0, GetParam().stamps);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsLineStampGate,
                         ::testing::Values(GateCase{"Drawing", true, false, true},
                                           GateCase{"PanelOpen", false, false, false},
                                           GateCase{"Drawn", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- pool

struct PoolCase {
  const char* name;
  int batch;
  int requests;
  int poolSize;  // after the requests
};

class DtsPool : public DtsLineTest, public ::testing::WithParamInterface<PoolCase> {};

// Growth happens inside the request that finds a single dot left. With a batch of 4, three
// requests leave the size at 4, the fourth adds a batch to make 8, and the eighth makes 12. The
// last dot is therefore never the one handed out, which the check on back() relies on.
TEST_P(DtsPool, GrowsByABatchWhenOneDotIsLeft) {
  Object& poolObj = rt.CreateObject("Second Pool Scene");
  poolObj.transform().SetPosition({5, 5, 3});
  // The fixture's pool is the live one; this test works on a pool of its own size.
  CirclePoolDTS::instance = Ref<CirclePoolDTS>();
  auto* p = poolObj.AddComponent<CirclePoolDTS>();
  p->circleObject = pool->circleObject;
  p->numberOfObjectsToPool = GetParam().batch;
  Frames(1);
  ASSERT_EQ(CirclePoolDTS::instance.get(), p);
  for (auto& dot : p->pooledCircle) {
    EXPECT_FALSE(dot->activeSelf());
    EXPECT_EQ(dot->transform().parent(), &poolObj.transform());
    EXPECT_EQ(dot->transform().position(), (Vec3{5, 5, 3}));
  }
  Object* last = nullptr;
  for (int i = 0; i < GetParam().requests; ++i) last = p->GetPooledCircle({float(i), 2});
  EXPECT_EQ(int(p->pooledCircle.size()), GetParam().poolSize);
  // With a batch of 0 there is nothing to hand out and growing adds nothing, so callers of
  // GetPooledCircle must be ready for null.
  if (GetParam().batch == 0) {
    EXPECT_EQ(last, nullptr) << "an empty batch hands out nothing";
    return;
  }
  EXPECT_EQ(p->poolCounter, GetParam().requests);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->activeSelf());
  // Waiting dots sit at the pool's own position, z = 3 included, but a dot handed out is placed at
  // the requested x and y with z = 0.
  EXPECT_EQ(last->transform().position(), (Vec3{float(GetParam().requests - 1), 2, 0}));
  EXPECT_FALSE(p->pooledCircle.back()->activeSelf());
  // Names count within a batch and not across the pool: after two growths the twelfth dot is again
  // "# 4", so a pooled name does not identify one dot.
  EXPECT_EQ(p->pooledCircle.back()->name(), "Pooled Object # " + std::to_string(GetParam().batch));
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsPool,
                         ::testing::Values(PoolCase{"FirstBatchOnly", 4, 3, 4},
                                           PoolCase{"SecondBatch", 4, 4, 8},
                                           PoolCase{"ThirdBatch", 4, 8, 12},
                                           PoolCase{"EmptyBatch", 0, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DtsLineTest, ASecondPoolRemovesItselfAndTheFirstStays) {
  Object& extra = rt.CreateObject("Extra Pool");
  auto* second = extra.AddComponent<CirclePoolDTS>();
  second->circleObject = pool->circleObject;
  // Kept as a checked reference because the next frame destroys the whole object, not just the
  // component, and the plain reference would then dangle.
  ObjectRef extraRef = extra.ref();
  Frames(1);
  EXPECT_FALSE(extraRef.alive());
  EXPECT_EQ(CirclePoolDTS::instance.get(), pool);
}

TEST_F(DtsLineTest, TheDefaultPoolIsMadeAtStartInOneBatch) {
  Object& scene = rt.CreateObject("Default Pool");
  // Clears the fixture pool's claim first; otherwise the new pool would remove itself as the
  // second one, as in the test above.
  CirclePoolDTS::instance = Ref<CirclePoolDTS>();
  auto* p = scene.AddComponent<CirclePoolDTS>();
  p->circleObject = pool->circleObject;
  Frames(1);
  EXPECT_EQ(p->pooledCircle.size(), 2000u);
  EXPECT_EQ(p->pooledCircle.front()->name(), "Pooled Object # 1");
  EXPECT_TRUE(p->pooledCircle.front()->GetComponent<SpriteRenderer>() != nullptr);
}

}  // namespace
}  // namespace ink
