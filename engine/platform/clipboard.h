#pragma once
// The desktop's clipboard, for text the player may want to paste elsewhere (an address the
// game could not open). Without a window (headless runs) nothing reaches the desktop, but the
// text is kept so tests can read it. Main thread only.
#include <string>

namespace ink {

class Clipboard {
 public:
  // True when the desktop took the text.
  static bool SetText(const std::string& text);
  // The last text given, whether or not the desktop took it.
  static const std::string& LastText();
};

}  // namespace ink
