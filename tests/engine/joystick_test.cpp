// The on-screen joystick: its values for every way a player can push it (mouse, finger, keys,
// gamepad stick, and input scripts doing the same), the handle following the pointer, and the
// pointer staying with the stick until it is let go.
#include "engine/ui/joystick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_script.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace ink {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kScreen = 400;     // px, the square test screen
const Vec2 kCenter{100, 100};    // the stick's centre, input pixels (bottom-left origin)
constexpr float kRadius = 50;    // px: the base is 100 x 100
constexpr int64_t kFinger = 42;  // a touch screen's finger id

// Each test gets a fresh fixture, so no held key or captured pointer carries over between tests.
// Within one test everything runs through the single runtime: events or scripts go into the input
// system, Frames() steps the engine, and only then are the stick's values and the handle's place
// read.
class JoystickTest : public ::testing::Test {
 public:
  // Builds a canvas with a 100 x 100 base at (100, 100), so the stick covers 50 to 150 on both
  // axes, and wires the handle before the first frame runs. That frame passes before any test
  // sends input.
  JoystickTest() {
    rt.AddSystem(std::make_unique<InputSystem>(rt));
    Object& canvasObject = rt.CreateObject("Canvas");
    auto* canvas = canvasObject.AddComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;  // a canvas unit a pixel
    Object& base = Ui("Joystick", canvasObject, kCenter, {2 * kRadius, 2 * kRadius});
    base.AddComponent<Image>();
    // Ui() anchors to the parent's bottom-left corner, so {0, 0} here is not the middle of the
    // base. The tests that expect the handle in the middle after release therefore check where the
    // stick puts it, not where it was built.
    Object& knob = Ui("Handle", base, {0, 0}, {40, 40});
    knob.AddComponent<Image>();
    stick = base.AddComponent<Joystick>();
    stick->handle = &knob;
    handle = &knob;
    Frames();
  }

  static RuntimeDef Def() {
    RuntimeDef d;
    d.screenWidth = d.screenHeight = kScreen;
    return d;
  }
  // Both anchors sit on one point, so sizeDelta is the whole size and anchoredPosition a plain
  // offset from the parent's bottom-left corner.
  Object& Ui(const std::string& name, Object& parent, Vec2 center, Vec2 size) {
    Object& o = rt.CreateObject(name);
    o.transform().SetParent(&parent.transform(), false);
    auto* r = o.AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->anchoredPosition = center;
    r->sizeDelta = size;
    return o;
  }
  // What is pushed here is seen by the stick once Frames() has run, so a test steps a frame
  // between pushing and checking.
  InputState& In() { return InputSystem::Get()->state(); }
  void Frames(int n = 1) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  // A failed ASSERT returns from this helper only: the test is marked failed, but its caller
  // carries on.
  void Play(const std::string& script) {
    InputScriptResult r = ParseInputScript(script, "test.input");
    ASSERT_TRUE(r.ok()) << r.error;
    InputSystem::Get()->PlayScript(std::move(*r.script), nullptr);
  }
  // Where the handle's centre is drawn, input pixels.
  Vec2 HandleCenter() {
    // The screen rect counts y down from the top while input counts up from the bottom, hence the
    // flip. A 40 px handle centred on the stick has its top at y = 280, and 400 - (280 + 20) =
    // 100.
    PixelRect r = *UiSystem::Get()->ScreenRect(*handle);
    return {r.x + r.w / 2, kScreen - (r.y + r.h / 2)};
  }

  // Def() is static, so it can supply the settings while the fixture is still being built. The two
  // pointers below are borrowed from objects made through this runtime.
  Runtime rt{Def()};
  Joystick* stick = nullptr;
  Object* handle = nullptr;
};

// One thing the player does, then the value the game reads that frame.
struct Stage {
  const char* what;
  std::vector<InputEvent> events;  // pushed for the frame
  std::string script;              // or played from the frame on
  Vec2 expected;
};
// Stages run in order on the same stick, and input stays held from one to the next. "left and
// right cancel" presses only A: the right arrow and W are still down from the stages before, which
// leaves (0, 1).
struct SourceCase {
  const char* name;
  std::vector<Stage> stages;
};
// GoogleTest finds this by argument lookup, so it has to stay in the namespace of SourceCase.
void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.name;
}

class JoystickValues : public JoystickTest, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(JoystickValues, ZeroInTheDeadZoneHalfWayHalfPastTheRimOneAndZeroAfterRelease) {
  for (const Stage& s : GetParam().stages) {
    for (const InputEvent& e : s.events) In().Push(e);
    if (!s.script.empty()) Play(s.script);
    Frames();
    Vec2 v{stick->Horizontal(), stick->Vertical()};
    EXPECT_NEAR(v.x, s.expected.x, 0.01f) << s.what;
    EXPECT_NEAR(v.y, s.expected.y, 0.01f) << s.what;
    // Tighter than the two checks above: (0.605, 0.805) would pass both, yet its length is about
    // 1.007.
    EXPECT_LE(v.Length(), 1.0f + 1e-5f) << s.what;
  }
}

// Offsets from the centre in pixels: 4 px is inside the 5 px dead zone, 25 px is half the
// radius, (150, 200) is far past the rim, straight along (0.6, 0.8), and still on the screen.
const Vec2 kInDeadZone = kCenter + Vec2{4, -2}, kHalfWay = kCenter + Vec2{-25, 0},
           kPastRim = kCenter + Vec2{150, 200};
// One over the square root of two: each axis of a full diagonal once its length is held to 1.
constexpr float kDiagonal = 0.70710678f;

// The script positions repeat the mouse ones: 104 98 is the centre plus (4, -2), 75 100 is half
// way and 250 300 is past the rim. The last argument turns each name into part of a test name, so
// names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Sources, JoystickValues,
    ::testing::Values(
        SourceCase{"Mouse",
                   {{"press in the dead zone", {InputEvent::MouseDown(kInDeadZone)}, "", {}},
                    {"drag half way", {InputEvent::MouseMove(kHalfWay)}, "", {-0.5f, 0}},
                    {"drag past the rim", {InputEvent::MouseMove(kPastRim)}, "", {0.6f, 0.8f}},
                    {"release", {InputEvent::MouseUp(kPastRim)}, "", {}}}},
        SourceCase{
            "FirstFinger",
            {{"touch in the dead zone", {InputEvent::TouchBegan(kFinger, kInDeadZone)}, "", {}},
             {"slide half way", {InputEvent::TouchMoved(kFinger, kHalfWay)}, "", {-0.5f, 0}},
             {"slide past the rim", {InputEvent::TouchMoved(kFinger, kPastRim)}, "", {0.6f, 0.8f}},
             {"a second finger elsewhere changes nothing",
              {InputEvent::TouchBegan(7, kCenter)},
              "",
              {0.6f, 0.8f}},
             {"lift", {InputEvent::TouchEnded(kFinger, kPastRim)}, "", {}}}},
        SourceCase{"ArrowKeysAndWasd",
                   {{"nothing held", {}, "", {}},
                    {"right arrow", {InputEvent::KeyDown("right")}, "", {1, 0}},
                    {"and W: a diagonal of length 1",
                     {InputEvent::KeyDown("w")},
                     "",
                     {kDiagonal, kDiagonal}},
                    {"left and right cancel", {InputEvent::KeyDown("a")}, "", {0, 1}},
                    {"all let go",
                     {InputEvent::KeyUp("right"), InputEvent::KeyUp("w"), InputEvent::KeyUp("a")},
                     "",
                     {}}}},
        SourceCase{
            "GamepadLeftStick",
            {{"inside the stick's dead zone", {InputEvent::GamepadAxis("leftx", 0.15f)}, "", {}},
             {"half way", {InputEvent::GamepadAxis("leftx", -0.5f)}, "", {-0.5f, 0}},
             {"pushed into a corner",
              {InputEvent::GamepadAxis("leftx", 1), InputEvent::GamepadAxis("lefty", 1)},
              "",
              {kDiagonal, kDiagonal}},
             {"released",
              {InputEvent::GamepadAxis("leftx", 0), InputEvent::GamepadAxis("lefty", 0)},
              "",
              {}}}},
        SourceCase{"ScriptPointer",
                   {{"down in the dead zone", {}, "down screen 104 98\n", {}},
                    {"move half way", {}, "move screen 75 100\n", {-0.5f, 0}},
                    {"move past the rim", {}, "move screen 250 300\n", {0.6f, 0.8f}},
                    {"up", {}, "up\n", {}}}},
        SourceCase{"ScriptKeys",
                   {{"keydown up", {}, "keydown up\n", {0, 1}},
                    {"keydown d", {}, "keydown d\n", {kDiagonal, kDiagonal}},
                    {"both up", {}, "keyup up\nkeyup d\n", {}}}},
        SourceCase{
            "ScriptGamepadAxis",
            {{"a small tilt", {}, "axis lefty 0.1\n", {}},
             {"half way up", {}, "axis lefty 0.5\n", {0, 0.5f}},
             {"into a corner", {}, "axis leftx -1\naxis lefty -1\n", {-kDiagonal, -kDiagonal}},
             {"centred", {}, "axis leftx 0\naxis lefty 0\n", {}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoystickTest, HandleFollowsThePointerWithinTheRadiusAndSpringsBack) {
  In().Push(InputEvent::MouseDown(kInDeadZone));
  Frames();
  Vec2 c = HandleCenter();
  EXPECT_NEAR(c.x, kInDeadZone.x, 0.5f) << "the handle moves inside the dead zone too";
  EXPECT_NEAR(c.y, kInDeadZone.y, 0.5f);
  In().Push(InputEvent::MouseMove(kPastRim));
  Frames();
  c = HandleCenter();
  // The pointer is 250 px away along (0.6, 0.8), so the handle stops 50 px out, at (130, 140).
  EXPECT_NEAR(c.x, kCenter.x + 0.6f * kRadius, 0.5f) << "held on the rim";
  EXPECT_NEAR(c.y, kCenter.y + 0.8f * kRadius, 0.5f);
  In().Push(InputEvent::MouseUp(kPastRim));
  Frames();
  c = HandleCenter();
  EXPECT_NEAR(c.x, kCenter.x, 0.5f);
  EXPECT_NEAR(c.y, kCenter.y, 0.5f);
}

// Where the press began decides who owns the pointer: (300, 300) is off the base, so dragging on
// to the half-way point afterwards must not grab the stick.
TEST_F(JoystickTest, APressThatStartsOffTheStickNeverMovesIt) {
  In().Push(InputEvent::MouseDown({300, 300}));
  Frames();
  In().Push(InputEvent::MouseMove(kHalfWay));
  Frames();
  EXPECT_FALSE(stick->IsHeld());
  EXPECT_EQ(stick->Direction(), Vec2{});
}

TEST_F(JoystickTest, DeadZoneIsAField) {
  // A share of the radius, not pixels: 0.6 of 50 px is 30 px, so the 25 px press below reads zero.
  stick->deadZone = 0.6f;
  In().Push(InputEvent::MouseDown(kHalfWay));
  Frames();
  EXPECT_EQ(stick->Direction(), Vec2{}) << "half way is inside a dead zone of 0.6";
  In().Push(InputEvent::MouseMove(kCenter + Vec2{0, 35}));
  Frames();
  // 35 px of 50 reads as 0.7. The value is not stretched to start from the dead zone's edge, which
  // would give (0.7 - 0.6) / 0.4 = 0.25.
  EXPECT_NEAR(stick->Vertical(), 0.7f, 0.01f);
}

TEST_F(JoystickTest, SwitchedOffItReadsZeroAndLetsGo) {
  In().Push(InputEvent::MouseDown(kHalfWay));
  In().Push(InputEvent::KeyDown("right"));
  Frames();
  // Without a real hold first, the later check that the stick let go would pass for nothing.
  ASSERT_TRUE(stick->IsHeld());
  stick->SetInteractable(false);
  Frames();
  EXPECT_EQ(stick->Direction(), Vec2{}) << "neither the pointer nor the keys count";
  EXPECT_FALSE(stick->IsHeld()) << "the press was cut short";
  // Neither the mouse button nor the key has been released, so this tells the two apart: the
  // pointer needs a new press, while a key counts for as long as it is down.
  stick->SetInteractable(true);
  Frames();
  EXPECT_FALSE(stick->IsHeld()) << "a held pointer does not come back without a new press";
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(stick->Direction(), (Vec2{1, 0})) << "the key still held counts again";
}

}  // namespace
}  // namespace ink
