#include "engine/audio/voice.h"

#include <algorithm>

#include "engine/audio/audio_state.h"
#include "engine/core/check.h"

namespace ink {

namespace {

using audio_detail::DeviceState;
using audio_detail::VoiceSlot;

// Below this the mixer would stall; the game never asks for less.
constexpr float kMinPitch = 0.01f;

struct Locked {
  std::shared_ptr<DeviceState> device;
  VoiceSlot* slot = nullptr;
  explicit operator bool() const { return slot != nullptr; }
};

Locked Lock(const std::weak_ptr<DeviceState>& weak, VoiceId id) {
  Locked l{weak.lock(), nullptr};
  if (l.device) {
    l.slot = l.device->voices.Get(id);
    if (l.slot && l.slot->source) l.device->MakeCurrent();
  }
  return l;
}

bool HasSound(const VoiceSlot& s) {
  return s.clip && s.clip->frames > 0;
}

bool HeldOnPlay(const DeviceState& d, const VoiceSlot& s) {
  return d.listenerPaused && !s.ignoreListenerPause;
}

}  // namespace

namespace audio_detail {

bool IsSounding(const VoiceSlot& s) {
  if (s.paused || s.held) return false;
  if (!s.source) return s.playing;
  ALint state = AL_STOPPED;
  alGetSourcei(s.source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void Hold(VoiceSlot& s) {
  if (s.source) alSourcePause(s.source);
  s.held = true;
}

void Release(VoiceSlot& s) {
  s.held = false;
  // From where it was paused, or from the start when it was played during the pause.
  if (s.source) alSourcePlay(s.source);
}

}  // namespace audio_detail

bool Voice::IsValid() const {
  return bool(Lock(device_, id_));
}

void Voice::SetClip(const AudioClip& clip) {
  auto l = Lock(device_, id_);
  if (!l) return;
  // A clip holds a buffer of the device that loaded it; mixing devices is our own bug.
  INK_CHECK(!clip.data_ || !clip.data_->buffer || clip.data_->owner == l.device.get());
  VoiceSlot& s = *l.slot;
  if (s.source) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, clip.data_ ? ALint(clip.data_->buffer) : 0);
  }
  s.clip = clip.data_;
  s.playing = false;
  s.paused = false;
  s.held = false;
  s.position = 0;
}

AudioClip Voice::Clip() const {
  auto l = Lock(device_, id_);
  return l ? AudioClip(l.slot->clip) : AudioClip();
}

void Voice::Play() {
  auto l = Lock(device_, id_);
  if (!l) return;
  VoiceSlot& s = *l.slot;
  s.paused = false;
  // An empty clip ends at once; there is nothing to hold.
  s.held = HasSound(s) && HeldOnPlay(*l.device, s);
  if (s.source) {
    // Rewind first: restarting a playing source must start it over, whatever the driver.
    alSourceRewind(s.source);
    if (!s.held) alSourcePlay(s.source);
    return;
  }
  s.position = 0;
  s.playing = HasSound(s);
}

void Voice::Stop() {
  auto l = Lock(device_, id_);
  if (!l) return;
  if (l.slot->source) alSourceStop(l.slot->source);
  l.slot->playing = false;
  l.slot->paused = false;
  l.slot->held = false;
  l.slot->position = 0;
}

bool Voice::IsPlaying() const {
  auto l = Lock(device_, id_);
  if (!l) return false;
  return l.slot->held || audio_detail::IsSounding(*l.slot);
}

void Voice::Pause() {
  auto l = Lock(device_, id_);
  if (!l) return;
  VoiceSlot& s = *l.slot;
  if (s.paused) return;
  if (s.held) {
    // Already still; from now on only Resume() moves it, not the end of the listener pause.
    s.held = false;
    s.paused = true;
    return;
  }
  if (!audio_detail::IsSounding(s)) return;
  if (s.source) alSourcePause(s.source);
  s.paused = true;
}

void Voice::Resume() {
  auto l = Lock(device_, id_);
  if (!l) return;
  VoiceSlot& s = *l.slot;
  if (!s.paused) return;
  s.paused = false;
  if (HeldOnPlay(*l.device, s)) {
    s.held = true;  // the source stays paused until the listener goes on
    return;
  }
  if (s.source) alSourcePlay(s.source);
}

bool Voice::IsPaused() const {
  auto l = Lock(device_, id_);
  return l && l.slot->paused;
}

double Voice::Position() const {
  auto l = Lock(device_, id_);
  if (!l) return 0;
  if (!l.slot->source) return l.slot->position;
  ALfloat seconds = 0;
  alGetSourcef(l.slot->source, AL_SEC_OFFSET, &seconds);
  return seconds;
}

void Voice::SetIgnoreListenerPause(bool ignore) {
  auto l = Lock(device_, id_);
  if (!l) return;
  VoiceSlot& s = *l.slot;
  if (s.ignoreListenerPause == ignore) return;
  s.ignoreListenerPause = ignore;
  if (!l.device->listenerPaused) return;
  if (ignore && s.held) audio_detail::Release(s);
  if (!ignore && audio_detail::IsSounding(s)) audio_detail::Hold(s);
}

bool Voice::IgnoresListenerPause() const {
  auto l = Lock(device_, id_);
  return l && l.slot->ignoreListenerPause;
}

void Voice::SetPitch(float pitch) {
  auto l = Lock(device_, id_);
  if (!l) return;
  l.slot->pitch = pitch >= kMinPitch ? pitch : kMinPitch;  // also catches NaN
  if (l.slot->source) alSourcef(l.slot->source, AL_PITCH, l.slot->pitch);
}

float Voice::Pitch() const {
  auto l = Lock(device_, id_);
  return l ? l.slot->pitch : 1.0f;
}

void Voice::SetVolume(float volume) {
  auto l = Lock(device_, id_);
  if (!l) return;
  l.slot->volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN is silence
  if (l.slot->source) alSourcef(l.slot->source, AL_GAIN, l.slot->volume);
}

float Voice::Volume() const {
  auto l = Lock(device_, id_);
  return l ? l.slot->volume : 1.0f;
}

void Voice::SetLoop(bool loop) {
  auto l = Lock(device_, id_);
  if (!l) return;
  l.slot->loop = loop;
  if (l.slot->source) alSourcei(l.slot->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

bool Voice::Loop() const {
  auto l = Lock(device_, id_);
  return l && l.slot->loop;
}

}  // namespace ink
