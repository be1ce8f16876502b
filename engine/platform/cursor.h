#pragma once
// The mouse pointer's look over the game's window: the system arrow, or a picture the game
// names (the pen over mode 1's drawing area). The choice is kept even without a window
// (headless runs, tests read it back); with one, each picture is loaded once (SVG or PNG, at
// its own pixel size) and a picture that cannot be loaded leaves the arrow, with one line.
// Main thread only.
#include <string>

namespace ink {

class Cursor {
 public:
  // `file` is a path; the hot spot (hotX, hotY) is in the picture's pixels from its top-left.
  static void UseImage(const std::string& file, int hotX, int hotY);
  static void UseDefault();
  // The picture in use, "" for the system arrow.
  static const std::string& current();
  // Frees every loaded cursor; before the window's video goes (the runner's shutdown).
  static void Reset();
};

}  // namespace ink
