#pragma once
// Mode 3's own sound manager: one audio source on its object, kept across scene loads, which
// plays the background clip when it first wakes. Callers hand it clips to play on that one
// source, so each play replaces what it was playing. A second copy (brought by a reload)
// destroys itself when it wakes. Game thread only; the delayed play waits in game time.
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class AudioSource;

class SoundManagerOld : public Component {
 public:
  static inline Ref<SoundManagerOld> Instance;

  // Sound clip names (data/sounds); only BgSound is played by the manager itself.
  std::string BgSound, menuSound, WinSound, LoseSound, SplashSound, BasketEnterSound,
      ButtonClickSound, StarsSound, lineSound, enemySound;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;

  void PlayAudio(const std::string& clip);
  void PlayOneShotSounds(const std::string& clip);
  void PlayOneShotSounds(const std::string& clip, float Delay);

 private:
  AudioSource* Source() const;
};

}  // namespace ink
