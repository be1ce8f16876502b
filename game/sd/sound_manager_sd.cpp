/*
 * Turns mode 2's audio up or down in two groups, effects and music, by setting source volumes to 1
 * or 0; no source is started or stopped here. The four switches are registered by name, and each
 * goes through one of two group setters, which skip a source that is not there.
 */
#include "game/sd/sound_manager_sd.h"

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(SoundManagerSD) {
  t.Method("SoundOn", &SoundManagerSD::SoundOn)
      .Method("SoundOff", &SoundManagerSD::SoundOff)
      .Method("MusicOn", &SoundManagerSD::MusicOn)
      .Method("MusicOff", &SoundManagerSD::MusicOff);
}

void SoundManagerSD::Reflect(FieldVisitor& v) {
  v("starSound", starSound);
  v("beeSound", beeSound);
  v("blastSound", blastSound);
  v("beeHitSound", beeHitSound);
  v("gameplaySound", gameplaySound);
  v("levelCompletedSound", levelCompletedSound);
  v("clapSound", clapSound);
  v("levelFailedSound", levelFailedSound);
  v("mainMenuSound", mainMenuSound);
  v("drawSound", drawSound);
  v("coinSound", coinSound);
}

void SoundManagerSD::Awake() {
  // With no live holder, first is null and this object takes the slot.
  if (SoundManagerSD* first = instance.get(); first && first != this) {
    Destroy(objectRef());
    return;
  }
  instance = this;
  DontDestroyOnLoad(object());
}

void SoundManagerSD::SetEffectsVolume(float volume) {
  // The list is written by hand: a new effect source must be added here as well as in Reflect, or
  // the sound switches leave its volume alone.
  for (Ref<AudioSource>* source :
       {&starSound, &beeSound, &blastSound, &beeHitSound, &levelCompletedSound, &clapSound,
        &levelFailedSound, &drawSound, &coinSound})
    if (AudioSource* s = source->get()) s->SetVolume(volume);
}

void SoundManagerSD::SetMusicVolume(float volume) {
  for (Ref<AudioSource>* source : {&mainMenuSound, &gameplaySound})
    if (AudioSource* s = source->get()) s->SetVolume(volume);
}

void SoundManagerSD::SoundOn() {
  SetEffectsVolume(1);
}

void SoundManagerSD::SoundOff() {
  SetEffectsVolume(0);
}

void SoundManagerSD::MusicOn() {
  SetMusicVolume(1);
}

void SoundManagerSD::MusicOff() {
  SetMusicVolume(0);
}

}  // namespace ink
