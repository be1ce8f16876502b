#pragma once
// Esc in mode 1: opens the pause panel (resume, restart, menu, settings), and closes what is
// on top when pressed again. The panel carries OnOffScreenScript, so while it is shown the
// game is frozen and no stroke can start.
#include <vector>

#include "engine/core/component.h"

namespace ink {

class PausePanel : public Component {
 public:
  ObjectRef panel;          // the pause panel (scene data)
  ObjectRef settingsPanel;  // opened from the pause panel; Esc closes it first
  // While any of these is shown (the win and lose panels, a loading screen) Esc opens nothing.
  std::vector<ObjectRef> blockers;

  void Update() override;
  void Reflect(FieldVisitor& v) override {
    v("panel", panel);
    v("settingsPanel", settingsPanel);
    v("blockers", blockers);
  }

  // What Esc does.
  void Escape();
  // Bound to the panel's buttons.
  void Pause();
  void Resume();
  void Restart();
  void Menu();
  void Settings();

  bool paused() const;
};

}  // namespace ink
