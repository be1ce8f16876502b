/*
 * Connects the audio device to the running game: it resolves sound names to files, advances the
 * device each frame and pauses sound while the app is in the background. SDL events only leave a
 * note in an atomic, which BeginFrame picks up and acts on. The listener pause has three users,
 * namely direct calls, counted holders and the background, and the bookkeeping here keeps one from
 * lifting another's pause when the app returns. AudioListener is a static front to the same
 * system.
 */
#include "engine/audio/audio_system.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>

#include "engine/core/runtime.h"
#include "engine/data/data_set.h"

#ifndef INKFALL_DEFAULT_DATA_DIR
#define INKFALL_DEFAULT_DATA_DIR "data"
#endif

namespace ink {

AudioSystem::AudioSystem(AudioDeviceKind kind) {
  device_.Open(kind);
  // SDL keeps this pointer until the destructor removes the same callback and pointer pair, so the
  // object must stay at its address.
  SDL_AddEventWatch(&AudioSystem::OnSdlEvent, this);
}

AudioSystem::AudioSystem(const AudioDeviceDef& def) {
  device_.Open(def);
  SDL_AddEventWatch(&AudioSystem::OnSdlEvent, this);
}

AudioSystem::~AudioSystem() {
  SDL_DelEventWatch(&AudioSystem::OnSdlEvent, this);
}

// SDL may call a watch from another thread, so this touches nothing but the atomic. If several
// reports arrive before a frame, the last one wins.
int AudioSystem::OnSdlEvent(void* self, SDL_Event* event) {
  int away = -1;
  switch (event->type) {
    case SDL_APP_WILLENTERBACKGROUND:
      away = 1;
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      away = 0;
      break;
    case SDL_WINDOWEVENT:
      if (event->window.event == SDL_WINDOWEVENT_MINIMIZED) away = 1;
      if (event->window.event == SDL_WINDOWEVENT_RESTORED) away = 0;
      break;
    default:
      break;
  }
  if (away >= 0) static_cast<AudioSystem*>(self)->reported_.store(away);
  return 1;  // a watch: the event goes on to the queue either way
}

void AudioSystem::SetInBackground(bool on) {
  if (background_ == on) return;
  background_ = on;
  if (on) {
    // Held by counted holders is ours to manage too: their last release lifts it.
    heldForBackground_ = !device_.ListenerPaused() || pauseHolds_ > 0;
    device_.SetListenerPause(true);
    return;
  }
  if (heldForBackground_ && pauseHolds_ == 0) device_.SetListenerPause(false);
  heldForBackground_ = false;
}

void AudioSystem::HoldListenerPause() {
  // Pauses on the first hold only; with two holders, the first release changes nothing and the
  // second lifts the pause.
  if (pauseHolds_++ == 0) device_.SetListenerPause(true);
}

void AudioSystem::ReleaseListenerPause() {
  if (pauseHolds_ == 0) return;
  // In the background the last release leaves the pause on, and SetInBackground(false) lifts it
  // later.
  if (--pauseHolds_ == 0 && !background_) device_.SetListenerPause(false);
}

AudioSystem& AudioSystem::Get() {
  Runtime& rt = Runtime::Get();
  if (AudioSystem* s = rt.GetSystem<AudioSystem>()) return *s;
  // With no system set up, a null one is added, so callers can always use the reference.
  return *rt.AddSystem(std::make_unique<AudioSystem>(AudioDeviceKind::Null));
}

AudioSystem* AudioSystem::Find() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<AudioSystem>() : nullptr;
}

std::string AudioSystem::ClipPath(const std::string& nameOrPath) {
  if (nameOrPath.empty()) return "";
  const std::filesystem::path p(nameOrPath);
  if (p.is_absolute()) return nameOrPath;
  DataSet* data = CurrentDataSet();
  const std::filesystem::path root = data ? data->root() : std::string(INKFALL_DEFAULT_DATA_DIR);
  // With root "data", "coin" becomes data/sounds/coin.wav, while "ui/click.wav" becomes
  // data/ui/click.wav.
  if (nameOrPath.find('/') != std::string::npos || p.extension() == ".wav")
    return (root / p).string();
  return (root / "sounds" / (nameOrPath + ".wav")).string();
}

AudioClip AudioSystem::Clip(const std::string& nameOrPath) {
  if (nameOrPath.empty()) return {};
  return device_.LoadClip(ClipPath(nameOrPath));
}

void AudioSystem::BeginFrame() {
  // The exchange puts -1 back, so each report is handled once.
  if (const int away = reported_.exchange(-1); away >= 0) SetInBackground(away == 1);
  // Real seconds: at time scale 0 the sounds of a paused game still finish.
  if (Runtime* rt = Runtime::Current()) device_.Update(rt->time().unscaledDeltaTime);
}

float AudioListener::volume() {
  return AudioSystem::Get().device().GlobalVolume();
}

void AudioListener::SetVolume(float volume) {
  AudioSystem::Get().device().SetGlobalVolume(volume);
}

bool AudioListener::pause() {
  return AudioSystem::Get().device().ListenerPaused();
}

void AudioListener::SetPause(bool paused) {
  // Lifting needs no device of its own: without one nothing is held. This also keeps a
  // runtime that is shutting down from growing a new system.
  if (!paused) {
    if (AudioSystem* audio = AudioSystem::Find()) audio->device().SetListenerPause(false);
    return;
  }
  AudioSystem::Get().device().SetListenerPause(true);
}

void AudioListener::HoldPause() {
  AudioSystem::Get().HoldListenerPause();
}

void AudioListener::ReleasePause() {
  // Find() is enough: without a system there is no hold to give back.
  if (AudioSystem* audio = AudioSystem::Find()) audio->ReleaseListenerPause();
}

}  // namespace ink
