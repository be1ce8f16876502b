/*
 * Plays sounds by clip name through a single audio source, on an object that survives scene
 * changes.
 */
#include "game/monster/sound_manager_old.h"

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(SoundManagerOld) {
  using PlayClip = void (SoundManagerOld::*)(const std::string&);
  // The cast picks the one-argument overload, as PlayOneShotSounds also has a delayed form.
  t.Method("PlayAudio", PlayClip(&SoundManagerOld::PlayAudio));
  t.Method("PlayOneShotSounds", PlayClip(&SoundManagerOld::PlayOneShotSounds));
}

void SoundManagerOld::Reflect(FieldVisitor& v) {
  v("BgSound", BgSound);
  v("menuSound", menuSound);
  v("WinSound", WinSound);
  v("LoseSound", LoseSound);
  v("SplashSound", SplashSound);
  v("BasketEnterSound", BasketEnterSound);
  v("ButtonClickSound", ButtonClickSound);
  v("StarsSound", StarsSound);
  v("lineSound", lineSound);
  v("enemySound", enemySound);
}

// A second manager destroys its own object and returns before it adds a source or restarts the
// music.
void SoundManagerOld::Awake() {
  if (Instance && Instance.get() != this) {
    Destroy(objectRef());
    return;
  }
  Instance = this;
  object().AddComponent<AudioSource>();
  DontDestroyOnLoad(object());
  PlayAudio(BgSound);
}

AudioSource* SoundManagerOld::Source() const {
  return object().GetComponent<AudioSource>();
}

void SoundManagerOld::PlayAudio(const std::string& clip) {
  if (AudioSource* source = Source()) {
    source->SetClip(clip);
    source->Play();
  }
}

// Shares the one source, so the clip replaces whatever was set on it, background music included.
void SoundManagerOld::PlayOneShotSounds(const std::string& clip) {
  PlayAudio(clip);
}

void SoundManagerOld::PlayOneShotSounds(const std::string& clip, float Delay) {
  // The clip name is captured by copy because the caller's string may be gone when the delay ends.
  Invoke([this, clip] { PlayAudio(clip); }, Delay, Clock::Game);
}

}  // namespace ink
