// The moving parts of mode-1 levels: pendulums, wheels, boxes, turning and sliding platforms
// and balance beams, in small scenes where a finished line (the real line template) falls
// onto them, and the state the characters' stall timer reads from them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/type_registry.h"
#include "engine/data/data_set.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/render/sprite_renderer.h"
#include "engine/store/prefs.h"
#include "engine/tween/tween_runner.h"
#include "game/dts/balance_script_dts.h"
#include "game/dts/box_mover_dts.h"
#include "game/dts/game_manager_dts.h"
#include "game/dts/left_right_movement_dts.h"
#include "game/dts/line_new_dts.h"
#include "game/dts/pendulum_script_dts.h"
#include "game/dts/pendulum_script_new_dts.h"
#include "game/dts/rotator_script_dts.h"
#include "game/dts/simple_wheel_script_dts.h"
#include "game/dts/wheel_script_dts.h"

namespace ink {
namespace {

// Runs each mechanism in a fresh runtime stepped at a fixed 1/60 s, then compares transforms,
// flags and counts of log messages with worked-out values. The fixture supplies a game manager
// with both of its flags on, so a test that wants a refusal clears one before it acts. Strikes
// reach a mechanism in two ways: a line dropped through the physics, or a collision handler called
// directly with a hand-made report. Checks on a moving body allow a small tolerance, while places
// that a mechanism must hold are compared exactly.
constexpr double kFrame = 1.0 / 60.0;

// The game manager comes from the type registry so this program links with or without its
// source; it wakes (claiming its instance) but stays disabled, so only the flags set here
// matter.
GameManagerDTS* AddGameManager(Object& o) {
  const TypeInfo* info = TypeRegistry::Get().Find("GameManagerDTS");
  if (!info || !info->create) return nullptr;
  std::unique_ptr<Component> made = info->create();
  // Disabled before it is attached, so the manager is never an enabled component of the scene.
  made->SetEnabled(false);
  Component* c = o.AddComponent(std::move(made));
  // The static reference outlives a single test, so it is pointed at this runtime's component each
  // time.
  GameManagerDTS::instance = Ref<GameManagerDTS>(c->componentId());
  return static_cast<GameManagerDTS*>(c);
}

// Fills in only the other object, so a handler can be called without stepping physics; whatever
// else the report holds keeps its default.
Collision2D Touch(const Object& other) {
  Collision2D c;
  c.other = other.ref();
  return c;
}

class DtsMechanismsTest : public ::testing::Test {
 protected:
  // The in-memory store goes in before the project loads, so preferences read from then on come
  // from this test's own empty store. A skip here keeps the test body from running, which is why
  // the bodies use gm without a null check.
  void SetUp() override {
    Prefs::Use(store.get());
    ASSERT_EQ(data.LoadProject(rt), "");
    TweenRunner::Get();
    gm = AddGameManager(rt.CreateObject("Game Manager"));
    if (!gm) GTEST_SKIP() << "the mode-1 game manager is not built in";
    // Both flags on is the permissive state: a line has been drawn and the level is running. Tests
    // of a refusal switch one off themselves.
    gm->levelStarted = true;
    gm->hasDrawn = true;
  }
  // Runs before the members are destroyed, so Prefs lets go of the store while it still exists.
  void TearDown() override { Prefs::Use(nullptr); }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  // Rounds to the nearest whole frame: 0.5 s is 30 frames and 0.1 s is 6. A plain cast could drop
  // a frame when the division lands just under a whole number.
  void Seconds(double s) { Frames(int(std::lround(s / kFrame))); }

  // A finished stroke from the line template: a short flat bar of points centred on `at`,
  // dynamic and falling.
  LineNewDTS& DropLine(Vec2 at, float halfLength = 0.6f) {
    std::string error;
    Object* proto = data.Template("dts/line", &error);
    EXPECT_NE(proto, nullptr) << error;
    Object& obj = rt.Instantiate(*proto);
    auto* line = obj.GetComponent<LineNewDTS>();
    line->SetLineWidth(0.2f);
    // With the default half length this adds five points, at -0.6, -0.3, 0, 0.3 and 0.6 from the
    // centre. The 1e-4 slack keeps the last one when the repeated float additions overshoot 0.6
    // slightly.
    for (float x = -halfLength; x <= halfLength + 1e-4f; x += 0.3f) line->AddPoint(at + Vec2{x, 0});
    // Switched on only after the last point, so the whole stroke starts to fall as one shape.
    line->UsePhysics(true);
    return *line;
  }
  // A collider without a Rigidbody2D: what moves it in these tests is the mechanism writing its
  // transform. The size is the full extent, so a width of 3 reaches from -1.5 to 1.5.
  Object& Platform(const std::string& name, Vec2 at, Vec2 size) {
    Object& o = rt.CreateObject(name);
    o.transform().SetPosition({at, 0});
    o.AddComponent<BoxCollider2D>()->size = size;
    return o;
  }
  // A bare object standing for an icon or a light. Tests mostly start it in the opposite state to
  // the one they expect, so that a pass proves the mechanism switched it.
  Object& Marker(const std::string& name, bool active) {
    Object& o = rt.CreateObject(name);
    o.SetActive(active);
    return o;
  }
  TweenSystem& tweens() { return TweenRunner::Get().tweens(); }

  // Members are destroyed in reverse order, so the runtime and its components go before the store
  // they may use.
  std::unique_ptr<Store> store = Store::Open(":memory:");
  Runtime rt;
  DataSet data{INKFALL_TEST_DATA_DIR};
  GameManagerDTS* gm = nullptr;
  LogCapture log;
};

// ---------------------------------------------------------------- pendulums

TEST_F(DtsMechanismsTest, APendulumSwingsOnTheGameClockAndHoldsItsPlace) {
  Frames(30);  // the game has run for a while before this level's pendulum exists
  Object& obj = rt.CreateObject("Pendulum");
  obj.transform().SetPosition({1, 2, 0});
  // The pose is set before the component is added, because the pendulum takes its place and its
  // centre angle from it: 10 degrees here, with a default swing of 45 to each side.
  obj.transform().SetRotation(10);
  auto* p = obj.AddComponent<PendulumScriptDTS>();
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    // The phase comes from the game clock and not from the pendulum's age. With the clock at 0.5
    // s, sin(1) is 0.84 and the angle is about 10 + 37.9 = 47.9 degrees, whereas a swing timed
    // from its creation would still be close to 10.
    double expected = 10 + 45 * std::sin(Time::time() * 2);
    ASSERT_NEAR(obj.transform().rotation(), WrapAngle(float(expected)), 1e-2f) << "frame " << i;
  }
  // Pushed away by hand; the next frame has to put it back at the place it started from, exactly.
  obj.transform().SetPosition({3, 3, 0});
  Frames(1);
  EXPECT_EQ(obj.transform().position(), (Vec3{1, 2, 0}));

  // From 45 to 20 is a change of -25, so the centre goes from 10 to -15 and the swing now runs
  // between -35 and 5 degrees.
  p->ChangeSwingAngle(20);  // the centre moves by the change, the amplitude is the new one
  Frames(1);
  EXPECT_NEAR(obj.transform().rotation(),
              WrapAngle(float(10 - 25 + 20 * std::sin(Time::time() * 2))), 1e-2f);
}

TEST_F(DtsMechanismsTest, AStruckPendulumTurnsToItsEndAngleInPlace) {
  Object& obj = Platform("Pendulum", {0, 0}, {0.4f, 3});
  auto* p = obj.AddComponent<PendulumScriptDTS>();
  p->enemyAngle = 90;
  p->enemyKillTime = 1;
  // The pendulum is 3 high, so its top is at 1.5 and the line has to fall about one unit to reach
  // it.
  DropLine({0, 2.5f});
  Seconds(0.6);
  ASSERT_TRUE(p->hasCollided) << "the falling line struck it";
  // The line comes down exactly over the pendulum's middle, so either side may be named; what
  // matters is that just one message appears, even if several contacts follow.
  EXPECT_EQ(log.Count("left collision") + log.Count("right collision"), 1);
  // A fresh turn starts every frame from where the last one got to, so the angle closes in on
  // its end rather than landing on it at the turn's duration.
  Seconds(3);
  EXPECT_NEAR(obj.transform().rotation(), 90, 1);
  EXPECT_EQ(obj.transform().position(), (Vec3{0, 0, 0}));
  EXPECT_GE(log.Count("Rotation complete!"), 1);
}

// The pendulum in this test stands at x = 1, so 0.5 is half a unit to its left and 1.5 half a unit
// to its right.
struct SideCase {
  const char* name;
  float lineX;
  const char* logged;
};

class DtsPendulumSide : public DtsMechanismsTest, public ::testing::WithParamInterface<SideCase> {};

// Calls the handler directly, so the positions alone decide the side. The untagged rock comes
// first to show that the tag is what counts, and the line touches twice to show that the second
// strike is ignored.
TEST_P(DtsPendulumSide, TheFirstStrikeNamesTheSideOfTheLine) {
  Object& obj = rt.CreateObject("Pendulum");
  obj.transform().SetPosition({1, 0, 0});
  auto* p = obj.AddComponent<PendulumScriptDTS>();
  Object& line = rt.CreateObject("Line");
  line.SetTag("Player");
  line.transform().SetPosition({GetParam().lineX, 0, 0});
  Object& rock = rt.CreateObject("Rock");
  p->OnCollisionEnter2D(Touch(rock));
  EXPECT_FALSE(p->hasCollided) << "only the line strikes";
  p->OnCollisionEnter2D(Touch(line));
  p->OnCollisionEnter2D(Touch(line));
  EXPECT_TRUE(p->hasCollided);
  EXPECT_EQ(log.Count(GetParam().logged), 1);
  // The sum over both messages also rules out that the opposite side was logged as well.
  EXPECT_EQ(log.Count("left collision") + log.Count("right collision"), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsPendulumSide,
                         ::testing::Values(SideCase{"Left", 0.5f, "left collision"},
                                           SideCase{"Right", 1.5f, "right collision"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DtsMechanismsTest, ATweenPendulumSwingsBetweenItsEndsAndAStrikeAddsATurn) {
  Object& obj = rt.CreateObject("Pendulum");
  auto* p = obj.AddComponent<PendulumScriptNewDTS>();
  p->target = {0, 0, 30};
  p->hitTarget = {0, 0, 80};
  p->duration = 1;
  Frames(1);
  Seconds(0.5);
  EXPECT_NEAR(obj.transform().rotation(), 15, 1.5f) << "linear, halfway through the first leg";
  Seconds(0.5);
  EXPECT_NEAR(obj.transform().rotation(), 30, 1.5f);
  Seconds(1);
  EXPECT_NEAR(obj.transform().rotation(), -30, 1.5f);
  Seconds(1);
  EXPECT_NEAR(obj.transform().rotation(), 30, 1.5f);

  // Counted while only the swing is running, so that the single tween added by the line's strike
  // stands out; the rock must add none.
  size_t before = tweens().Count();
  Object& rock = rt.CreateObject("Rock");
  p->OnCollisionEnter2D(Touch(rock));
  EXPECT_EQ(tweens().Count(), before);
  Object& line = rt.CreateObject("Line");
  line.SetTag("Player");
  p->OnCollisionEnter2D(Touch(line));
  EXPECT_EQ(tweens().Count(), before + 1) << "the hit turn runs beside the swing";
  // Long enough for the hit turn to end, while the endless swing must still be in the list.
  Seconds(3);
  EXPECT_GE(tweens().Count(), 1u) << "the swing goes on";
}

// ---------------------------------------------------------------- wheels

struct WheelCase {
  const char* name;
  bool hasDrawn;
};

class DtsWheel : public DtsMechanismsTest, public ::testing::WithParamInterface<WheelCase> {};

// One body covers both cases: before the line is drawn a touch must leave everything as it was,
// and afterwards it must change the body type, hand, colour and mass together.
TEST_P(DtsWheel, ATouchReleasesTheWheelOnlyOnceTheLineIsDrawn) {
  gm->hasDrawn = GetParam().hasDrawn;
  Object& obj = rt.CreateObject("Wheel");
  obj.transform().SetPosition({0, 3, 0});
  auto* body = obj.AddComponent<Rigidbody2D>();
  body->bodyType = RigidbodyType2D::Kinematic;
  obj.AddComponent<CircleCollider2D>();
  auto* sprite = obj.AddComponent<SpriteRenderer>();
  // Half transparent to begin with, so the jump to full opacity on release can be seen.
  sprite->color.a = 0.5f;
  auto* wheel = obj.AddComponent<WheelScriptDTS>();
  Object& hand = Marker("Hand", true);
  wheel->handIcon = hand.ref();
  // Checked before any frame has run: the wheel claims its instance as soon as it is added.
  EXPECT_EQ(WheelScriptDTS::instance.get(), wheel);
  Frames(1);

  // Called by name through the type's registered methods; an empty string means that the call
  // succeeded.
  ASSERT_EQ(CallMethod(*wheel, "WheelClicked", {}), "");
  // Gives a released wheel time to pick up speed from gravity. A kinematic one gets none, so its
  // velocity stays below the 0.1 threshold checked further down.
  Frames(20);
  const bool released = GetParam().hasDrawn;
  EXPECT_EQ(wheel->isWheelClicked, released);
  EXPECT_EQ(body->bodyType, released ? RigidbodyType2D::Dynamic : RigidbodyType2D::Kinematic);
  EXPECT_EQ(hand.activeSelf(), !released);
  EXPECT_EQ(sprite->color.a, released ? 1.0f : 0.5f);
  EXPECT_EQ(log.Count("wheel clicked"), released ? 1 : 0);
  // What the characters' stall timer reads: a released wheel is moving.
  EXPECT_EQ(wheel->rb->velocity().Length() > 0.1f, released);
  if (released) {
    EXPECT_FLOAT_EQ(body->mass, WheelScriptDTS::kReleasedMass);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsWheel,
                         ::testing::Values(WheelCase{"BeforeTheLine", false},
                                           WheelCase{"AfterTheLine", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The body is added before the wheel because the wheel looks it up and sets its mass when it is
// added; both are checked before the first frame.
TEST_F(DtsMechanismsTest, ASimpleWheelIsLightFromTheStartAndWaitsForTheLine) {
  Object& obj = rt.CreateObject("Simple Wheel");
  obj.transform().SetPosition({0, 3, 0});
  auto* body = obj.AddComponent<Rigidbody2D>();
  body->bodyType = RigidbodyType2D::Kinematic;
  obj.AddComponent<CircleCollider2D>();
  auto* wheel = obj.AddComponent<SimpleWheelScriptDTS>();
  EXPECT_EQ(SimpleWheelScriptDTS::instance.get(), wheel);
  EXPECT_EQ(wheel->rb.get(), body);
  EXPECT_FLOAT_EQ(body->mass, SimpleWheelScriptDTS::kMass);
  Frames(20);
  // An exact comparison works because the body is still kinematic, so gravity does not act on it
  // during the 20 frames.
  EXPECT_EQ(obj.transform().position().y, 3) << "still until the line drawer frees it";
}

// ---------------------------------------------------------------- boxes

enum class BoxOp { New, UpDown, Loop, LeftRight };

// One row for each way to start the box. The two flags say how the calls differ: whether the level
// must have started, and whether the box's collider is switched off for the trip.
struct BoxCase {
  const char* name;
  BoxOp op;
  bool needsLevelStarted;
  bool disablesCollider;
  float halfwayFraction;  // share of the way covered at half the duration
};

class DtsBox : public DtsMechanismsTest, public ::testing::WithParamInterface<BoxCase> {
 protected:
  // Maps the case to its method, so both parameterised tests run the same steps for all four
  // moves.
  void Call(BoxMoverDTS& box) {
    switch (GetParam().op) {
      case BoxOp::New:
        box.MoveBoxNew();
        break;
      case BoxOp::UpDown:
        box.MoveBoxUpDown();
        break;
      case BoxOp::Loop:
        box.MoveBox();
        break;
      case BoxOp::LeftRight:
        box.MoveBoxNewLeftRight();
        break;
    }
  }
  // The box starts at height 0, goes up to 2 and, for the up-down move only, on down to -1, with
  // one second for each leg. Both markers start hidden, so a test can tell when the box shows
  // them.
  BoxMoverDTS& MakeBox() {
    Object& obj = Platform("Box", {0, 0}, {2, 0.5f});
    auto* box = obj.AddComponent<BoxMoverDTS>();
    box->targetPosition = {0, 2, 0};
    box->targetPositionDown = {0, -1, 0};
    box->duration = 1;
    box->upIndicator = Marker("Up Indicator", false).ref();
    box->handIcon = Marker("Box Hand", false).ref();
    return *box;
  }
};

// Takes the box through its conditions in turn. Without a drawn line every move is refused; with
// the line drawn but the level not started only the up-down move still refuses, so that case
// starts the level and calls again.
TEST_P(DtsBox, MovesOnlyWhenAllowedAndTellsTheStallTimer) {
  BoxMoverDTS& box = MakeBox();
  Object& obj = box.object();
  Frames(1);

  gm->hasDrawn = false;
  Call(box);
  Frames(10);
  EXPECT_FALSE(box.hasMoved) << "refused before the line is drawn";
  EXPECT_FALSE(box.upIndicator->activeSelf());
  EXPECT_FALSE(box.handIcon->activeSelf());

  gm->hasDrawn = true;
  gm->levelStarted = false;
  Call(box);
  Frames(1);
  EXPECT_EQ(box.hasMoved, !GetParam().needsLevelStarted);
  if (GetParam().needsLevelStarted) {
    gm->levelStarted = true;
    Frames(1);
    // The hand appears only between the two events: it was hidden before the line was drawn and is
    // hidden again once the box has moved.
    EXPECT_TRUE(box.handIcon->activeSelf()) << "drawn, not yet moved";
    Call(box);
    Frames(1);
  }
  EXPECT_TRUE(box.hasMoved);
  EXPECT_TRUE(box.upIndicator->activeSelf());
  EXPECT_EQ(obj.GetComponent<BoxCollider2D>()->enabled(), !GetParam().disablesCollider);
  // The cases that moved without a started level get the flag now, so the hand is checked under
  // the same conditions for all four.
  gm->levelStarted = true;
  Frames(1);
  EXPECT_FALSE(box.handIcon->activeSelf());
}

TEST_P(DtsBox, TravelsItsPathWithItsEase) {
  BoxMoverDTS& box = MakeBox();
  Transform& t = box.transform();
  Frames(1);
  Call(box);
  Seconds(0.5);
  // A linear move is at height 1 here. A frame is worth about 0.03 of height at that speed, so 0.1
  // leaves room for a few frames but not for a different ease.
  EXPECT_NEAR(t.position().y, 2 * GetParam().halfwayFraction, 0.1f);
  Seconds(0.5);
  EXPECT_NEAR(t.position().y, 2, 0.05f);
  // Two seconds after the call the moves part: up-down has finished its second leg at -1, the loop
  // is back at 0, and the other two have stayed at 2.
  Seconds(1);
  switch (GetParam().op) {
    case BoxOp::UpDown:
      EXPECT_NEAR(t.position().y, -1, 0.05f);
      EXPECT_EQ(log.Count("Loop completed!"), 1);
      break;
    case BoxOp::Loop:
      EXPECT_NEAR(t.position().y, 0, 0.05f) << "and back";
      // By now the loop has run for seven seconds, three and a half round trips, without reporting
      // an end.
      Seconds(5);
      EXPECT_EQ(log.Count("Loop completed!"), 0) << "an endless move never completes";
      break;
    default:
      EXPECT_NEAR(t.position().y, 2, 0.05f) << "once";
      break;
  }
}

// The left-right row works out its halfway share from the engine's default ease instead of a
// literal, so the expectation follows that default if it changes.
INSTANTIATE_TEST_SUITE_P(Cases, DtsBox,
                         ::testing::Values(BoxCase{"New", BoxOp::New, false, false, 0.5f},
                                           BoxCase{"UpDown", BoxOp::UpDown, true, true, 0.5f},
                                           BoxCase{"Loop", BoxOp::Loop, false, true, 0.5f},
                                           BoxCase{"LeftRight", BoxOp::LeftRight, false, true,
                                                   Evaluate(kDefaultEase, 0.5f)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DtsMechanismsTest, ALineThatLandsOnABoxRidesItExactly) {
  Object& obj = Platform("Box", {0, 0}, {3, 0.5f});
  auto* box = obj.AddComponent<BoxMoverDTS>();
  box->targetPosition = {2, 1, 0};
  box->duration = 1;
  box->upIndicator = Marker("Up Indicator", false).ref();
  box->handIcon = Marker("Box Hand", false).ref();
  LineNewDTS& line = DropLine({0, 1.5f});
  Seconds(1.5);
  ASSERT_TRUE(box->lineRiding());
  EXPECT_GE(log.Count("Player collided"), 1) << "told once for each of its colliders that touch";
  Transform& lt = line.transform();
  EXPECT_EQ(lt.parent(), &obj.transform());
  // Measured once the line has landed and settled; the loop below requires this same offset on
  // every frame.
  Vec3 offset = lt.position() - obj.transform().position();

  box->MoveBoxNewLeftRight();  // its collider goes: only the restored pose holds the line up
  // 90 frames are 1.5 s, so the last half second also checks that the line stays put after the
  // one-second move has ended.
  for (int i = 0; i < 90; ++i) {
    Frames(1);
    Vec3 now = lt.position() - obj.transform().position();
    ASSERT_NEAR(now.x, offset.x, 1e-3f) << "frame " << i;
    ASSERT_NEAR(now.y, offset.y, 1e-3f) << "frame " << i;
  }
  EXPECT_NEAR(obj.transform().position().x, 2, 0.01f);
}

// The box goes up for half a second and down for another half, so the move completes at 1 s and
// stops the line wherever it is, even though it does not rest on the box.
TEST_F(DtsMechanismsTest, UpDownStopsTheLineAtTheEnd) {
  Object& obj = Platform("Box", {0, -2}, {3, 0.5f});
  auto* box = obj.AddComponent<BoxMoverDTS>();
  box->targetPosition = {0, -1, 0};
  box->targetPositionDown = {0, -2, 0};
  box->duration = 0.5f;
  box->upIndicator = Marker("Up Indicator", false).ref();
  box->handIcon = Marker("Box Hand", false).ref();
  LineNewDTS& line = DropLine({0, 4});  // still falling when the box finishes
  Frames(1);
  box->MoveBoxUpDown();
  Seconds(1.0);
  EXPECT_EQ(log.Count("Loop completed!"), 1);
  Frames(1);  // the step after the stop: only one frame of gravity on the line
  // With gravity of 9.8, one frame adds about 0.16 to the speed, while a line that was never
  // stopped would be near 10 after a second.
  EXPECT_LT(line.rb->velocity().Length(), 0.5f);
}

// ---------------------------------------------------------------- platforms

struct RotatorCase {
  const char* name;
  bool hasDrawn;
};

class DtsRotator : public DtsMechanismsTest, public ::testing::WithParamInterface<RotatorCase> {};

// The line lands in both cases, but only a drawn one may start the turn. Without that flag the
// platform must stay at exactly 0 degrees, and the test ends there.
TEST_P(DtsRotator, TheFinishedLineTurnsThePlatformAndIsPinnedToIt) {
  gm->hasDrawn = GetParam().hasDrawn;
  Object& obj = Platform("Rotator", {0, 0}, {3, 0.4f});
  auto* rot = obj.AddComponent<RotatorScriptDTS>();
  rot->endingRotation = {0, 0, 40};
  LineNewDTS& line = DropLine({0, 1.2f});
  Seconds(0.8);
  EXPECT_EQ(rot->hasPlayerCollided, GetParam().hasDrawn);
  EXPECT_EQ(log.Count("player collided to rotator"), GetParam().hasDrawn ? 1 : 0);
  if (!GetParam().hasDrawn) {
    EXPECT_EQ(obj.transform().rotation(), 0);
    return;
  }
  // The local position is taken after the landing. If it is the same after the 40-degree turn, the
  // line was carried round with the platform and did not slide along it.
  Vec3 pinned = line.transform().localPosition();
  Seconds(1.5);
  EXPECT_NEAR(obj.transform().rotation(), 40, 0.5f);
  EXPECT_EQ(line.transform().parent(), &obj.transform());
  EXPECT_NEAR(line.transform().localPosition().x, pinned.x, 1e-4f);
  EXPECT_NEAR(line.transform().localPosition().y, pinned.y, 1e-4f);
  EXPECT_LT(line.rb->velocity().Length(), 0.5f);
  // A knock that sets it spinning (a broken enemy's pieces) does not turn the pinned line.
  line.rb->SetAngularVelocity(900);
  Frames(1);
  EXPECT_EQ(line.rb->angularVelocity(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsRotator,
                         ::testing::Values(RotatorCase{"BeforeDrawn", false},
                                           RotatorCase{"Drawn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whether the platform waits for MoveLeft or sets off by itself.
struct SliderCase {
  const char* name;
  bool moveWithClick;
};

class DtsSlider : public DtsMechanismsTest, public ::testing::WithParamInterface<SliderCase> {};

// The first leg goes from 0 to -2 in two seconds and the next from -2 to 2 in two more. The case
// that waits is started a second later and then given that second back, so the position checks
// after it hold for both.
TEST_P(DtsSlider, SlidesBetweenItsEndsWithItsLightsShowingTheWay) {
  Object& obj = Platform("Slider", {0, 0}, {2, 0.4f});
  auto* s = obj.AddComponent<LeftRightMovementDTS>();
  s->leftTarget = {-2, 0, 0};
  s->rightTarget = {2, 0, 0};
  s->moveWithClick = GetParam().moveWithClick;
  // The lights start the wrong way round for a platform heading left, so both must be switched. In
  // the touch case they are checked right after the call, before another frame runs.
  Object& left = Marker("Left Light", false);
  Object& right = Marker("Right Light", true);
  Object& hand = Marker("Slider Hand", true);
  s->leftLight = left.ref();
  s->rightLight = right.ref();
  s->handIcon = hand.ref();
  Seconds(1);
  if (GetParam().moveWithClick) {
    EXPECT_EQ(obj.transform().position().x, 0) << "waits for the touch";
    EXPECT_TRUE(hand.activeSelf());
    ASSERT_EQ(CallMethod(*s, "MoveLeft", {}), "");
  }
  EXPECT_FALSE(hand.activeSelf());
  EXPECT_TRUE(left.activeSelf());
  EXPECT_FALSE(right.activeSelf());
  if (GetParam().moveWithClick) Seconds(1);
  // Out-bounce: three quarters of the way after half the leg.
  EXPECT_NEAR(obj.transform().position().x, -2 * Evaluate(Ease::OutBounce, 0.5f), 0.1f);
  Seconds(1);
  EXPECT_NEAR(obj.transform().position().x, -2, 0.02f);
  // A few frames into the way back, enough for the lights to have changed over.
  Seconds(0.1);
  EXPECT_FALSE(left.activeSelf()) << "heading right now";
  EXPECT_TRUE(right.activeSelf());
  Seconds(1.9);
  EXPECT_NEAR(obj.transform().position().x, 2, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DtsSlider,
                         ::testing::Values(SliderCase{"ByItself", false},
                                           SliderCase{"OnTouch", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DtsMechanismsTest, ALineOnASliderIsParentedButKeepsItsOwnBody) {
  Object& obj = Platform("Slider", {0, 0}, {3, 0.4f});
  auto* s = obj.AddComponent<LeftRightMovementDTS>();
  s->moveWithClick = true;  // held still, so only the parenting is seen
  s->leftLight = Marker("Left Light", false).ref();
  s->rightLight = Marker("Right Light", false).ref();
  // Mostly past the platform's right edge: it lands, is parented, and tips off on its own.
  LineNewDTS& line = DropLine({1.6f, 1});
  Seconds(0.5);
  ASSERT_EQ(line.transform().parent(), &obj.transform());
  Seconds(1);
  EXPECT_EQ(line.rb->bodyType, RigidbodyType2D::Dynamic);
  // The points were added in the line's own space, so its transform carries the stroke's middle to
  // where it is now. The platform's underside is at -0.2, so a height below -0.5 means that the
  // line has gone past it.
  Vec3 middle = line.transform().TransformPoint({1.6f, 1, 0});
  EXPECT_LT(middle.y, -0.5f) << "its own body still acts: it fell past the platform";
}

// The beam is a free dynamic body, so both gravity and the weight push it down; the component must
// undo the movement but leave the rotation. The weight lands 1.5 to the right of the centre,
// inside the half length of 2, and a clockwise tilt counts as negative.
TEST_F(DtsMechanismsTest, ABalanceBeamTiltsButStaysInPlace) {
  Object& obj = rt.CreateObject("Beam");
  obj.transform().SetPosition({0, 0, 0});
  obj.AddComponent<Rigidbody2D>();  // dynamic: gravity alone would take it away
  obj.AddComponent<BoxCollider2D>()->size = {4, 0.3f};
  obj.AddComponent<BalanceScriptDTS>();
  Object& weight = rt.CreateObject("Weight");
  weight.transform().SetPosition({1.5f, 1, 0});
  weight.AddComponent<Rigidbody2D>()->mass = 3;
  weight.AddComponent<CircleCollider2D>()->radius = 0.3f;
  Seconds(1.5);
  EXPECT_EQ(obj.transform().position(), (Vec3{0, 0, 0}));
  EXPECT_LT(obj.transform().rotation(), -2) << "the weight on the right tips it clockwise";
}

}  // namespace
}  // namespace ink
