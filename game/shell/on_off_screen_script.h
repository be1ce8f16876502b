#pragma once
// On a full-screen panel: while the panel is shown the game is frozen and the mode-1 stroke
// cannot start. Each shown panel holds one pause (Time::HoldPause) and releases it when it is
// hidden, so closing one panel over another leaves the game frozen, drawing off, and a level
// frozen by its own fail stays frozen: the game runs again only when nothing that paused it
// is still open.
//
// The ads network's video, the consent form and the review dialog are put up by the platform
// layer, not by scene data, so FullScreenOverlayPause (kept for the whole run) gives each of
// them one when it appears; those also hold the game's sounds (AudioListener's pause) while
// they are up, as nothing of the game should be heard over them.
#include "engine/core/component.h"

namespace ink {

class OnOffScreenScript : public Component {
 public:
  // Also holds every sound that does not ignore the listener pause while shown; the sounds
  // go on when the last such panel is hidden.
  bool pauseSounds = false;

  OnOffScreenScript() = default;
  explicit OnOffScreenScript(bool pausesSounds) : pauseSounds(pausesSounds) {}

  void Reflect(FieldVisitor& v) override { v("pauseSounds", pauseSounds); }
  void OnEnable() override;
  void OnDisable() override;

  // Whether any shown panel holds the game still now (drawing waits for none).
  static bool AnyShown();

 private:
  bool holding_ = false;
};

class FullScreenOverlayPause : public Component {
 public:
  void Awake() override;
  void Update() override;
  // Gives every platform overlay on screen a pause of its own; how many it gave.
  int Attach();
};

}  // namespace ink
