#pragma once
// What the player did this frame: the primary pointer, mouse buttons, touches, keys, gamepad
// buttons and axes, and UI clicks asked for by object path.
//
// Sources (the SDL layer, an input script, a test) Push raw events at any time; BeginFrame()
// applies everything pushed since the previous BeginFrame, in order, and the queries then
// describe that frame until the next BeginFrame. Main thread only.
//
// Positions are screen pixels with the origin at the bottom-left corner and y up.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"

namespace ink {

enum class InputEventType {
  MouseDown,    // button, position
  MouseUp,      // button, position
  MouseMove,    // position
  TouchBegan,   // finger, position
  TouchMoved,   // finger, position
  TouchEnded,   // finger, position
  KeyDown,      // name
  KeyUp,        // name
  GamepadDown,  // name
  GamepadUp,    // name
  GamepadAxis,  // name, value
  Click,        // name = object path of a UI button
  ReleaseAll,   // everything held is let go (the window lost focus)
};

struct InputEvent {
  InputEventType type = InputEventType::MouseMove;
  Vec2 position;       // pixels, bottom-left origin, y up
  int button = 0;      // mouse: 0 left, 1 right, 2 middle, 3 and 4 the side buttons
  int64_t finger = 0;  // touch: stable while the finger is down
  std::string name;    // key, gamepad button or axis name (lowercase), or a click's object path
  float value = 0;     // gamepad axis: -1..1 (triggers 0..1), clamped when applied

  static InputEvent MouseDown(Vec2 position, int button = 0);
  static InputEvent MouseUp(Vec2 position, int button = 0);
  static InputEvent MouseMove(Vec2 position);
  static InputEvent TouchBegan(int64_t finger, Vec2 position);
  static InputEvent TouchMoved(int64_t finger, Vec2 position);
  static InputEvent TouchEnded(int64_t finger, Vec2 position);
  static InputEvent KeyDown(std::string_view name);
  static InputEvent KeyUp(std::string_view name);
  static InputEvent GamepadDown(std::string_view name);
  static InputEvent GamepadUp(std::string_view name);
  static InputEvent GamepadAxis(std::string_view name, float value);
  static InputEvent Click(std::string_view objectPath);
  static InputEvent ReleaseAll();
};

enum class TouchPhase { Began, Moved, Stationary, Ended };

// The pointer id of the mouse; a finger's id is its own (SDL's, folded with its device).
inline constexpr int64_t kMousePointerId = -1;

// A game controller's analogue axes, by SDL's names. Stick values run -1..1 with right and
// UP positive (SDL reports y down; the SDL layer flips it to match our y-up screen); triggers
// run 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
inline constexpr const char* kGamepadAxisNames[] = {"leftx",  "lefty",       "rightx",
                                                    "righty", "lefttrigger", "righttrigger"};
// The axis of a name ("leftx", any case); Count when there is none.
GamepadAxis GamepadAxisByName(std::string_view name);
constexpr bool IsTrigger(GamepadAxis a) {
  return a == GamepadAxis::LeftTrigger || a == GamepadAxis::RightTrigger;
}

struct TouchPoint {
  int64_t fingerId = 0;
  Vec2 position;  // pixels, bottom-left origin
  TouchPhase phase = TouchPhase::Began;
  bool beganThisFrame = false;  // also true for a touch that began and ended in one frame
};

class InputState {
 public:
  static constexpr int kMouseButtons = 8;

  void Push(const InputEvent& event);
  // Positions are held to the screen, so no source (a window's captured drag, a script, a
  // test) can hand the game a pointer far outside it; a position that is not a number goes to
  // the nearest corner's origin. Until set, positions are only kept finite.
  void SetScreenSize(int width, int height);
  void BeginFrame();  // applies the queued events; call once per frame before anything reads
  // What the next BeginFrame will apply, in order.
  const std::vector<InputEvent>& Queued() const { return queue_; }

  // Primary pointer: mouse button 0 or the first touch. Whichever presses first owns the
  // pointer until it releases; presses from other sources meanwhile are ignored here, and a
  // second finger never takes over when the first one lifts. A press and a release within
  // one frame give both Down and Up in that frame.
  bool PointerDown() const { return pointerDown_; }  // pressed this frame
  bool PointerUp() const { return pointerUp_; }      // released this frame
  bool PointerHeld() const { return pointerOwner_ != Owner::None; }
  Vec2 PointerPosition() const { return pointerPosition_; }  // last known, also while hovering
  // Who holds (or last held) the pointer: kMousePointerId or the finger's id.
  int64_t PointerId() const { return pointerId_; }

  bool MouseButtonDown(int button) const;
  bool MouseButtonUp(int button) const;
  bool MouseButtonHeld(int button) const;
  Vec2 MousePosition() const { return mousePosition_; }

  // Touches in the order they began; a touch that ended stays listed (phase Ended) for the
  // frame it ended in.
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  const TouchPoint& Touch(int index) const;

  // Names are SDL's key names in lowercase ("escape", "space", "f11", "a", "left shift");
  // queries ignore case.
  bool KeyDown(std::string_view name) const;
  bool KeyHeld(std::string_view name) const;
  bool KeyUp(std::string_view name) const;

  // SDL's controller button names: "a", "b", "x", "y", "back", "start", "dpup", ...
  bool GamepadButtonDown(std::string_view name) const;
  bool GamepadButtonHeld(std::string_view name) const;
  bool GamepadButtonUp(std::string_view name) const;
  // The latest value of an axis from any controller; 0 until one moves it.
  float GamepadAxisValue(GamepadAxis axis) const;
  Vec2 LeftStick() const;  // (leftx, lefty), up positive

  // Object paths of the UI clicks queued for this frame, in order; the UI layer acts on them.
  const std::vector<std::string>& ClickRequests() const { return clicks_; }

 private:
  enum class Owner { None, Mouse, Touch };

  struct ButtonSet {
    std::unordered_set<std::string> down, held, up;
    void Press(const std::string& name);
    void Release(const std::string& name);
    void ReleaseAll();
    void NewFrame();
  };

  struct TrackedTouch {
    TouchPoint point;
    bool moved = false;
    bool ended = false;
  };

  void Apply(const InputEvent& event);
  void PressPointer(Owner owner, int64_t finger, Vec2 position);
  void ReleasePointer(Vec2 position);
  TrackedTouch* FindActiveTouch(int64_t finger);

  Vec2 OnScreen(Vec2 position) const;

  std::vector<InputEvent> queue_;
  float screenWidth_ = -1, screenHeight_ = -1;  // pixels; below 0 while unknown

  Owner pointerOwner_ = Owner::None;
  int64_t pointerFinger_ = 0;  // when a touch owns the pointer
  int64_t pointerId_ = kMousePointerId;
  bool pointerDown_ = false;
  bool pointerUp_ = false;
  Vec2 pointerPosition_;

  std::array<bool, kMouseButtons> mouseDown_{}, mouseHeld_{}, mouseUp_{};
  Vec2 mousePosition_;

  std::vector<TrackedTouch> tracked_;
  std::vector<TouchPoint> touches_;  // this frame's view of tracked_

  ButtonSet keys_;
  ButtonSet gamepad_;
  std::array<float, size_t(GamepadAxis::Count)> axes_{};
  std::vector<std::string> clicks_;
};

// Lowercases ASCII letters; key and button names are compared this way.
std::string LowercaseName(std::string_view name);

}  // namespace ink
