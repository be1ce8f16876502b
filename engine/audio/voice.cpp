#include "engine/audio/voice.h"

#include <algorithm>
#include <cassert>

#include "engine/audio/audio_state.h"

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

Locked Lock(const std::weak_ptr<DeviceState>& weak, uint32_t index, uint32_t generation) {
  Locked l{weak.lock(), nullptr};
  if (l.device) {
    l.slot = l.device->Slot(index, generation);
    if (l.slot && l.slot->source) l.device->MakeCurrent();
  }
  return l;
}

}  // namespace

bool Voice::IsValid() const {
  return bool(Lock(device_, index_, generation_));
}

void Voice::SetClip(const AudioClip& clip) {
  auto l = Lock(device_, index_, generation_);
  if (!l) return;
  // A clip holds a buffer of the device that loaded it; mixing devices is our own bug.
  assert(!clip.data_ || !clip.data_->buffer || clip.data_->owner == l.device.get());
  VoiceSlot& s = *l.slot;
  if (s.source) {
    alSourceStop(s.source);
    alSourcei(s.source, AL_BUFFER, clip.data_ ? ALint(clip.data_->buffer) : 0);
  }
  s.clip = clip.data_;
  s.playing = false;
  s.position = 0;
}

AudioClip Voice::Clip() const {
  auto l = Lock(device_, index_, generation_);
  return l ? AudioClip(l.slot->clip) : AudioClip();
}

void Voice::Play() {
  auto l = Lock(device_, index_, generation_);
  if (!l) return;
  VoiceSlot& s = *l.slot;
  if (s.source) {
    // Rewind first: restarting a playing source must start it over, whatever the driver.
    alSourceRewind(s.source);
    alSourcePlay(s.source);
    return;
  }
  s.position = 0;
  s.playing = s.clip && s.clip->frames > 0;
}

void Voice::Stop() {
  auto l = Lock(device_, index_, generation_);
  if (!l) return;
  if (l.slot->source) alSourceStop(l.slot->source);
  l.slot->playing = false;
  l.slot->position = 0;
}

bool Voice::IsPlaying() const {
  auto l = Lock(device_, index_, generation_);
  if (!l) return false;
  if (!l.slot->source) return l.slot->playing;
  ALint state = AL_STOPPED;
  alGetSourcei(l.slot->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void Voice::SetPitch(float pitch) {
  auto l = Lock(device_, index_, generation_);
  if (!l) return;
  l.slot->pitch = pitch >= kMinPitch ? pitch : kMinPitch;  // also catches NaN
  if (l.slot->source) alSourcef(l.slot->source, AL_PITCH, l.slot->pitch);
}

float Voice::Pitch() const {
  auto l = Lock(device_, index_, generation_);
  return l ? l.slot->pitch : 1.0f;
}

void Voice::SetVolume(float volume) {
  auto l = Lock(device_, index_, generation_);
  if (!l) return;
  l.slot->volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN is silence
  if (l.slot->source) alSourcef(l.slot->source, AL_GAIN, l.slot->volume);
}

float Voice::Volume() const {
  auto l = Lock(device_, index_, generation_);
  return l ? l.slot->volume : 1.0f;
}

void Voice::SetLoop(bool loop) {
  auto l = Lock(device_, index_, generation_);
  if (!l) return;
  l.slot->loop = loop;
  if (l.slot->source) alSourcei(l.slot->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

bool Voice::Loop() const {
  auto l = Lock(device_, index_, generation_);
  return l && l.slot->loop;
}

}  // namespace ink
