/*
 * Plays a random clip when an object tagged Player collides with this one, or when PlayRandomSound
 * is called by name.
 */
#include "game/monster/enemy_sound.h"

#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"

namespace ink {

INK_COMPONENT(EnemySound) {
  t.Method("PlayRandomSound", &EnemySound::PlayRandomSound);
}

void EnemySound::Start() {
  audioSource = GetComponent<AudioSource>();
}

void EnemySound::OnCollisionEnter2D(const Collision2D& collision) {
  if (Object* other = collision.other.get(); other && other->CompareTag("Player"))
    PlayRandomSound();
}

void EnemySound::PlayRandomSound() {
  AudioSource* source = audioSource.get();
  if (enemySounds.empty() || !source) return;
  // Relies on Range leaving out its upper bound: three clips give index 0, 1 or 2.
  source->SetClip(enemySounds[size_t(Random::Range(0, int(enemySounds.size())))]);
  source->Play();
}

}  // namespace ink
