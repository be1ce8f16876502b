#pragma once
// Playing a sound source of a sound manager, null-safe: a scene without the manager, a manager
// without that source, or a destroyed source plays nothing. Play restarts the source from the
// beginning. Game thread only.
//
//   PlaySound(&SoundManagerDTS::coinSound);   // through SoundManagerDTS::instance
//   PlaySound(&SoundManagerSD::drawSound);    // any manager with a static instance / Instance
#include "engine/core/ref.h"

namespace ink {

class AudioSource;

void PlaySound(AudioSource* source);
void PlaySound(const Ref<AudioSource>& source);

// The live manager of a mode: its static `instance`, or `Instance` where the mode spells it so.
template <class Manager>
Manager* LiveManager() {
  if constexpr (requires { Manager::instance; })
    return Manager::instance.get();
  else
    return Manager::Instance.get();
}

// The manager's source `which`, or null.
template <class Manager>
AudioSource* SoundOf(Ref<AudioSource> Manager::*which) {
  Manager* manager = LiveManager<Manager>();
  return manager ? (manager->*which).get() : nullptr;
}

template <class Manager>
void PlaySound(Ref<AudioSource> Manager::*which) {
  PlaySound(SoundOf(which));
}

}  // namespace ink
