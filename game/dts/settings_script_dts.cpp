/*
 * Ties the panel's toggles to two switches kept outside it: the global listener volume and the
 * flag on the SoundManagerDTS instance. The reflected methods write those switches, and OnEnable
 * reads them back into the toggles, so this component holds no copy that could go stale.
 */
#include "game/dts/settings_script_dts.h"

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/ui/toggle.h"
#include "game/dts/sound_manager_dts.h"

namespace ink {

INK_COMPONENT(SettingsScriptDTS) {
  t.Method("SoundOn", &SettingsScriptDTS::SoundOn)
      .Method("SoundOff", &SettingsScriptDTS::SoundOff)
      .Method("VibrationOn", &SettingsScriptDTS::VibrationOn)
      .Method("VibrationOff", &SettingsScriptDTS::VibrationOff);
}

namespace {
void SetVibration(bool on) {
  if (SoundManagerDTS* sounds = SoundManagerDTS::instance.get())
    sounds->VibrationOn = on;
  else
    LogWarning("SettingsScriptDTS: no sound manager to hold the vibration switch");
}
}  // namespace

void SettingsScriptDTS::Reflect(FieldVisitor& v) {
  v("soundToggle", soundToggle);
  v("vibrationToggle", vibrationToggle);
}

void SettingsScriptDTS::OnEnable() {
  ShowRealState();
}

void SettingsScriptDTS::ShowRealState() {
  // Set without notifying, so that showing the state cannot set off a handler that writes it.
  // Volume 0.3 shows as on.
  if (Toggle* t = soundToggle.get()) t->SetIsOnWithoutNotify(AudioListener::volume() > 0);
  SoundManagerDTS* sounds = SoundManagerDTS::instance.get();
  // With no sound manager, the toggle keeps the look it had.
  if (Toggle* t = vibrationToggle.get(); t && sounds) t->SetIsOnWithoutNotify(sounds->VibrationOn);
}

void SettingsScriptDTS::SoundOn() {
  AudioListener::SetVolume(1);
}
void SettingsScriptDTS::SoundOff() {
  AudioListener::SetVolume(0);
}
void SettingsScriptDTS::VibrationOn() {
  SetVibration(true);
}
void SettingsScriptDTS::VibrationOff() {
  SetVibration(false);
}

}  // namespace ink
