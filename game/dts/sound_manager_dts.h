#pragma once
// Every mode-1 sound and the game-wide vibration switch. Lives for the whole run (kept across
// scene loads), so the menu and the other modes use it too.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"

namespace ink {

class AudioSource;

class SoundManagerDTS : public Component {
 public:
  static inline Ref<SoundManagerDTS> instance;

  bool VibrationOn = true;  // not saved: each run starts with vibration on
  Ref<AudioSource> enemyKillSound;
  Ref<AudioSource> lineDrawSound;
  Ref<AudioSource> enemyLaughSound;
  Ref<AudioSource> wowSound;
  Ref<AudioSource> scaredSound;
  Ref<AudioSource> emojiSound;
  Ref<AudioSource> whooshSound;
  std::vector<Ref<AudioSource>> enemyIdleSounds;  // one per skin
  Ref<AudioSource> buzzerSound;
  Ref<AudioSource> levelFailSound;
  Ref<AudioSource> mainMenuSound;
  Ref<AudioSource> goodCharacterSound;
  Ref<AudioSource> coinSound;
  Ref<AudioSource> roosterSound;

  void Reflect(FieldVisitor& v) override;
  void Awake() override;

  void PlayEnemyIdleSound(int num);
};

}  // namespace ink
