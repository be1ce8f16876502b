#pragma once
// Esc (or a gamepad's B) in a mode's scene: opens the pause panel (resume, restart, menu,
// settings), and closes what is on top when pressed again; a popup with a Closable (the store, a
// video) takes the key first. R restarts the level. The panel carries OnOffScreenScript, so while
// it is shown the game is frozen and no stroke can start. Restart and menu call the mode's own
// operations, bound in scene data (onRestart, onMenu), so one panel serves every mode.
//
// The enabled one (it listens for Esc) also holds the game's sounds while its panel is shown,
// all but the buttons' click. A disabled one is only a show and hide switch for buttons and
// leaves the sounds alone: the other panels (store, unlocks) play sounds of their own.
#include <vector>

#include "engine/core/binding.h"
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
  // While any of these is shown (a loading screen) the R key restarts nothing.
  std::vector<ObjectRef> restartBlockers;
  // The mode's restart and back-to-menu operations, e.g. GameManagerDTS.RestartGame.
  MethodBinding onRestart;
  MethodBinding onMenu;

  void Update() override;
  void OnDisable() override;
  void Reflect(FieldVisitor& v) override {
    v("panel", panel);
    v("settingsPanel", settingsPanel);
    v("blockers", blockers);
    v("restartBlockers", restartBlockers);
    v("onRestart", onRestart);
    v("onMenu", onMenu);
  }

  // What Esc does.
  void Escape();
  // Bound to the panel's buttons.
  void Pause();
  void Resume();
  void Restart();
  void Menu();
  void Settings();
  // The R key: restarts the level unless a popup is open or a scene change is under way.
  void RestartByKey();

  bool paused() const;

 private:
  struct SoundHold {
    bool on = false;
    Ref<AudioSource> click;  // the click source we let through, and what it was set to
    bool clickIgnored = false;
  };
  void HoldSounds(bool on);
  void Call(const MethodBinding& binding, const char* field);

  Transient<SoundHold> sounds_;
};

}  // namespace ink
