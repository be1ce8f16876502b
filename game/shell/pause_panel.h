#pragma once
// Esc in mode 1: opens the pause panel (resume, restart, menu, settings), and closes what is
// on top when pressed again. The panel carries OnOffScreenScript, so while it is shown the
// game is frozen and no stroke can start.
//
// The enabled one (it listens for Esc) also holds the game's sounds while its panel is shown,
// all but the buttons' click. A disabled one is only a show and hide switch for buttons and
// leaves the sounds alone: the other panels (store, unlocks) play sounds of their own.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transient.h"

namespace ink {

class AudioSource;

class PausePanel : public Component {
 public:
  ObjectRef panel;          // the pause panel (scene data)
  ObjectRef settingsPanel;  // opened from the pause panel; Esc closes it first
  // While any of these is shown (the win and lose panels, a loading screen) Esc opens nothing.
  std::vector<ObjectRef> blockers;

  void Update() override;
  void OnDisable() override;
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

 private:
  struct SoundHold {
    bool on = false;
    Ref<AudioSource> click;  // the click source we let through, and what it was set to
    bool clickIgnored = false;
  };
  void HoldSounds(bool on);

  Transient<SoundHold> sounds_;
};

}  // namespace ink
