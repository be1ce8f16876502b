#pragma once
// An enemy that makes a sound when the creature bumps into it: one of its clips, drawn at
// random, on its own audio source. Game thread only.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace ink {

class AudioSource;

class EnemySound : public Component {
 public:
  std::vector<std::string> enemySounds;  // clip names (data/sounds)
  Ref<AudioSource> audioSource;          // its own, taken at start

  void Reflect(FieldVisitor& v) override {
    v("enemySounds", enemySounds);
    v("audioSource", audioSource);
  }
  void Start() override;
  void OnCollisionEnter2D(const Collision2D& collision) override;

  void PlayRandomSound();
};

}  // namespace ink
