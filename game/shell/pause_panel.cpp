#include "game/shell/pause_panel.h"

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/input/input_system.h"
#include "engine/ui/focus_system.h"
#include "game/dts/sound_manager_dts.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(PausePanel) {
  t.Method("Escape", &PausePanel::Escape)
      .Method("Pause", &PausePanel::Pause)
      .Method("Resume", &PausePanel::Resume)
      .Method("Restart", &PausePanel::Restart)
      .Method("Menu", &PausePanel::Menu)
      .Method("Settings", &PausePanel::Settings);
}

void PausePanel::Update() {
  // Esc or B that no popup took: a popup on top (a video, the store) closes first.
  if (FocusSystem::FreeBackPressed()) Escape();
  if (Input::GetKeyDown("r")) RestartByKey();
  // The panel may also be shown or hidden by a binding of its own.
  if (sounds_->on != paused()) HoldSounds(paused());
}

void PausePanel::OnDisable() {
  HoldSounds(false);  // a scene change never leaves the sounds held
}

void PausePanel::HoldSounds(bool on) {
  SoundHold& h = *sounds_;
  if (h.on == on) return;
  h.on = on;
  if (on) {
    // The panel's buttons click with the mode's line sound; it must be heard over the pause.
    SoundManagerDTS* manager = SoundManagerDTS::instance.get();
    h.click = manager ? manager->lineDrawSound : Ref<AudioSource>();
    if (AudioSource* click = h.click.get()) {
      h.clickIgnored = click->ignoreListenerPause;
      click->SetIgnoreListenerPause(true);
    }
    AudioListener::HoldPause();
    return;
  }
  AudioListener::ReleasePause();
  if (AudioSource* click = h.click.get()) click->SetIgnoreListenerPause(h.clickIgnored);
  h.click = Ref<AudioSource>();
}

bool PausePanel::paused() const {
  return IsShown(panel);
}

void PausePanel::Escape() {
  if (IsShown(settingsPanel)) {
    SetShown(settingsPanel, false);
    return;
  }
  if (paused()) {
    Resume();
    return;
  }
  Pause();
}

void PausePanel::Pause() {
  for (const ObjectRef& b : blockers)
    if (IsShown(b)) return;
  SetShown(panel, true);
  if (isActiveAndEnabled()) HoldSounds(paused());
}

void PausePanel::Resume() {
  SetShown(settingsPanel, false);
  SetShown(panel, false);
  if (isActiveAndEnabled()) HoldSounds(false);
}

// The panel goes first, so the game runs again under the loading screen.
void PausePanel::Restart() {
  Resume();
  Call(onRestart, "onRestart");
}

void PausePanel::RestartByKey() {
  // Not under a popup (the store, a video) nor while a scene is already on its way.
  FocusSystem* focus = FocusSystem::Get();
  if (focus && focus->TopClosable()) return;
  for (const ObjectRef& b : restartBlockers)
    if (IsShown(b)) return;
  if (!onRestart.IsSet()) return;
  Restart();
}

void PausePanel::Menu() {
  Resume();
  Call(onMenu, "onMenu");
}

void PausePanel::Call(const MethodBinding& binding, const char* field) {
  if (!binding.IsSet()) {
    LogError(Format("PausePanel on {0}: {1} is not set in the scene", object().Path(), field));
    return;
  }
  std::string error;
  SafeCall(field, this, [&] { error = binding.Invoke(); });
  if (!error.empty())
    LogError(Format("PausePanel on {0}: {1}: {2}", object().Path(), field, error));
}

void PausePanel::Settings() {
  SetShown(settingsPanel, true);
}

}  // namespace ink
