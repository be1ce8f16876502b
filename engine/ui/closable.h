#pragma once
// On the root of a popup or panel that the player's "back" (Esc, or a gamepad's B) closes. The
// focus system closes the top-most shown one first (on the highest canvas, drawn last within
// it) and keeps that back from the game, so a back never reaches what lies under a popup. While
// a Closable is shown, keyboard and gamepad focus stays inside it. Main thread only.
#include <vector>

#include "engine/core/binding.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class PointerTarget;

class Closable : public Component {
 public:
  // How it closes, first that applies: the bound calls (a panel with its own way out, e.g. a
  // resume); else pressing closeButton (when it cannot be pressed now, the back is only held
  // back from the game: a video's close that is not offered yet); else hiding this object.
  std::vector<MethodBinding> onClose;
  Ref<PointerTarget> closeButton;

  void Reflect(FieldVisitor& v) override;

  // Shown: enabled on an active object.
  bool shown() const { return isActiveAndEnabled(); }
  void Close();
};

}  // namespace ink
