#pragma once
// On a full-screen panel: while the panel is shown the game is frozen (time scale 0) and the
// mode-1 stroke cannot start; hiding it lets both go again, whatever else is still open.
//
// The ads network's video, the consent form and the review dialog are put up by the platform
// layer, not by scene data, so FullScreenOverlayPause (kept for the whole run) gives each of
// them one when it appears; those also hold the game's sounds (AudioListener's pause) while
// they are up, as nothing of the game should be heard over them.
#include "engine/core/component.h"

namespace ink {

class OnOffScreenScript : public Component {
 public:
  // Also holds every sound that does not ignore the listener pause, and lifts the pause when
  // hidden, whatever else is still open (like the time scale).
  bool pauseSounds = false;

  OnOffScreenScript() = default;
  explicit OnOffScreenScript(bool pausesSounds) : pauseSounds(pausesSounds) {}

  void Reflect(FieldVisitor& v) override { v("pauseSounds", pauseSounds); }
  void OnEnable() override;
  void OnDisable() override;
};

class FullScreenOverlayPause : public Component {
 public:
  void Awake() override;
  void Update() override;
  // Gives every platform overlay on screen a pause of its own; how many it gave.
  int Attach();
};

}  // namespace ink
