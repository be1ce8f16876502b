// Keyboard and gamepad play of the UI: the focus goes through the controls a player can reach
// (in reading order with Tab, by direction with the arrows and the d-pad), Enter and A press the
// focused one, and a back (Esc, B) closes the top-most popup first and is the game's only when
// no popup took it. A popup keeps the focus inside it; a shade keeps it off what lies under.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/closable.h"
#include "engine/ui/focus_system.h"
#include "engine/ui/image.h"
#include "engine/ui/joystick.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace ink {
namespace {

constexpr double kFrame = 1.0 / 60.0;

class FocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogToStderr(false);
    rt.SetScreenSize(1000, 600);
    Object& root = rt.CreateObject("Canvas");
    auto* canvas = root.AddComponent<Canvas>();
    canvas->scaleMode = CanvasScaleMode::ConstantPixelSize;
    canvasRoot = &root;
    // A row of three at the top, one below the middle: "A B C / D".
    for (auto [name, x, y] : std::vector<std::tuple<const char*, float, float>>{
             {"A", 100, 500}, {"B", 400, 500}, {"C", 700, 500}, {"D", 400, 200}})
      buttons.push_back(MakeButton(root, name, {x, y}));
    UiSystem::Get();
    FocusSystem::Get();
    Frames(1);
  }
  void TearDown() override { SetLogToStderr(true); }

  // A 160 x 80 button with its bottom-left corner at `at` (canvas units = pixels, y up).
  Button* MakeButton(Object& parent, const std::string& name, Vec2 at) {
    Object& o = rt.CreateObject(name);
    o.transform().SetParent(&parent.transform(), false);
    auto* r = o.AddComponent<RectTransform>();
    r->anchorMin = r->anchorMax = {0, 0};
    r->pivot = {0, 0};
    r->anchoredPosition = at;
    r->sizeDelta = {160, 80};
    o.AddComponent<Image>();
    Button* b = o.AddComponent<Button>();
    b->AddListener([this, name] { pressed.push_back(name); });
    return b;
  }
  // A popup over everything: a shade catching the pointer, a card with two buttons.
  Object& Popup() {
    Object& p = rt.CreateObject("Popup");
    p.transform().SetParent(&canvasRoot->transform(), false);
    auto* r = p.AddComponent<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    p.AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    MakeButton(p, "Yes", {300, 300});
    closeButton = MakeButton(p, "No", {550, 300});
    return p;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.Frame(kFrame);
  }
  void Key(const char* name) {
    InputSystem::Get()->state().Push(InputEvent::KeyDown(name));
    Frames(1);
    InputSystem::Get()->state().Push(InputEvent::KeyUp(name));
    Frames(1);
  }
  void Pad(const char* name) {
    InputSystem::Get()->state().Push(InputEvent::GamepadDown(name));
    Frames(1);
    InputSystem::Get()->state().Push(InputEvent::GamepadUp(name));
    Frames(1);
  }
  std::string Focused() {
    PointerTarget* t = FocusSystem::Get()->focused();
    return t ? t->object().name() : "";
  }

  Runtime rt;
  Object* canvasRoot = nullptr;
  std::vector<Button*> buttons;
  Button* closeButton = nullptr;
  std::vector<std::string> pressed;
};

TEST_F(FocusTest, KeysMoveTheFocusAndPressWhatItIsOn) {
  EXPECT_FALSE(FocusSystem::Get()->ringShown()) << "no ring before a key";
  Key("tab");  // the first key shows where the focus is, and does nothing else
  EXPECT_EQ(Focused(), "A");
  EXPECT_TRUE(FocusSystem::Get()->ringShown());
  struct Step {
    const char* key;
    bool pad;
    const char* focus;
  };
  for (const Step& s : std::vector<Step>{{"tab", false, "B"},
                                         {"tab", false, "C"},
                                         {"tab", false, "D"},
                                         {"tab", false, "A"},  // round again
                                         {"right", false, "B"},
                                         {"down", false, "D"},
                                         {"dpup", true, "B"},
                                         {"dpleft", true, "A"},
                                         {"left", false, "A"}}) {  // nothing further left
    s.pad ? Pad(s.key) : Key(s.key);
    EXPECT_EQ(Focused(), s.focus) << s.key;
  }
  InputSystem::Get()->state().Push(InputEvent::KeyDown("left shift"));
  Key("tab");
  InputSystem::Get()->state().Push(InputEvent::KeyUp("left shift"));
  EXPECT_EQ(Focused(), "D") << "shift+tab goes back";
  Key("return");
  Pad("a");
  Key("space");
  EXPECT_EQ(pressed, (std::vector<std::string>{"D", "D", "D"}));

  // The mouse in use hides the ring; the next key only brings it back.
  InputSystem::Get()->state().Push(InputEvent::MouseMove({5, 5}));
  Frames(1);
  EXPECT_FALSE(FocusSystem::Get()->ringShown());
  Key("return");
  EXPECT_EQ(pressed.size(), 3u);
  EXPECT_TRUE(FocusSystem::Get()->ringShown());
}

TEST_F(FocusTest, APopupKeepsTheFocusAndTakesTheBackFirst) {
  Key("tab");
  Key("tab");
  ASSERT_EQ(Focused(), "B");
  Object& popup = Popup();
  auto* closable = popup.AddComponent<Closable>();
  Frames(1);
  EXPECT_EQ(Focused(), "Yes") << "the focus goes into the popup that opened";
  for (int i = 0; i < 3; ++i) {
    Key("tab");
    EXPECT_TRUE(Focused() == "Yes" || Focused() == "No") << Focused();
  }

  struct Case {
    const char* what;
    std::function<void()> setUp;
    bool stillShown;
    std::vector<std::string> pressed;
  };
  for (const Case& c : std::vector<Case>{
           {"hidden", [] {}, false, {}},
           {"its close button pressed",
            [&] { closable->closeButton = Ref<PointerTarget>(closeButton); },
            false,
            {"No"}},
           {"a close button not offered yet holds the back",
            [&] { closeButton->interactable = false; },
            true,
            {}},
       }) {
    SCOPED_TRACE(c.what);
    popup.SetActive(true);
    pressed.clear();
    c.setUp();
    InputSystem::Get()->state().Push(InputEvent::KeyDown("escape"));
    Frames(1);
    EXPECT_FALSE(FocusSystem::FreeBackPressed()) << "the popup took the back";
    InputSystem::Get()->state().Push(InputEvent::KeyUp("escape"));
    Frames(1);
    if (c.pressed.size() == 1) popup.SetActive(false);  // what the close button would do
    EXPECT_EQ(popup.activeSelf(), c.stillShown);
    EXPECT_EQ(pressed, c.pressed);
  }
  popup.SetActive(false);
  Frames(1);
  Pad("b");
  InputSystem::Get()->state().Push(InputEvent::GamepadDown("b"));
  Frames(1);
  EXPECT_TRUE(FocusSystem::FreeBackPressed()) << "nothing open: the back is the game's";
}

TEST_F(FocusTest, ArrowsSteerAShownJoystickInsteadOfMovingTheFocus) {
  Object& stick = rt.CreateObject("Stick");
  stick.transform().SetParent(&canvasRoot->transform(), false);
  auto* r = stick.AddComponent<RectTransform>();
  r->anchorMin = r->anchorMax = {0, 0};
  r->anchoredPosition = {800, 100};
  r->sizeDelta = {150, 150};
  stick.AddComponent<Joystick>();
  Frames(1);
  Key("tab");
  ASSERT_EQ(Focused(), "A");
  Key("right");
  EXPECT_EQ(Focused(), "A") << "the arrows are the joystick's";
  Key("tab");
  EXPECT_EQ(Focused(), "B") << "Tab still moves, and never to the joystick";
  Pad("dpright");
  EXPECT_EQ(Focused(), "C");
}

}  // namespace
}  // namespace ink
