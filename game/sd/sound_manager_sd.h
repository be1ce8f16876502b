#pragma once
// Mode 2's eleven sound sources. The first copy that wakes is kept across scene loads and
// serves every later load of the mode-2 scene, so its volumes last for the whole run; a later
// copy removes itself. The four switches below are for sound and music toggles in the scene;
// nothing is saved. Game thread only.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class AudioSource;

class SoundManagerSD : public Component {
 public:
  static inline Ref<SoundManagerSD> instance;

  Ref<AudioSource> starSound;            // each rating star after a win
  Ref<AudioSource> beeSound;             // the swarm, from release to the end of the level
  Ref<AudioSource> blastSound;           // every kill effect
  Ref<AudioSource> beeHitSound;          // a bee stinging a character
  Ref<AudioSource> gameplaySound;        // music while a level plays
  Ref<AudioSource> levelCompletedSound;  // a win
  Ref<AudioSource> clapSound;            // the win panel
  Ref<AudioSource> levelFailedSound;     // a loss
  Ref<AudioSource> mainMenuSound;        // music; only its volume is set here
  Ref<AudioSource> drawSound;            // the start of a stroke
  Ref<AudioSource> coinSound;            // each coin of the bonus animation

  void Reflect(FieldVisitor& v) override;
  void Awake() override;

  void SoundOn();   // volume 1 on the nine effects
  void SoundOff();  // volume 0 on the nine effects
  void MusicOn();   // volume 1 on both musics
  void MusicOff();  // volume 0 on both musics

 private:
  void SetEffectsVolume(float volume);
  void SetMusicVolume(float volume);
};

}  // namespace ink
