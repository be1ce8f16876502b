/*
 * Swaps the overlay's first picture for its second on a press, and keeps both off once
 * HideTutorial has set the hidden flag.
 */
#include "game/monster/tutorial_monster.h"

#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(TutorialMonster) {
  t.Method("HideTutorial", &TutorialMonster::HideTutorial);
}

namespace {

// A touch that began this frame, or the left mouse button pressed.
bool PressedThisFrame() {
  if (Input::GetMouseButtonDown(0)) return true;
  for (int i = 0; i < Input::touchCount(); ++i)
    if (Input::GetTouch(i).beganThisFrame) return true;
  return false;
}

}  // namespace

void TutorialMonster::Awake() {
  if (instance && instance.get() != this) {
    Destroy(objectRef());
    return;
  }
  instance = this;
}

void TutorialMonster::Update() {
  // The first press is not remembered: later ones repeat the same two calls and change nothing,
  // until hidden stops them.
  if (hidden || !PressedThisFrame()) return;
  SetShown(tutorial1, false);
  SetShown(tutorial2, true);
}

void TutorialMonster::HideTutorial() {
  hidden = true;
  SetShown(tutorial1, false);
  SetShown(tutorial2, false);
}

}  // namespace ink
