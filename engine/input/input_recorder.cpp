/*
 * Turns each frame's input events into script lines, converting every event to a ScriptCommand and
 * letting ScriptLine write the text, so the wording stays in step with the parser. Two counters
 * tie the output to time: frames_ counts the calls to Frame, and written_ is the frame the
 * script's waits have reached. Finish closes the script, and later calls of either method do
 * nothing.
 */
#include "engine/input/input_recorder.h"

#include "engine/input/input_script.h"

namespace ink {

namespace {

// The script command that pushes exactly this event; positions in the window's pixels.
ScriptCommand CommandFor(const InputEvent& e) {
  ScriptCommand c;
  c.screen = true;
  c.points = {e.position};
  c.button = e.button;
  c.finger = e.finger;
  c.name = e.name;
  c.value = e.value;
  switch (e.type) {
    case InputEventType::MouseDown:
      c.kind = ScriptCommandKind::Down;
      break;
    case InputEventType::MouseUp:
      c.kind = ScriptCommandKind::Up;
      break;
    case InputEventType::MouseMove:
      c.kind = ScriptCommandKind::Move;
      break;
    case InputEventType::TouchBegan:
    case InputEventType::TouchMoved:
    case InputEventType::TouchEnded:
      c.kind = ScriptCommandKind::Touch;
      // The script keeps a touch's phase in the name field, so this replaces the name copied from
      // the event.
      c.name = e.type == InputEventType::TouchBegan   ? "began"
               : e.type == InputEventType::TouchMoved ? "moved"
                                                      : "ended";
      break;
    case InputEventType::KeyDown:
      c.kind = ScriptCommandKind::KeyDown;
      break;
    case InputEventType::KeyUp:
      c.kind = ScriptCommandKind::KeyUp;
      break;
    case InputEventType::GamepadDown:
      c.kind = ScriptCommandKind::PadDown;
      break;
    case InputEventType::GamepadUp:
      c.kind = ScriptCommandKind::PadUp;
      break;
    case InputEventType::GamepadAxis:
      c.kind = ScriptCommandKind::Axis;
      break;
    case InputEventType::Click:
      c.kind = ScriptCommandKind::Click;
      break;
    case InputEventType::ReleaseAll:
      c.kind = ScriptCommandKind::ReleaseAll;
      break;
  }
  return c;
}

}  // namespace

InputRecorder::InputRecorder(std::ostream& out, int width, int height)
    : out_(out), width_(width), height_(height) {
  out_ << "# recorded by inkfall --record, frame by frame; positions are pixels of a " << width
       << "x" << height << " window: replay with --size " << width << "x" << height << "\n";
  out_.flush();
}

void InputRecorder::Frame(const std::vector<InputEvent>& events, int width, int height) {
  if (finished_) return;
  const long frame = frames_++;
  if (events.empty() && width == width_ && height == height_) return;
  // Waits are relative to the last frame written: with events on frames 0 and 3 only, the second
  // batch follows "wait 3". Frame 0 needs no wait.
  if (frame > written_) out_ << "wait " << (frame - written_) << "\n";
  written_ = frame;
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    out_ << "# the window is " << width << "x" << height << " from here\n";
  }
  for (const InputEvent& e : events) Line(e);
  out_.flush();
}

void InputRecorder::Finish() {
  if (finished_) return;
  finished_ = true;
  // The last recorded frame is where the session ended: quit there, so the replay has as many.
  const long last = frames_ - 1;
  // Frames count from 0: after 10 frames with the last events on frame 3, this writes "wait 6" and
  // quit lands on frame 9. With no frames recorded, last is -1 and only quit is written.
  if (last > written_) out_ << "wait " << (last - written_) << "\n";
  out_ << "quit\n";
  out_.flush();
}

void InputRecorder::Line(const InputEvent& e) {
  out_ << ScriptLine(CommandFor(e), kExactNumbers) << "\n";
}

}  // namespace ink
