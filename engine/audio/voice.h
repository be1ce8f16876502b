#pragma once
// A voice plays one clip at a time: one AL source when the device has sound, tracked state
// otherwise. It is a small handle {device, VoiceId}; a default voice, a destroyed one, or one
// whose device has closed ignores every call and reports defaults.
#include <cstdint>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/handle.h"

namespace ink {

namespace audio_detail {
struct DeviceState;
}

using VoiceId = Handle<struct VoiceTag>;

class Voice {
 public:
  Voice() = default;

  bool IsValid() const;  // made by a device that is still open and not destroyed

  void SetClip(const AudioClip& clip);  // stops the voice first
  AudioClip Clip() const;
  void Play();  // from the start, also when it is already playing or paused
  void Stop();  // also ends a pause
  // Playing, or held by the listener pause (it goes on when that is lifted); not while
  // paused by Pause().
  bool IsPlaying() const;
  void Pause();   // keeps its place in the clip; nothing when it is not playing
  void Resume();  // continues a Pause() from where it was
  bool IsPaused() const;
  double Position() const;  // seconds into the clip (at pitch 1); 0 when stopped
  // Plays on through the listener pause (menu clicks). Changing it during the pause holds or
  // releases the voice at once.
  void SetIgnoreListenerPause(bool ignore);
  bool IgnoresListenerPause() const;
  void SetPitch(float pitch);  // playback rate, 1 = as recorded; kept above 0
  float Pitch() const;
  void SetVolume(float volume);  // 0..1, clamped
  float Volume() const;
  void SetLoop(bool loop);
  bool Loop() const;

  bool operator==(const Voice& o) const {
    return id_ == o.id_ && !device_.owner_before(o.device_) && !o.device_.owner_before(device_);
  }

 private:
  friend class AudioDevice;
  Voice(std::weak_ptr<audio_detail::DeviceState> device, VoiceId id)
      : device_(std::move(device)), id_(id) {}

  std::weak_ptr<audio_detail::DeviceState> device_;
  VoiceId id_;
};

}  // namespace ink
