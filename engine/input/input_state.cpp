/*
 * Turns queued raw events into a snapshot of input that holds for one frame. Events built by the
 * factory functions wait in queue_ until BeginFrame, which clears the one-frame flags, takes the
 * queue, holds each position to the screen and passes the event to Apply. Apply updates what is
 * held and marks presses and releases, and BeginFrame then rebuilds the list of touches with a
 * phase for each. The queries only read this result, so events pushed in mid-frame stay invisible
 * to them until the next BeginFrame.
 */
#include "engine/input/input_state.h"

#include <algorithm>
#include <cmath>

#include "engine/core/check.h"

namespace ink {

// Works byte by byte and ignores the locale, so the bytes of a non-ASCII UTF-8 name pass through
// unchanged.
std::string LowercaseName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

GamepadAxis GamepadAxisByName(std::string_view name) {
  std::string lower = LowercaseName(name);
  // The index becomes the enum value, so kGamepadAxisNames must keep the order of the enum:
  // "lefty" matches at index 1, which is LeftY.
  for (size_t i = 0; i < size_t(GamepadAxis::Count); ++i)
    if (lower == kGamepadAxisNames[i]) return GamepadAxis(i);
  return GamepadAxis::Count;
}

namespace {

InputEvent Make(InputEventType type) {
  InputEvent e;
  e.type = type;
  return e;
}

InputEvent WithPosition(InputEventType type, Vec2 position) {
  InputEvent e = Make(type);
  e.position = position;
  return e;
}

InputEvent WithName(InputEventType type, std::string_view name) {
  InputEvent e = Make(type);
  e.name = std::string(name);
  return e;
}

}  // namespace

InputEvent InputEvent::MouseDown(Vec2 position, int button) {
  InputEvent e = WithPosition(InputEventType::MouseDown, position);
  e.button = button;
  return e;
}
InputEvent InputEvent::MouseUp(Vec2 position, int button) {
  InputEvent e = WithPosition(InputEventType::MouseUp, position);
  e.button = button;
  return e;
}
InputEvent InputEvent::MouseMove(Vec2 position) {
  return WithPosition(InputEventType::MouseMove, position);
}
InputEvent InputEvent::TouchBegan(int64_t finger, Vec2 position) {
  InputEvent e = WithPosition(InputEventType::TouchBegan, position);
  e.finger = finger;
  return e;
}
InputEvent InputEvent::TouchMoved(int64_t finger, Vec2 position) {
  InputEvent e = WithPosition(InputEventType::TouchMoved, position);
  e.finger = finger;
  return e;
}
InputEvent InputEvent::TouchEnded(int64_t finger, Vec2 position) {
  InputEvent e = WithPosition(InputEventType::TouchEnded, position);
  e.finger = finger;
  return e;
}
InputEvent InputEvent::KeyDown(std::string_view name) {
  return WithName(InputEventType::KeyDown, LowercaseName(name));
}
InputEvent InputEvent::KeyUp(std::string_view name) {
  return WithName(InputEventType::KeyUp, LowercaseName(name));
}
InputEvent InputEvent::GamepadDown(std::string_view name) {
  return WithName(InputEventType::GamepadDown, LowercaseName(name));
}
InputEvent InputEvent::GamepadUp(std::string_view name) {
  return WithName(InputEventType::GamepadUp, LowercaseName(name));
}
InputEvent InputEvent::GamepadAxis(std::string_view name, float value) {
  InputEvent e = WithName(InputEventType::GamepadAxis, LowercaseName(name));
  e.value = value;
  return e;
}
InputEvent InputEvent::Click(std::string_view objectPath) {
  // The path keeps its case, unlike key, button and axis names.
  return WithName(InputEventType::Click, objectPath);
}
InputEvent InputEvent::ReleaseAll() {
  return Make(InputEventType::ReleaseAll);
}

void InputState::ButtonSet::Press(const std::string& name) {
  // insert reports whether the name was new, so a repeated press of a held key makes no second
  // down edge.
  if (held.insert(name).second) down.insert(name);
}

void InputState::ButtonSet::Release(const std::string& name) {
  // A release we never saw pressed (pressed before the window had focus) is not a release.
  if (held.erase(name) > 0) up.insert(name);
}

void InputState::ButtonSet::ReleaseAll() {
  // The names must reach up before held is cleared, or their release would go unreported.
  for (const std::string& name : held) up.insert(name);
  held.clear();
}

// Leaves held alone: a key stays held over any number of frames until its release arrives.
void InputState::ButtonSet::NewFrame() {
  down.clear();
  up.clear();
}

void InputState::Push(const InputEvent& event) {
  queue_.push_back(event);
}

void InputState::SetScreenSize(int width, int height) {
  screenWidth_ = float(width);
  screenHeight_ = float(height);
}

Vec2 InputState::OnScreen(Vec2 p) const {
  static constexpr float kFar = 1e6f;  // screen size not known yet: at least keep it finite
  auto hold = [](float v, float high) {
    // NaN is the one value unequal to itself. It is caught here because clamp would return it
    // unchanged.
    if (!(v == v)) return 0.0f;  // NaN
    // A negative size means unknown and gives the wide range. With a width of 800, an x of 950
    // becomes 800 and -20 becomes 0.
    return std::clamp(v, high < 0 ? -kFar : 0.0f, high < 0 ? kFar : high);
  };
  return {hold(p.x, screenWidth_), hold(p.y, screenHeight_)};
}

void InputState::BeginFrame() {
  pointerDown_ = pointerUp_ = false;
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  keys_.NewFrame();
  gamepad_.NewFrame();
  clicks_.clear();
  // Touches that ended last frame have been listed once as Ended and go now. This must come before
  // the new events are applied, or touches ending in this frame would vanish unseen.
  std::erase_if(tracked_, [](const TrackedTouch& t) { return t.ended; });
  for (TrackedTouch& t : tracked_) {
    t.moved = false;
    t.point.beganThisFrame = false;
  }

  // Swap first: a source may push again while we apply (those land next frame).
  std::vector<InputEvent> events;
  events.swap(queue_);
  // Taken by value because the position is changed before Apply sees it.
  for (InputEvent e : events) {
    e.position = OnScreen(e.position);
    Apply(e);
  }

  touches_.clear();
  for (const TrackedTouch& t : tracked_) {
    TouchPoint p = t.point;
    // The order of these tests sets the priority. A tap that begins and ends within one frame is
    // reported as Ended, with beganThisFrame still true, and a touch that begins and then moves is
    // reported as Began.
    if (t.ended) {
      p.phase = TouchPhase::Ended;
    } else if (p.beganThisFrame) {
      p.phase = TouchPhase::Began;
    } else if (t.moved) {
      p.phase = TouchPhase::Moved;
    } else {
      p.phase = TouchPhase::Stationary;
    }
    touches_.push_back(p);
  }
}

void InputState::PressPointer(Owner owner, int64_t finger, Vec2 position) {
  // The first press wins; a later one changes neither the owner nor the position.
  if (pointerOwner_ != Owner::None) return;
  pointerOwner_ = owner;
  pointerFinger_ = finger;
  pointerDown_ = true;
  pointerPosition_ = position;
  pointerId_ = owner == Owner::Mouse ? kMousePointerId : finger;
}

// Leaves pointerId_ as it is, so PointerId() still names the last holder after the release.
void InputState::ReleasePointer(Vec2 position) {
  pointerOwner_ = Owner::None;
  pointerUp_ = true;
  pointerPosition_ = position;
}

// Skips ended touches, so a finger id that lifts and lands again within one frame gets a second
// entry. The pointer returned goes stale once tracked_ grows or is erased from, so use it at once.
InputState::TrackedTouch* InputState::FindActiveTouch(int64_t finger) {
  for (TrackedTouch& t : tracked_) {
    if (!t.ended && t.point.fingerId == finger) return &t;
  }
  return nullptr;
}

void InputState::Apply(const InputEvent& e) {
  // Checked before any indexing, since a source may push any button number.
  bool validButton = e.button >= 0 && e.button < kMouseButtons;
  switch (e.type) {
    case InputEventType::MouseDown:
      mousePosition_ = e.position;
      // The position above is taken even when the button is ignored. A second press of a held
      // button stops here and makes no new edge.
      if (!validButton || mouseHeld_[e.button]) break;
      mouseHeld_[e.button] = mouseDown_[e.button] = true;
      if (e.button == 0) PressPointer(Owner::Mouse, 0, e.position);
      break;
    case InputEventType::MouseUp:
      mousePosition_ = e.position;
      // A release without a matching press makes no up edge.
      if (!validButton || !mouseHeld_[e.button]) break;
      mouseHeld_[e.button] = false;
      mouseUp_[e.button] = true;
      // If a finger owns the pointer, letting go of the mouse button must not release it.
      if (e.button == 0 && pointerOwner_ == Owner::Mouse) ReleasePointer(e.position);
      break;
    case InputEventType::MouseMove:
      mousePosition_ = e.position;
      // With no owner the mouse moves the pointer as a hover. While a finger owns it, only
      // mousePosition_ follows the mouse.
      if (pointerOwner_ == Owner::None || pointerOwner_ == Owner::Mouse) {
        pointerPosition_ = e.position;
      }
      break;
    case InputEventType::TouchBegan: {
      if (TrackedTouch* t = FindActiveTouch(e.finger)) {
        // A second "began" for a finger we hold: take it as a move.
        t->moved |= !(t->point.position == e.position);
        t->point.position = e.position;
        if (pointerOwner_ == Owner::Touch && pointerFinger_ == e.finger) {
          pointerPosition_ = e.position;
        }
        break;
      }
      TrackedTouch t;
      t.point.fingerId = e.finger;
      t.point.position = e.position;
      t.point.beganThisFrame = true;
      tracked_.push_back(t);
      PressPointer(Owner::Touch, e.finger, e.position);
      break;
    }
    case InputEventType::TouchMoved: {
      TrackedTouch* t = FindActiveTouch(e.finger);
      if (!t) break;
      // Compared before the position is overwritten, and collected with |=, so a finger going from
      // x 10 to 15 and back to 10 in one frame still counts as moved.
      t->moved |= !(t->point.position == e.position);
      t->point.position = e.position;
      // Once the owner has let go, another finger that is still down can move the pointer's
      // position, but it does not press it.
      if (pointerOwner_ == Owner::None ||
          (pointerOwner_ == Owner::Touch && pointerFinger_ == e.finger)) {
        pointerPosition_ = e.position;
      }
      break;
    }
    case InputEventType::TouchEnded: {
      TrackedTouch* t = FindActiveTouch(e.finger);
      if (!t) break;
      t->point.position = e.position;
      // Only marked here; the entry stays in tracked_ so that this frame can list it, and the next
      // BeginFrame removes it.
      t->ended = true;
      if (pointerOwner_ == Owner::Touch && pointerFinger_ == e.finger) ReleasePointer(e.position);
      break;
    }
    case InputEventType::KeyDown:
      // Lowercased again because an event's fields are public and it may not have come from the
      // factory functions.
      keys_.Press(LowercaseName(e.name));
      break;
    case InputEventType::KeyUp:
      keys_.Release(LowercaseName(e.name));
      break;
    case InputEventType::GamepadDown:
      gamepad_.Press(LowercaseName(e.name));
      break;
    case InputEventType::GamepadUp:
      gamepad_.Release(LowercaseName(e.name));
      break;
    case InputEventType::GamepadAxis: {
      GamepadAxis axis = GamepadAxisByName(e.name);
      // An unknown axis or a value that is NaN or infinite leaves the last good value in place.
      if (axis == GamepadAxis::Count || !std::isfinite(e.value)) break;
      // A stick value of -1.4 becomes -1, while a trigger value of -0.5 becomes 0.
      axes_[size_t(axis)] = std::clamp(e.value, IsTrigger(axis) ? 0.0f : -1.0f, 1.0f);
      break;
    }
    case InputEventType::Click:
      clicks_.push_back(e.name);
      break;
    case InputEventType::ReleaseAll:
      for (int b = 0; b < kMouseButtons; ++b) {
        // Only buttons that were held get an up edge.
        if (mouseHeld_[b]) {
          mouseHeld_[b] = false;
          mouseUp_[b] = true;
        }
      }
      for (TrackedTouch& t : tracked_) t.ended = true;
      // The event carries no position of its own, so the pointer is released where it was last
      // seen.
      if (pointerOwner_ != Owner::None) ReleasePointer(pointerPosition_);
      keys_.ReleaseAll();
      gamepad_.ReleaseAll();
      // Axes have no edges to report; they simply return to rest.
      axes_.fill(0);
      break;
  }
}

bool InputState::MouseButtonDown(int button) const {
  // The range test comes first so that a bad index gives false and never reaches the array.
  return button >= 0 && button < kMouseButtons && mouseDown_[button];
}
bool InputState::MouseButtonUp(int button) const {
  return button >= 0 && button < kMouseButtons && mouseUp_[button];
}
bool InputState::MouseButtonHeld(int button) const {
  return button >= 0 && button < kMouseButtons && mouseHeld_[button];
}

// The reference points into touches_, which the next BeginFrame rebuilds, so copy the touch to
// keep it longer.
const TouchPoint& InputState::Touch(int index) const {
  INK_CHECK(index >= 0 && index < TouchCount());
  return touches_[index];
}

bool InputState::KeyDown(std::string_view name) const {
  return keys_.down.count(LowercaseName(name)) > 0;
}
// Held describes the state after the whole queue was applied. A key pressed and released within
// one frame shows in KeyDown and KeyUp but not here.
bool InputState::KeyHeld(std::string_view name) const {
  return keys_.held.count(LowercaseName(name)) > 0;
}
bool InputState::KeyUp(std::string_view name) const {
  return keys_.up.count(LowercaseName(name)) > 0;
}
bool InputState::GamepadButtonDown(std::string_view name) const {
  return gamepad_.down.count(LowercaseName(name)) > 0;
}
bool InputState::GamepadButtonHeld(std::string_view name) const {
  return gamepad_.held.count(LowercaseName(name)) > 0;
}
bool InputState::GamepadButtonUp(std::string_view name) const {
  return gamepad_.up.count(LowercaseName(name)) > 0;
}
float InputState::GamepadAxisValue(GamepadAxis axis) const {
  // Count, the result for an unknown axis name, reads as 0.
  return axis < GamepadAxis::Count ? axes_[size_t(axis)] : 0.0f;
}
Vec2 InputState::LeftStick() const {
  return {GamepadAxisValue(GamepadAxis::LeftX), GamepadAxisValue(GamepadAxis::LeftY)};
}

}  // namespace ink
