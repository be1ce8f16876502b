#pragma once
// Shown when the desktop could not open an outside page (no opener, or it failed): the address
// in full, so the player can open it elsewhere, a button that copies it to the clipboard, and
// Close (Esc or B close it too). Built in code on an object kept across scene loads, drawn
// over the game; a second failure while one is up shows the newest address. Main thread only.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class Text;

// The address as shown: broken into lines of at most perLine characters, after a separator
// ('/', '?', '&', '.', ...) where the line has one. Taking the breaks out gives the address back.
std::string AddressLines(const std::string& address, size_t perLine);

class OutsidePagePopup : public Component {
 public:
  // Shows the popup for `address`, reusing one already on screen.
  static OutsidePagePopup& Show(const std::string& address);

  void Copy();   // the address to the clipboard; the button says it was copied
  void Close();  // removes the popup

  const std::string& address() const { return address_; }

 private:
  void Build();
  std::string address_;
  Ref<Text> addressLabel_, copyLabel_;
};

}  // namespace ink
