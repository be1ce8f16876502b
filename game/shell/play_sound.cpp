/*
 * Starts a source if there is one; the Ref overload forwards its pointer.
 */
#include "game/shell/play_sound.h"

#include "engine/audio/audio_source.h"

namespace ink {

void PlaySound(AudioSource* source) {
  if (source) source->Play();
}

void PlaySound(const Ref<AudioSource>& source) {
  PlaySound(source.get());
}

}  // namespace ink
