/*
 * Follows input from its two sources, SDL events and script text, to what a game reads each frame.
 * Both sources push InputEvents onto an InputState, which holds them until BeginFrame turns them
 * into presses, releases, positions and touches for that frame. The tests therefore push or
 * advance first, call BeginFrame next and query last. Scripts take two steps, a parser that yields
 * commands or a single error with file and line, and a player that spreads those commands over
 * frames. Small helpers build SDL events or reduce a whole run to one text per frame, so many
 * cases are plain tables.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/input/input_state.h"
#include "engine/input/sdl_input.h"

namespace ink {
namespace {

using Frame = std::vector<InputEvent>;

// What the game would see of the primary pointer in one frame.
struct PointerSeen {
  // Down and up mark changes during the frame, while held is the state at its end. A press and
  // release inside one frame therefore gives true, true, false.
  bool down, up, held;
  // The defaulted comparison lets whole vectors of frames be checked with one EXPECT_EQ.
  bool operator==(const PointerSeen&) const = default;
};

// One InputState lives through all the frames, so a press in one frame carries into the next. Each
// frame's events go in before its BeginFrame, and an empty frame still counts as one.
std::vector<PointerSeen> RunPointer(const std::vector<Frame>& frames) {
  InputState state;
  std::vector<PointerSeen> seen;
  for (const Frame& frame : frames) {
    for (const InputEvent& e : frame) state.Push(e);
    state.BeginFrame();
    seen.push_back({state.PointerDown(), state.PointerUp(), state.PointerHeld()});
  }
  return seen;
}

struct PointerCase {
  const char* name;
  std::vector<Frame> frames;
  // Holds one entry for each entry in frames; a different length fails the vector comparison.
  std::vector<PointerSeen> expected;
};

// GoogleTest finds this by the argument's type, so it must stay in the same namespace as
// PointerCase. It puts the case name in failure messages instead of a dump of the struct.
void PrintTo(const PointerCase& c, std::ostream* os) {
  *os << c.name;
}

class PointerTest : public ::testing::TestWithParam<PointerCase> {};

TEST_P(PointerTest, DownUpHeldPerFrame) {
  const PointerCase& c = GetParam();
  EXPECT_EQ(RunPointer(c.frames), c.expected);
}

// Two different points, so that a position taken from the wrong event or finger shows up.
const Vec2 kA{100, 200};
const Vec2 kB{300, 400};

// The lambda at the end makes each case name part of the test name, so names must be unique and
// free of spaces and punctuation. In SecondFingerNeverTakesOver, finger 2 lands while finger 1
// owns the pointer; when finger 1 lifts, the frame reads up and not held, and lifting finger 2
// later changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Input, PointerTest,
    ::testing::Values(
        PointerCase{"PressAndReleaseInOneFrame",
                    {{InputEvent::MouseDown(kA), InputEvent::MouseUp(kA)}, {}},
                    {{true, true, false}, {false, false, false}}},
        PointerCase{"HeldAcrossFrames",
                    {{InputEvent::MouseDown(kA)},
                     {},
                     {InputEvent::MouseMove(kB)},
                     {InputEvent::MouseUp(kB)},
                     {}},
                    {{true, false, true},
                     {false, false, true},
                     {false, false, true},
                     {false, true, false},
                     {false, false, false}}},
        PointerCase{"ReleaseWithoutPressIsNotARelease",
                    {{InputEvent::MouseUp(kA)}},
                    {{false, false, false}}},
        PointerCase{
            "ReleaseThenPressInOneFrameStaysHeld",
            {{InputEvent::MouseDown(kA)}, {InputEvent::MouseUp(kA), InputEvent::MouseDown(kB)}},
            {{true, false, true}, {true, true, true}}},
        PointerCase{"OtherMouseButtonsAreNotThePointer",
                    {{InputEvent::MouseDown(kA, 1), InputEvent::MouseDown(kA, 2)}},
                    {{false, false, false}}},
        PointerCase{"TouchIsThePointer",
                    {{InputEvent::TouchBegan(7, kA)}, {InputEvent::TouchEnded(7, kA)}},
                    {{true, false, true}, {false, true, false}}},
        PointerCase{"SecondFingerNeverTakesOver",
                    {{InputEvent::TouchBegan(1, kA)},
                     {InputEvent::TouchBegan(2, kB)},
                     {InputEvent::TouchEnded(1, kA)},
                     {InputEvent::TouchEnded(2, kB)}},
                    {{true, false, true},
                     {false, false, true},
                     {false, true, false},
                     {false, false, false}}},
        PointerCase{"MouseIgnoredWhileTouchOwnsThePointer",
                    {{InputEvent::TouchBegan(1, kA)},
                     {InputEvent::MouseDown(kB), InputEvent::MouseUp(kB)},
                     {InputEvent::TouchEnded(1, kA)}},
                    {{true, false, true}, {false, false, true}, {false, true, false}}},
        PointerCase{
            "FocusLossReleasesAHeldPointer",
            {{InputEvent::MouseDown(kA)}, {InputEvent::ReleaseAll()}, {InputEvent::MouseUp(kA)}},
            {{true, false, true}, {false, true, false}, {false, false, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InputState, PointerPositionFollowsTheOwnerAndHovers) {
  InputState state;
  state.Push(InputEvent::MouseMove(kA));  // hovering, nothing pressed
  state.BeginFrame();
  EXPECT_EQ(state.PointerPosition(), kA);

  // From this press on the finger owns the pointer, so the pointer and the mouse position can
  // differ within one frame.
  state.Push(InputEvent::TouchBegan(3, kB));
  state.Push(InputEvent::MouseMove({1, 1}));  // the mouse does not drag a finger's pointer
  state.BeginFrame();
  EXPECT_EQ(state.PointerPosition(), kB);
  EXPECT_EQ(state.MousePosition(), Vec2(1, 1));

  state.Push(InputEvent::TouchMoved(3, {5, 6}));
  state.BeginFrame();
  EXPECT_EQ(state.PointerPosition(), Vec2(5, 6));
}

// No source can hand the game a pointer off the screen: far, negative or not a number.
TEST(InputState, PointerPositionsAreHeldToTheScreen) {
  struct Case {
    Vec2 pushed;
    Vec2 held;
  };
  // The two are treated differently: NaN becomes 0, while an infinity goes to the screen edge on
  // its side, so inf in x gives 1280 and -inf in y gives 0.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {{640, 360}, {640, 360}}, {{1e20f, 360}, {1280, 360}}, {{-5, -1e30f}, {0, 0}},
      {{nan, 100}, {0, 100}},   {{inf, -inf}, {1280, 0}},    {{1280, 720}, {1280, 720}},
  };
  for (const Case& c : cases) {
    // A fresh state for each case keeps a pointer held by the previous one from owning this one.
    InputState state;
    // The size is set before the events are pushed, as the clamp needs its bounds. Both ends are
    // included: 1280, 720 stays as it is.
    state.SetScreenSize(1280, 720);
    state.Push(InputEvent::MouseDown(c.pushed));
    // The same point goes in as a mouse press and as a touch, so both routes are checked. The
    // expected pointer position is the same whichever of them owns it.
    state.Push(InputEvent::TouchBegan(7, c.pushed));
    state.BeginFrame();
    EXPECT_EQ(state.PointerPosition(), c.held) << c.pushed.x << ", " << c.pushed.y;
    // Touch(0) below needs a touch to exist, so a wrong count ends the test here.
    ASSERT_EQ(state.TouchCount(), 1);
    EXPECT_EQ(state.Touch(0).position, c.held);
  }
  InputState unsized;  // before the screen is known, positions are still finite
  unsized.Push(InputEvent::MouseMove({1e30f, nan}));
  unsized.BeginFrame();
  EXPECT_TRUE(std::isfinite(unsized.PointerPosition().x));
  EXPECT_EQ(unsized.PointerPosition().y, 0);
}

TEST(InputState, EventsPushedAfterBeginFrameWaitForTheNextFrame) {
  InputState state;
  state.BeginFrame();
  state.Push(InputEvent::MouseDown(kA));
  // The press is queued but not applied yet, so a query between two BeginFrame calls gives the
  // same answer however many events have arrived.
  EXPECT_FALSE(state.PointerDown());
  state.BeginFrame();
  EXPECT_TRUE(state.PointerDown());
}

TEST(InputState, MouseButtonsAreTrackedSeparately) {
  InputState state;
  state.Push(InputEvent::MouseDown(kA, 1));
  state.BeginFrame();
  EXPECT_TRUE(state.MouseButtonDown(1));
  EXPECT_TRUE(state.MouseButtonHeld(1));
  // Button 0 is the left button, which the press of button 1 must leave alone.
  EXPECT_FALSE(state.MouseButtonHeld(0));
  state.Push(InputEvent::MouseUp(kA, 1));
  state.BeginFrame();
  EXPECT_FALSE(state.MouseButtonDown(1));
  EXPECT_TRUE(state.MouseButtonUp(1));
  EXPECT_FALSE(state.MouseButtonHeld(1));
  EXPECT_FALSE(state.MouseButtonHeld(99));  // out of range is simply not held
}

TEST(InputState, TouchPhasesOverFrames) {
  InputState state;
  // The lambda captures the state by reference, so each call reads the touches as they are at that
  // moment. It keeps their order, which the expected lists below depend on.
  auto phases = [&] {
    std::vector<std::pair<int64_t, TouchPhase>> out;
    for (int i = 0; i < state.TouchCount(); ++i)
      out.push_back({state.Touch(i).fingerId, state.Touch(i).phase});
    return out;
  };
  using P = TouchPhase;
  using List = std::vector<std::pair<int64_t, TouchPhase>>;

  state.Push(InputEvent::TouchBegan(1, kA));
  state.BeginFrame();
  EXPECT_EQ(phases(), (List{{1, P::Began}}));

  // Finger 1 sends nothing in this frame, and a finger that is down without news counts as
  // Stationary. Began lasts for a single frame.
  state.Push(InputEvent::TouchBegan(2, kB));
  state.BeginFrame();
  EXPECT_EQ(phases(), (List{{1, P::Stationary}, {2, P::Began}}));

  // Finger 1 goes from 100, 200 to 110, 210 and reads Moved. Finger 2 reports the point it already
  // had, so an event alone is not enough to count as movement.
  state.Push(InputEvent::TouchMoved(1, {110, 210}));
  state.Push(InputEvent::TouchMoved(2, kB));  // no real movement
  state.BeginFrame();
  EXPECT_EQ(phases(), (List{{1, P::Moved}, {2, P::Stationary}}));
  EXPECT_EQ(state.Touch(0).position, Vec2(110, 210));

  // The lift carries its own position, and the ended touch must show that point and not the last
  // move.
  state.Push(InputEvent::TouchEnded(1, {120, 220}));
  state.Push(InputEvent::TouchBegan(3, kA));
  // Finger 3 comes and goes before BeginFrame. A touch has room for one phase, so it shows Ended,
  // and beganThisFrame keeps the fact that it also started here.
  state.Push(InputEvent::TouchEnded(3, kA));  // a tap inside one frame
  state.BeginFrame();
  EXPECT_EQ(phases(), (List{{1, P::Ended}, {2, P::Stationary}, {3, P::Ended}}));
  EXPECT_EQ(state.Touch(0).position, Vec2(120, 220));
  EXPECT_TRUE(state.Touch(2).beganThisFrame);

  state.BeginFrame();  // ended touches are gone one frame later
  EXPECT_EQ(phases(), (List{{2, P::Stationary}}));

  // A move or lift for a finger that never landed must not create a touch.
  state.Push(InputEvent::TouchMoved(9, kA));  // unknown finger
  state.Push(InputEvent::TouchEnded(9, kA));
  state.BeginFrame();
  EXPECT_EQ(phases(), (List{{2, P::Stationary}}));
}

TEST(InputState, KeysByNameIgnoringCase) {
  InputState state;
  // The name is pushed in mixed case and asked for in lower and upper case, so case must be
  // ignored on both sides.
  state.Push(InputEvent::KeyDown("Escape"));
  state.BeginFrame();
  EXPECT_TRUE(state.KeyDown("escape"));
  EXPECT_TRUE(state.KeyHeld("ESCAPE"));
  EXPECT_FALSE(state.KeyUp("escape"));
  EXPECT_FALSE(state.KeyDown("space"));

  // A frame without events ends the down mark but not the hold, which lasts until a release
  // arrives.
  state.BeginFrame();
  EXPECT_FALSE(state.KeyDown("escape"));
  EXPECT_TRUE(state.KeyHeld("escape"));

  // Four events in one frame: escape is released from an earlier hold, space is pressed and
  // released at once and so reads down and up but not held, and the release of a key that was not
  // held leaves no trace.
  state.Push(InputEvent::KeyUp("escape"));
  state.Push(InputEvent::KeyDown("space"));
  state.Push(InputEvent::KeyUp("space"));
  state.Push(InputEvent::KeyUp("f11"));  // never pressed
  state.BeginFrame();
  EXPECT_TRUE(state.KeyUp("escape"));
  EXPECT_FALSE(state.KeyHeld("escape"));
  EXPECT_TRUE(state.KeyDown("space"));
  EXPECT_TRUE(state.KeyUp("space"));
  EXPECT_FALSE(state.KeyHeld("space"));
  EXPECT_FALSE(state.KeyUp("f11"));
}

TEST(InputState, GamepadButtonsAndReleaseAll) {
  InputState state;
  state.Push(InputEvent::GamepadDown("a"));
  state.Push(InputEvent::KeyDown("space"));
  state.Push(InputEvent::TouchBegan(1, kA));
  state.BeginFrame();
  EXPECT_TRUE(state.GamepadButtonDown("a"));
  EXPECT_TRUE(state.GamepadButtonHeld("a"));

  // A single event has to let go of the button, the key and the finger together. Each is reported
  // as an ordinary release, so code waiting for an up still gets it.
  state.Push(InputEvent::ReleaseAll());
  state.BeginFrame();
  EXPECT_TRUE(state.GamepadButtonUp("a"));
  EXPECT_FALSE(state.GamepadButtonHeld("a"));
  EXPECT_TRUE(state.KeyUp("space"));
  EXPECT_FALSE(state.KeyHeld("space"));
  // The ended touch is still listed for this frame, which is what lets its phase be read.
  ASSERT_EQ(state.TouchCount(), 1);
  EXPECT_EQ(state.Touch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(state.PointerUp());
}

TEST(InputState, GamepadAxesAreKeptClampedAndCentredOnReleaseAll) {
  InputState state;
  state.Push(InputEvent::GamepadAxis("LeftX", 0.25f));
  // Sticks run from -1 to 1, so -3 is stored as -1. The trigger below starts at 0, so its -1
  // becomes 0.
  state.Push(InputEvent::GamepadAxis("lefty", -3));
  state.Push(InputEvent::GamepadAxis("lefttrigger", -1));
  state.Push(InputEvent::GamepadAxis("righty", std::numeric_limits<float>::quiet_NaN()));
  // This name belongs to no axis; pushing it must leave the others untouched.
  state.Push(InputEvent::GamepadAxis("wheel", 1));
  state.BeginFrame();
  // The second frame has no axis events, so the values read below must have been kept and not
  // reset as presses are.
  state.BeginFrame();
  EXPECT_EQ(state.LeftStick(), (Vec2{0.25f, -1})) << "a stick stays where it was put";
  EXPECT_EQ(state.GamepadAxisValue(GamepadAxis::LeftTrigger), 0) << "triggers run 0..1";
  EXPECT_EQ(state.GamepadAxisValue(GamepadAxis::RightY), 0) << "NaN is ignored";
  state.Push(InputEvent::ReleaseAll());
  state.BeginFrame();
  EXPECT_EQ(state.LeftStick(), Vec2{});
}

TEST(InputState, ClickRequestsLastOneFrame) {
  InputState state;
  state.Push(InputEvent::Click("Canvas/WinPanel/NextButton"));
  state.Push(InputEvent::Click("Canvas/Menu"));
  state.BeginFrame();
  // Both requests of the frame are kept, in the order they were pushed.
  EXPECT_EQ(state.ClickRequests(),
            (std::vector<std::string>{"Canvas/WinPanel/NextButton", "Canvas/Menu"}));
  // Requests are not carried over: a click left in place would fire again on each later frame.
  state.BeginFrame();
  EXPECT_TRUE(state.ClickRequests().empty());
}

// --- SDL translation ---

SDL_Event MouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.x = x;
  e.button.y = y;
  e.button.button = button;
  // The id of the source. The default 0 acts as a real mouse, while SDL_TOUCH_MOUSEID marks an
  // event SDL made up from a touch.
  e.button.which = which;
  return e;
}

SDL_Event Finger(Uint32 type, float nx, float ny, SDL_FingerID finger, SDL_TouchID device = 1) {
  SDL_Event e{};
  e.type = type;
  // SDL gives finger positions as fractions of the window from 0 to 1, with y counted from the
  // top, unlike the whole window units of the mouse.
  e.tfinger.x = nx;
  e.tfinger.y = ny;
  e.tfinger.fingerId = finger;
  // The device is part of a finger's identity, since two devices may use the same finger number.
  e.tfinger.touchId = device;
  return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  // SDL sets this on the key-down events it sends while a key stays pressed.
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

TEST(SdlInput, MouseYIsFlippedAndScaledToDrawablePixels) {
  struct Case {
    // Width and height are in drawable pixels; the third number is how many of those pixels make
    // up one window unit.
    SdlViewport view;
    int x, y;
    Vec2 expected;
  };
  // SDL counts y from the top and the game from the bottom. At scale 1, y 700 in a height of 720
  // gives 20. At scale 2, the point 10, 700 becomes 20, 1400 in pixels, and 1440 - 1400 leaves 40.
  for (const Case& c :
       {Case{{1280, 720, 1}, 20, 0, {20, 720}}, Case{{1280, 720, 1}, 640, 700, {640, 20}},
        Case{{2560, 1440, 2}, 10, 700, {20, 40}}}) {
    InputState state;
    EXPECT_TRUE(TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, c.x, c.y), c.view, state));
    state.BeginFrame();
    EXPECT_TRUE(state.PointerDown());
    EXPECT_EQ(state.PointerPosition(), c.expected) << c.x << "," << c.y;
  }
}

TEST(SdlInput, MouseButtonsMapToOurNumbers) {
  InputState state;
  SdlViewport view{100, 100, 1};
  // SDL numbers the middle button 2 and the right one 3, while here right is 1 and middle is 2.
  // Subtracting one from SDL's number would swap them.
  TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT), view, state);
  TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_MIDDLE), view, state);
  state.BeginFrame();
  EXPECT_TRUE(state.MouseButtonHeld(1));
  EXPECT_TRUE(state.MouseButtonHeld(2));
  // Neither of these buttons drives the primary pointer.
  EXPECT_FALSE(state.PointerHeld());

  // The 3-argument form needs no window for mouse events.
  EXPECT_TRUE(TranslateSdlEvent(MouseButton(SDL_MOUSEBUTTONDOWN, 5, 10), 100, state));
  state.BeginFrame();
  // The second argument above is the window height, so y is 100 - 10 = 90.
  EXPECT_EQ(state.PointerPosition(), Vec2(5, 90));
}

TEST(SdlInput, FingersBecomeTouchesInPixels) {
  InputState state;
  SdlViewport view{1280, 720, 1};
  // A quarter of 1280 is 320. A quarter of 720 down from the top is 180, which leaves 540 from the
  // bottom.
  EXPECT_TRUE(TranslateSdlEvent(Finger(SDL_FINGERDOWN, 0.25f, 0.25f, 4), view, state));
  state.BeginFrame();
  ASSERT_EQ(state.TouchCount(), 1);
  EXPECT_EQ(state.Touch(0).position, Vec2(320, 540));
  EXPECT_TRUE(state.PointerDown());

  TranslateSdlEvent(Finger(SDL_FINGERMOTION, 0.5f, 1.0f, 4), view, state);
  state.BeginFrame();
  EXPECT_EQ(state.Touch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(state.PointerPosition(), Vec2(640, 0));

  // The same finger number on another device is another finger.
  TranslateSdlEvent(Finger(SDL_FINGERDOWN, 0, 0, 4, 2), view, state);
  // This lift comes from device 1, so it must end the first touch and not the one that has just
  // landed on device 2 with the same number.
  TranslateSdlEvent(Finger(SDL_FINGERUP, 0.5f, 1.0f, 4), view, state);
  state.BeginFrame();
  ASSERT_EQ(state.TouchCount(), 2);
  EXPECT_EQ(state.Touch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(state.Touch(1).phase, TouchPhase::Began);
  // The pointer belonged to the first finger, so it is released even though another finger is now
  // down.
  EXPECT_TRUE(state.PointerUp());

  // Without a viewport the finger's window gives the width; with no window there is none.
  EXPECT_FALSE(TranslateSdlEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 5), 720, state));
}

TEST(SdlInput, SynthesisedEventsAreDropped) {
  InputState state;
  SdlViewport view{1280, 720, 1};
  // SDL mirrors each touch as a mouse press; counting both would press twice.
  EXPECT_TRUE(TranslateSdlEvent(Finger(SDL_FINGERDOWN, 0.5f, 0.5f, 1), view, state));
  EXPECT_FALSE(TranslateSdlEvent(
      MouseButton(SDL_MOUSEBUTTONDOWN, 640, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), view, state));
  // Made-up motion is dropped as well; it would otherwise move the mouse position on each finger
  // move.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.which = SDL_TOUCH_MOUSEID;
  EXPECT_FALSE(TranslateSdlEvent(motion, view, state));
  // And the reverse, touches made up from the mouse.
  EXPECT_FALSE(
      TranslateSdlEvent(Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 2, SDL_MOUSE_TOUCHID), view, state));
  state.BeginFrame();
  // Of the four events only the real finger is left: one touch, and no left button held by a press
  // nobody made.
  EXPECT_EQ(state.TouchCount(), 1);
  EXPECT_FALSE(state.MouseButtonHeld(0));

  TranslateSdlEvent(Finger(SDL_FINGERUP, 0.5f, 0.5f, 1), view, state);
  EXPECT_FALSE(TranslateSdlEvent(
      MouseButton(SDL_MOUSEBUTTONUP, 640, 360, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID), view, state));
  state.BeginFrame();
  EXPECT_TRUE(state.PointerUp());
  // The made-up release is dropped like the press was, so the lift is seen once and brings no new
  // press with it.
  EXPECT_FALSE(state.PointerDown());
}

TEST(SdlInput, KeysByLowercaseNameWithoutRepeats) {
  struct Case {
    SDL_Keycode sym;
    const char* name;
  };
  // Names are SDL's key names in lower case, and a name of two words keeps its space, as in left
  // shift.
  for (const Case& c :
       {Case{SDLK_ESCAPE, "escape"}, Case{SDLK_SPACE, "space"}, Case{SDLK_F11, "f11"},
        Case{SDLK_a, "a"}, Case{SDLK_LSHIFT, "left shift"}}) {
    InputState state;
    EXPECT_TRUE(TranslateSdlEvent(Key(SDL_KEYDOWN, c.sym), 720, state));
    state.BeginFrame();
    EXPECT_TRUE(state.KeyDown(c.name)) << c.name;
    // The repeat comes after the frame in which the key went down. Were it pushed, the next frame
    // would report a second press.
    EXPECT_FALSE(TranslateSdlEvent(Key(SDL_KEYDOWN, c.sym, true), 720, state));
    TranslateSdlEvent(Key(SDL_KEYUP, c.sym), 720, state);
    state.BeginFrame();
    EXPECT_FALSE(state.KeyDown(c.name)) << "a repeat is not a new press: " << c.name;
    EXPECT_TRUE(state.KeyUp(c.name)) << c.name;
  }
}

TEST(SdlInput, ControllerButtonsAndFocusLoss) {
  InputState state;
  SDL_Event button{};
  button.type = SDL_CONTROLLERBUTTONDOWN;
  button.cbutton.button = SDL_CONTROLLER_BUTTON_START;
  EXPECT_TRUE(TranslateSdlEvent(button, 720, state));
  state.BeginFrame();
  EXPECT_TRUE(state.GamepadButtonDown("start"));

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  // While the window is out of focus, releases may go elsewhere, so losing focus is turned into a
  // release of what is held.
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_TRUE(TranslateSdlEvent(focus, 720, state));
  state.BeginFrame();
  EXPECT_TRUE(state.GamepadButtonUp("start"));

  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // False means the event was not taken as input, which leaves quitting to the caller.
  EXPECT_FALSE(TranslateSdlEvent(quit, 720, state));
}

TEST(SdlInput, SticksAreScaledWithYUpAndCentreWhenTheControllerGoes) {
  InputState state;
  SDL_Event axis{};
  axis.type = SDL_CONTROLLERAXISMOTION;
  // 16384 is about half of the 16-bit range, so it is compared with a tolerance. -32768 is the
  // very end of it and must come out as 1 once the sign is flipped.
  for (auto [which, raw] : {std::pair{SDL_CONTROLLER_AXIS_LEFTX, 16384},
                            std::pair{SDL_CONTROLLER_AXIS_LEFTY, -32768}}) {
    axis.caxis.axis = which;
    axis.caxis.value = Sint16(raw);
    EXPECT_TRUE(TranslateSdlEvent(axis, 720, state));
  }
  state.BeginFrame();
  EXPECT_NEAR(state.LeftStick().x, 0.5f, 1e-3f);
  EXPECT_FLOAT_EQ(state.LeftStick().y, 1) << "SDL's up is negative; ours is positive";

  SDL_Event removed{};
  removed.type = SDL_CONTROLLERDEVICEREMOVED;
  removed.cdevice.which = 12345;  // no such controller: nothing to close
  // A stick's value stays until the next axis event, and an unplugged controller sends no more of
  // them. Without centring here the game would keep being steered.
  EXPECT_TRUE(TranslateSdlEvent(removed, 720, state));
  state.BeginFrame();
  EXPECT_EQ(state.LeftStick(), Vec2{});
}

// --- script format ---

struct ParseErrorCase {
  const char* text;
  // The complete message, prefix included: the name given to the parser, a colon and the line
  // number counted from 1.
  const char* error;
};

void PrintTo(const ParseErrorCase& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class ScriptParseErrorTest : public ::testing::TestWithParam<ParseErrorCase> {};

TEST_P(ScriptParseErrorTest, NamesFileAndLine) {
  // The text is parsed from memory; the second argument serves as the label in messages.
  InputScriptResult result = ParseInputScript(GetParam().text, "level.input");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Input, ScriptParseErrorTest,
    ::testing::Values(
        ParseErrorCase{"jump 1 2", "level.input:1: unknown command 'jump'"},
        ParseErrorCase{"# fine\n\nwait 2\nDown 1 2", "level.input:4: unknown command 'Down'"},
        ParseErrorCase{"down 1", "level.input:1: 'down' needs X Y"},
        ParseErrorCase{"down 1 2 3", "level.input:1: 'down' needs X Y"},
        ParseErrorCase{"tap screen 10", "level.input:1: 'tap' needs X Y"},
        ParseErrorCase{"wait 1\r\nmove 1 abc\r\n", "level.input:2: bad number 'abc'"},
        ParseErrorCase{"down nan 2", "level.input:1: bad number 'nan'"},
        ParseErrorCase{"wait",
                       "level.input:1: 'wait' needs one duration: frames (30) or seconds (0.5s)"},
        ParseErrorCase{"wait 1 2",
                       "level.input:1: 'wait' needs one duration: frames (30) or seconds (0.5s)"},
        ParseErrorCase{"wait 1.5", "level.input:1: bad frame count '1.5' (write 1.5s for seconds)"},
        ParseErrorCase{"wait -3", "level.input:1: negative duration '-3'"},
        ParseErrorCase{"wait -0.5s", "level.input:1: negative duration '-0.5s'"},
        ParseErrorCase{"wait soon", "level.input:1: bad duration 'soon'"},
        ParseErrorCase{"up now", "level.input:1: 'up' takes X Y or nothing"},
        ParseErrorCase{"up screen", "level.input:1: 'up' takes X Y or nothing"},
        ParseErrorCase{"down 1 2 button 9", "level.input:1: bad mouse button '9' (0 to 7)"},
        ParseErrorCase{"touch began x 1 2", "level.input:1: bad finger number 'x'"},
        ParseErrorCase{"touch lifted 1 1 2",
                       "level.input:1: 'touch' needs began, moved or "
                       "ended, a finger number and X Y"},
        ParseErrorCase{"paddown", "level.input:1: 'paddown' needs a gamepad button name"},
        ParseErrorCase{"releaseall now", "level.input:1: 'releaseall' takes no arguments"},
        ParseErrorCase{"quit 1", "level.input:1: 'quit' takes no arguments"},
        ParseErrorCase{
            "drag 0.5s 1 2",
            "level.input:1: 'drag' needs a duration (0.6s or 36) and at least two points"},
        ParseErrorCase{"drag 0.5s 1 2 3 4 5", "level.input:1: 'drag' points come in X Y pairs"},
        ParseErrorCase{"drag 0 1 2 3 4", "level.input:1: a drag lasts at least 1 frame"},
        ParseErrorCase{"drag screen 1x 1 2 3 4", "level.input:1: bad duration '1x'"},
        ParseErrorCase{"click", "level.input:1: 'click' needs an object path"},
        ParseErrorCase{"key   # only a comment", "level.input:1: 'key' needs a key name"},
        ParseErrorCase{"keydown", "level.input:1: 'keydown' needs a key name"},
        ParseErrorCase{
            "axis leftx",
            "level.input:1: 'axis' needs an axis name and a value, e.g. 'axis leftx 0.5'"},
        ParseErrorCase{"axis leftz 1",
                       "level.input:1: unknown gamepad axis 'leftz' (one of leftx, lefty, rightx, "
                       "righty, lefttrigger, righttrigger)"},
        ParseErrorCase{"axis lefty 1.5", "level.input:1: axis value '1.5' is out of range (-1..1)"},
        ParseErrorCase{"axis lefttrigger -0.5",
                       "level.input:1: axis value '-0.5' is out of range (0..1)"},
        ParseErrorCase{"axis leftx left", "level.input:1: bad number 'left'"},
        ParseErrorCase{"wait 2147483648",
                       "level.input:1: frame count '2147483648' is out of range (0 to 2147483647)"},
        ParseErrorCase{"drag 99999999999999999999 0 0 1 1",
                       "level.input:1: frame count '99999999999999999999' is out of range (0 to "
                       "2147483647)"},
        ParseErrorCase{"down 1e20 0",
                       "level.input:1: position '1e20' is out of range (-1000000 to 1000000)"},
        ParseErrorCase{"drag 0.5s 0 0 1 -2000000",
                       "level.input:1: position '-2000000' is out of range (-1000000 to "
                       "1000000)"}));

TEST(InputScript, ParsesEveryCommand) {
  const char* text =
      "# a whole level\n"
      "wait 30\n"
      "wait 0.5s   # real time\n"
      "down 1.5 -2\n"
      "move screen 640 360\n"
      "up\n"
      "tap 0 0\n"
      "drag 0.6s 0 0 1 0 1 1\n"
      "drag screen 12 0 0 10 10\n"
      "click Canvas/Win Panel/Next#2\n"
      "key Escape\n"
      "keydown left shift\n"
      "keyup left shift\n"
      "axis LeftY -0.25\n"
      "quit\n";
  InputScriptResult result = ParseInputScript(text, "all.input");
  ASSERT_TRUE(result.ok()) << result.error;
  const std::vector<ScriptCommand>& c = result.script->commands;
  // Fifteen lines give fourteen commands, because the first one is a comment. The checks below
  // index this list, so a wrong size stops the test here.
  ASSERT_EQ(c.size(), 14u);
  using K = ScriptCommandKind;
  std::vector<K> kinds;
  for (const ScriptCommand& command : c) kinds.push_back(command.kind);
  EXPECT_EQ(kinds,
            (std::vector<K>{K::Wait, K::Wait, K::Down, K::Move, K::Up, K::Tap, K::Drag, K::Drag,
                            K::Click, K::Key, K::KeyDown, K::KeyUp, K::Axis, K::Quit}));
  EXPECT_EQ(c[0].frames, 30);
  // Negative seconds mark a duration given in frames, so code that reads a wait can tell which of
  // the two fields counts.
  EXPECT_LT(c[0].seconds, 0);
  EXPECT_DOUBLE_EQ(c[1].seconds, 0.5);
  // The line number includes the comment line at the top and is kept in the command, so the player
  // can name it in messages long after parsing.
  EXPECT_EQ(c[1].line, 3);
  EXPECT_EQ(c[2].points, (std::vector<Vec2>{{1.5f, -2}}));
  // Positions are in world units unless the word screen stands before them.
  EXPECT_FALSE(c[2].screen);
  EXPECT_TRUE(c[3].screen);
  EXPECT_EQ(c[6].points.size(), 3u);
  EXPECT_DOUBLE_EQ(c[6].seconds, 0.6);
  EXPECT_TRUE(c[7].screen);
  EXPECT_EQ(c[7].frames, 12);
  EXPECT_EQ(c[8].name, "Canvas/Win Panel/Next#2");  // spaces and an inner '#' belong to the path
  // Key and axis names are stored in lower case, whereas the object path above keeps its capitals.
  EXPECT_EQ(c[9].name, "escape");
  EXPECT_EQ(c[10].name, "left shift");
  EXPECT_EQ(c[12].name, "lefty");
  EXPECT_FLOAT_EQ(c[12].value, -0.25f);
}

TEST(InputScript, LoadReportsAMissingFile) {
  InputScriptResult result = LoadInputScript("/nonexistent/dir/solution.input");
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, "/nonexistent/dir/solution.input: cannot open input script");
}

TEST(InputScript, LoadNamesTheFileInErrors) {
  std::string path = ::testing::TempDir() + "/bad_script.input";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(path) << "wait 1\nwobble\n";
  InputScriptResult result = LoadInputScript(path);
  // The result is already in memory, so the file can go before the check, and a failing check
  // leaves nothing behind.
  std::remove(path.c_str());
  EXPECT_EQ(result.error, path + ":2: unknown command 'wobble'");
}

// --- playing scripts ---

// One line per frame of what the game saw: "down", "up", "held", "click:PATH", "key+NAME",
// "key-NAME" for the keys tests use.
std::string Describe(const InputState& s) {
  std::string out;
  // Puts a space before each word but the first, so a frame in which nothing happened stays an
  // empty string.
  auto add = [&](const std::string& word) { out += (out.empty() ? "" : " ") + word; };
  if (s.PointerDown()) add("down");
  if (s.PointerUp()) add("up");
  // Held is left out on the frame of the press: a press that lasts reads down, then held, then up.
  if (s.PointerHeld() && !s.PointerDown()) add("held");
  for (const std::string& path : s.ClickRequests()) add("click:" + path);
  // Other keys leave no word in the output, so a script that uses them would look as if it did
  // nothing.
  for (const char* key : {"escape", "space"}) {
    if (s.KeyDown(key)) add(std::string("key+") + key);
    if (s.KeyUp(key)) add(std::string("key-") + key);
  }
  return out;
}

// The two lists grow together, so index i is frame i in both. The flags are read once, after the
// last frame.
struct Played {
  std::vector<std::string> frames;  // Describe() of each frame
  std::vector<Vec2> positions;      // pointer position in each frame
  bool finished = false;
  bool quit = false;
};

Played Play(std::string_view text, double fps, int frameCount,
            InputScriptPlayer::WorldToScreen worldToScreen = nullptr) {
  InputScriptResult parsed = ParseInputScript(text, "test.input");
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  Played out;
  if (!parsed.ok()) return out;
  // The player takes over the commands, so the parse result must not be used after this.
  InputScriptPlayer player(std::move(*parsed.script), std::move(worldToScreen));
  InputState state;
  for (int i = 0; i < frameCount; ++i) {
    // Advance comes before BeginFrame, so what the script does on frame i is seen on frame i. The
    // other way round, each expected frame number would be one too low.
    player.Advance(1.0 / fps, state);
    state.BeginFrame();
    out.frames.push_back(Describe(state));
    out.positions.push_back(state.PointerPosition());
  }
  out.finished = player.Finished();
  out.quit = player.QuitRequested();
  return out;
}

// Frame numbers at which a word shows up.
std::vector<int> FramesWith(const Played& p, const std::string& word) {
  std::vector<int> out;
  for (int i = 0; i < static_cast<int>(p.frames.size()); ++i) {
    // Spaces around both texts make this a match of whole words: looking for click:A does not find
    // click:A/B.
    if ((" " + p.frames[i] + " ").find(" " + word + " ") != std::string::npos) out.push_back(i);
  }
  return out;
}

TEST(InputScriptPlayer, FrameRule) {
  struct Case {
    const char* script;
    std::vector<std::string> frames;
  };
  // Commands run in the same frame until a wait parts them, and a wait of 0 parts nothing. A tap
  // or key presses on one frame, releases on the next and lets the following command start on the
  // one after, so two taps fill four frames.
  const Case cases[] = {
      {"down screen 1 1\nup", {"down up", ""}},
      {"down screen 1 1\nwait 1\nup", {"down", "up", ""}},
      {"down screen 1 1\nwait 0\nup", {"down up", ""}},
      {"wait 2\ndown screen 1 1\nwait 2\nup", {"", "", "down", "held", "up", ""}},
      {"tap screen 1 1\ntap screen 2 2", {"down", "up", "down", "up", ""}},
      {"key escape\nkey space", {"key+escape", "key-escape", "key+space", "key-space", ""}},
      {"keydown escape\nwait 2\nkeyup escape", {"key+escape", "", "key-escape", ""}},
      {"click A/B\nclick C\nwait 1\nclick D", {"click:A/B click:C", "click:D", ""}},
  };
  for (const Case& c : cases) {
    // The number of frames to play comes from the expected list. Its last entry is an empty frame,
    // which shows that nothing trails behind.
    Played p = Play(c.script, 60, static_cast<int>(c.frames.size()));
    EXPECT_EQ(p.frames, c.frames) << c.script;
    EXPECT_TRUE(p.finished) << c.script;
  }
}

TEST(InputScriptPlayer, WaitsInFramesAndRealSeconds) {
  struct Case {
    const char* script;
    double fps;
    int clickFrame;
  };
  // Frame counts ignore the frame rate, while seconds follow it: 0.5s is 30 frames at 60 fps and
  // 15 at 30 fps. A wait shorter than a frame still takes one, so 0.01s clicks on frame 1. Mixed
  // waits add up: 10 frames and 1s at 30 fps make 40.
  for (const Case& c :
       {Case{"wait 30\nclick X", 60, 30}, Case{"wait 30\nclick X", 30, 30},
        Case{"wait 0.5s\nclick X", 60, 30}, Case{"wait 0.5s\nclick X", 30, 15},
        Case{"wait 1s\nwait 0.25s\nclick X", 60, 75}, Case{"wait 0.01s\nclick X", 30, 1},
        Case{"wait 0s\nclick X", 60, 0}, Case{"wait 10\nwait 1s\nclick X", 30, 40}}) {
    // A hundred frames reach well past the latest expected click, on frame 75, so a second click
    // would be caught as well.
    Played p = Play(c.script, c.fps, 100);
    EXPECT_EQ(FramesWith(p, "click:X"), std::vector<int>{c.clickFrame})
        << c.script << " at " << c.fps;
  }
}

TEST(InputScriptPlayer, NotFinishedUntilTheLastWaitEnds) {
  InputScriptResult parsed = ParseInputScript("click A\nwait 3", "t.input");
  ASSERT_TRUE(parsed.ok());
  InputScriptPlayer player(*parsed.script, nullptr);
  InputState state;
  std::vector<bool> finished;
  for (int i = 0; i < 5; ++i) {
    player.Advance(1.0 / 60, state);
    finished.push_back(player.Finished());
  }
  // The click is done on frame 0, but the wait holds the script open through frames 0, 1 and 2,
  // and it finishes on frame 3. Once finished, it stays so.
  EXPECT_EQ(finished, (std::vector<bool>{false, false, false, true, true}));
}

// The longest wait a script can hold is as good as for ever: it must not wrap round and end.
TEST(InputScriptPlayer, TheLongestWaitNeverEnds) {
  // This is the largest 32-bit int. Adding even one frame to it in that type would overflow, and a
  // negative target would look as if it had already passed.
  InputScriptResult parsed = ParseInputScript("wait 2147483647\nclick A", "t.input");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  InputScriptPlayer player(*parsed.script, nullptr);
  InputState state;
  for (int i = 0; i < 10; ++i) player.Advance(1.0 / 60, state);
  // A single BeginFrame takes in the events of all ten calls, so a click from any of them would
  // show.
  state.BeginFrame();
  EXPECT_FALSE(player.Finished());
  EXPECT_TRUE(state.ClickRequests().empty());
}

// An L-shaped path, 300 px right then 300 px up: 600 px of arc.
constexpr const char* kLDrag = "drag screen {} 0 0 300 0 300 300";

struct DragCase {
  const char* duration;
  double fps;
  // The number of moves expected between press and release, not counting either of them.
  int moves;
};

void PrintTo(const DragCase& c, std::ostream* os) {
  *os << c.duration << " at " << c.fps << " fps";
}

class ScriptDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(ScriptDragTest, EvenlySpacedAlongThePolyline) {
  const DragCase& c = GetParam();
  // The press is on frame 0, the moves on 1 to c.moves and the release on the frame after. Four
  // extra frames leave room for the press, the release and two idle frames.
  Played p = Play(Format(kLDrag, c.duration), c.fps, c.moves + 4);
  ASSERT_EQ(FramesWith(p, "down"), std::vector<int>{0});
  ASSERT_EQ(FramesWith(p, "up"), std::vector<int>{c.moves + 1})
      << "one move per frame, then the release";
  EXPECT_EQ(p.positions[0], Vec2(0, 0));
  const float step = 600.0f / c.moves;
  for (int i = 1; i <= c.moves; ++i) {
    float s = step * i;  // arc length reached at move i
    // With 30 moves a step is 20 px, so move 15 reaches the corner and move 16 is at 300, 20. With
    // 7 moves a step is about 85.7 px, and move 4, at about 342.9, is already 42.9 px up the
    // second leg without having stopped at the corner.
    Vec2 expected = s <= 300 ? Vec2(s, 0) : Vec2(300, s - 300);
    EXPECT_NEAR(p.positions[i].x, expected.x, 1e-3) << "move " << i;
    EXPECT_NEAR(p.positions[i].y, expected.y, 1e-3) << "move " << i;
  }
  EXPECT_EQ(p.positions[c.moves + 1], Vec2(300, 300));  // released where the drag ended
  EXPECT_TRUE(p.finished);
}

// A duration in frames gives 7 moves at either frame rate. A drag of 0s still makes one move, so
// the pointer gets to the end before it is released.
INSTANTIATE_TEST_SUITE_P(Input, ScriptDragTest,
                         ::testing::Values(DragCase{"0.5s", 60, 30}, DragCase{"0.5s", 30, 15},
                                           DragCase{"0.6s", 60, 36}, DragCase{"7", 60, 7},
                                           DragCase{"7", 30, 7}, DragCase{"0s", 60, 1}));

TEST(InputScriptPlayer, WorldPointsGoThroughTheCamera) {
  // World 0, 0 lies at the centre of a 1280x720 screen and a unit is 100 px, so 1, -1 becomes 740,
  // 260. The point marked screen skips this and stays 5, 5.
  auto camera = [](Vec2 world) { return Vec2(640 + world.x * 100, 360 + world.y * 100); };
  Played p =
      Play("down 1 -1\nwait 1\nmove screen 5 5\nwait 1\nmove 0 0\nwait 1\nup", 60, 4, camera);
  EXPECT_EQ(p.positions[0], Vec2(740, 260));
  EXPECT_EQ(p.positions[1], Vec2(5, 5));
  EXPECT_EQ(p.positions[2], Vec2(640, 360));
  EXPECT_EQ(p.frames[3], "up");
  EXPECT_EQ(p.positions[3], Vec2(640, 360));  // up is where the pointer last was
}

TEST(InputScriptPlayer, WorldDragIsEvenInWorldUnits) {
  // The camera is only asked at each frame, so a non-uniform one still gets even world steps.
  auto camera = [](Vec2 world) { return Vec2(world.x * world.x, world.y); };
  Played p = Play("drag 4 0 0 4 0", 60, 6, camera);
  std::vector<float> xs;
  for (int i = 0; i <= 4; ++i) xs.push_back(p.positions[i].x);
  // The steps in the world are 0, 1, 2, 3, 4, squared by the camera. Converting the two ends first
  // and dividing the way on screen would give 0, 4, 8, 12, 16.
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 4, 9, 16}));
}

TEST(InputScriptPlayer, WorldPointsWithoutACameraAreLogged) {
  // The capture must exist before the script plays, or the message is gone by the time it is
  // looked for.
  LogCapture log;
  Played p = Play("tap 3 4", 60, 2);
  // Without a camera the numbers are used as pixels as they stand, so the script goes on after the
  // message.
  EXPECT_EQ(p.positions[0], Vec2(3, 4));
  EXPECT_TRUE(log.ContainsSubstring("test.input:1: world coordinates need a camera"));
}

TEST(InputScriptPlayer, QuitStopsTheScript) {
  Played p = Play("click Canvas/WinPanel/NextButton\nwait 2\nquit\nclick Never", 60, 6);
  EXPECT_EQ(FramesWith(p, "click:Canvas/WinPanel/NextButton"), std::vector<int>{0});
  EXPECT_TRUE(FramesWith(p, "click:Never").empty());
  EXPECT_TRUE(p.quit);
  // Quitting counts as finished even though a command is left, so a caller waiting for the end
  // does not hang.
  EXPECT_TRUE(p.finished);

  Played noQuit = Play("click A", 60, 2);
  // Running out of commands is not a request to quit; that takes the quit command.
  EXPECT_FALSE(noQuit.quit);
}

TEST(InputScriptPlayer, RealTimeWaitsIgnoreHowFramesAreSliced) {
  // Uneven frame times still land a 1 s wait on the first frame at or past 1 s.
  InputScriptResult parsed = ParseInputScript("wait 1s\nclick X", "t.input");
  ASSERT_TRUE(parsed.ok());
  InputScriptPlayer player(*parsed.script, nullptr);
  InputState state;
  const double deltas[] = {0.0, 0.4, 0.3, 0.2, 0.2, 0.1};  // clock: 0, .4, .7, .9, 1.1, 1.2
  std::vector<int> clicks;
  for (int i = 0; i < 6; ++i) {
    player.Advance(deltas[i], state);
    state.BeginFrame();
    if (!state.ClickRequests().empty()) clicks.push_back(i);
  }
  // At frame 3 the clock stands at 0.9 and the wait goes on; at frame 4 it reads 1.1 and the click
  // comes. Counting frames, or using the latest delta as the frame length, would put it elsewhere.
  EXPECT_EQ(clicks, std::vector<int>{4});
}

}  // namespace
}  // namespace ink
