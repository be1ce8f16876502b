#pragma once
// Writes what a session's player did as an input script that `--input` plays back exactly:
// every event the input state applied (pointer, mouse buttons, touches, keys, gamepad buttons
// and axes, UI clicks), on the frame it was applied, with `wait N` in frames between them and
// positions in the window's own pixels. A line goes out as soon as its frame is recorded, so
// a session that ends badly still leaves what it had.
//
// Main thread: Frame() once a frame, before the frame applies its events.
#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/input/input_state.h"

namespace ink {

class InputRecorder {
 public:
  // Writes the header at once: the window the positions belong to.
  InputRecorder(std::ostream& out, int width, int height);

  // The events the frame is about to apply, in order; `width` x `height` is the window now (a
  // change is noted in the script, as positions after it belong to the new size).
  void Frame(const std::vector<InputEvent>& events, int width, int height);
  // The session is over after the frames recorded so far: the script waits out the rest and
  // quits on the same frame. Nothing is written after this.
  void Finish();

  long frames() const { return frames_; }

 private:
  void Line(const InputEvent& e);

  std::ostream& out_;
  long frames_ = 0;     // frames recorded
  long written_ = 0;    // the frame the script has reached with its waits
  int width_, height_;  // px, the window the positions are in
  bool finished_ = false;
};

}  // namespace ink
