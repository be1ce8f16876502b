#pragma once
// The window as the player left it, kept between launches in a small file of the user folder
// (USERDIR/window.json), apart from the saved progress: its size in screen points and whether
// it was fullscreen. `--size` wins over the file for one run. Main thread only.
//
// The file is strict: a value that is not a whole number in range, or not true/false, is one
// line naming the file and the key, and that value keeps its default.
#include <string>

namespace ink {

struct WindowSettings {
  int width = 1280;  // screen points, the windowed size (kept while fullscreen)
  int height = 720;
  bool fullscreen = false;
  bool operator==(const WindowSettings&) const = default;
};

inline constexpr const char* kWindowSettingsFile = "window.json";

// A missing file is the defaults and no error; *error gets the first problem otherwise.
WindowSettings LoadWindowSettings(const std::string& path, std::string* error);
// Written whole to a new file and then renamed over the old, so a crash never leaves half a
// file. False (with one line) when it cannot be written.
bool SaveWindowSettings(const std::string& path, const WindowSettings& settings);

}  // namespace ink
