#pragma once
// Keyboard and gamepad play of the UI, and the player's "back".
//
// Focus: Tab / Shift+Tab go through the controls a player could reach now in reading order;
// the arrow keys and the d-pad go to the nearest one in that direction; Enter, Space or the
// gamepad's A press it. Reachable means the pointer would hit it at its centre (nothing drawn
// over it) and, while a Closable popup is shown, inside the top-most one. A ring is drawn round
// the focused control while the keys are in use; moving or pressing the mouse, or a touch,
// hides it. The arrow keys steer an on-screen joystick instead while one is shown, reachable
// (no panel or shade over it) and no popup is, so they never do two things at once.
//
// Back: Esc or the gamepad's B closes the top-most shown Closable first; only a back no popup
// took is the game's (FreeBackPressed: pause a level, offer to quit from the menu).
//
// Runs each frame after the UI system's pointer routing, before the game's updates. Main
// thread only.
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/render/backend/render_backend.h"
#include "engine/ui/pointer_target.h"

namespace ink {

class Runtime;
class RenderSystem;
class Closable;

class FocusSystem final : public System {
 public:
  explicit FocusSystem(Runtime& rt);

  // Of the current runtime; added on first use (after the UI system).
  static FocusSystem* Get();

  void BeginFrame() override;
  void OnSceneUnloading(Id scene) override;

  // A back (Esc, gamepad B) this frame that no shown Closable took.
  static bool FreeBackPressed();
  // The top-most shown Closable, or null.
  Closable* TopClosable() const;

  PointerTarget* focused() const { return focused_.get(); }
  bool ringShown() const { return keys_ && focused_; }
  // Focus a control directly (the first control of a screen that wants one).
  void Focus(PointerTarget* target);

  // Where the ring is drawn: the focused control's rect grown by this, pixels.
  static constexpr float kRingMargin = 6;

 private:
  struct Candidate {
    PointerTarget* target;
    PixelRect rect;  // pixels, top-left origin
  };
  std::vector<Candidate> Reachable() const;
  void Move(int step);        // Tab order
  void MoveToward(Vec2 dir);  // screen direction, y down
  void EnsureFocus(const std::vector<Candidate>& reachable);
  void EnsureCollector();
  void DrawRing(RenderBackend& backend);

  Runtime& rt_;
  RenderSystem* collectorOwner_ = nullptr;
  Ref<PointerTarget> focused_;
  bool keys_ = false;  // the player is using keys or a gamepad now
  bool freeBack_ = false;
  Vec2 lastMouse_;
};

}  // namespace ink
