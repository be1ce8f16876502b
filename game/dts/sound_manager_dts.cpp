/*
 * Keeps the sound sources and the vibration flag on one object that outlives scene loads. Awake
 * settles which instance stays, and other code reaches it through the static reference.
 */
#include "game/dts/sound_manager_dts.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(SoundManagerDTS) {
  t.Method("PlayEnemyIdleSound", &SoundManagerDTS::PlayEnemyIdleSound);
}

void SoundManagerDTS::Reflect(FieldVisitor& v) {
  v("VibrationOn", VibrationOn);
  v("enemyKillSound", enemyKillSound);
  v("lineDrawSound", lineDrawSound);
  v("enemyLaughSound", enemyLaughSound);
  v("wowSound", wowSound);
  v("scaredSound", scaredSound);
  v("emojiSound", emojiSound);
  v("whooshSound", whooshSound);
  v("enemyIdleSounds", enemyIdleSounds);
  v("buzzerSound", buzzerSound);
  v("levelFailSound", levelFailSound);
  v("mainMenuSound", mainMenuSound);
  v("goodCharacterSound", goodCharacterSound);
  v("coinSound", coinSound);
  v("roosterSound", roosterSound);
}

// Every scene may carry one; the first of the run serves them all, with its volumes, pitches
// and vibration switch.
void SoundManagerDTS::Awake() {
  if (SoundManagerDTS* first = instance.get(); first && first != this) {
    // Returns before the lines below, so instance still points at the first one and this duplicate
    // is not marked to outlive its scene.
    Destroy(objectRef());
    return;
  }
  instance = this;
  DontDestroyOnLoad(object());
}

void SoundManagerDTS::PlayEnemyIdleSound(int num) {
  // With 3 sounds, 0 to 2 pass, while -1 and 3 are logged and play nothing; an empty list refuses
  // every number.
  if (num < 0 || num >= int(enemyIdleSounds.size())) {
    LogError(Format("SoundManagerDTS: no idle sound for skin {0} ({1} idle sounds)", num,
                    enemyIdleSounds.size()));
    return;
  }
  if (AudioSource* source = enemyIdleSounds[size_t(num)].get()) source->Play();
}

}  // namespace ink
