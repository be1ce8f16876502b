#pragma once
// The audio device: one output, its voices and its clip cache, and the global volume.
//
// Default opens the system's device; without one the game goes silent with one log line and
// keeps running. Null opens nothing (headless runs). Loopback mixes into memory on request,
// so tests can measure what was played. On a silent or null device voices track their state
// by hand: a voice stops once its clip's length (scaled by pitch) has passed in Update().
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/voice.h"

namespace ink {

namespace audio_detail {
struct DeviceState;
}

enum class AudioDeviceKind { Default, Null, Loopback };
enum class LoopbackSampleType { Float32, Int16 };

struct AudioDeviceDef {
  // Mixer sources the game uses (a voice keeps its source while it lives). The level
  // benchmarks' sweep reports the most voices any level of each mode holds at once; the rest is
  // room for a burst. The context is asked for these, but OpenAL Soft grants at least 256
  // whatever is asked, so the device holds its voices to them itself: a voice made past them
  // keeps time silently (logged once).
  static constexpr int kMonoSources = 32;
  static constexpr int kStereoSources = 4;

  AudioDeviceKind kind = AudioDeviceKind::Default;
  std::string deviceName;    // system device to open; empty picks the system's default
  int loopbackRate = 44100;  // Hz of the loopback mix (always stereo)
  LoopbackSampleType loopbackType = LoopbackSampleType::Float32;
};

class AudioDevice {
 public:
  AudioDevice();  // starts as a null device
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Closes any open device first. True when the device is the kind asked for; false when it
  // fell back to silence (already logged). Every call below works either way.
  bool Open(AudioDeviceKind kind);
  bool Open(const AudioDeviceDef& def);
  // Releases the output, every voice and every clip buffer, and leaves a null device. Voices
  // made before become invalid; clips keep their length but play as silence.
  void Close();

  AudioDeviceKind Kind() const { return kind_; }
  bool IsSilent() const;  // nothing reaches a speaker or a loopback mix
  bool IsLoopback() const;
  int MixRate() const;  // Hz of the mix; 0 when silent

  void SetGlobalVolume(float volume);  // listener gain, 0..1, clamped
  float GlobalVolume() const;
  // The listener pause: holds every playing voice but those that ignore it, and any played
  // while it lasts; lifting it continues exactly the held ones, from where they stood. Voices
  // paused on their own stay paused. Kept, like the volume, when the device is reopened.
  void SetListenerPause(bool paused);
  bool ListenerPaused() const;

  // Cached by path: the same path gives the same clip. A missing or bad file logs one line
  // naming it and gives an empty clip, which plays as silence.
  AudioClip LoadClip(const std::string& path);
  // A clip from samples in memory (not cached); name is what Path() reports.
  AudioClip MakeClip(const std::string& name, std::span<const int16_t> samples, int channels,
                     int sampleRate);

  Voice CreateVoice();
  void DestroyVoice(Voice& voice);  // stops it; the handle and its copies become invalid
  int VoiceCount() const;
  // The most voices alive at once since the device opened or the last reset.
  int PeakVoiceCount() const { return peakVoices_; }
  void ResetPeakVoiceCount() { peakVoices_ = VoiceCount(); }
  // Mixer sources voices may take: the game's own (above), or fewer if the context granted
  // fewer; 0 on a silent or null device.
  int SourceLimit() const;

  // Advances the voices whose state is tracked by hand; dt in seconds of real time.
  void Update(double dt);

  // Loopback only: mixes `frames` frames and returns them as interleaved stereo floats in
  // -1..1. Empty on any other device.
  std::vector<float> RenderSamples(int frames);

 private:
  bool OpenSystem(const AudioDeviceDef& def);
  bool OpenLoopback(const AudioDeviceDef& def);
  bool MakeContext(const int* attributes);
  void GoSilent(const std::string& reason);
  std::shared_ptr<audio_detail::ClipData> NewClip(const std::string& path,
                                                  std::span<const int16_t> samples, int channels,
                                                  int sampleRate);

  AudioDeviceKind kind_ = AudioDeviceKind::Null;
  int peakVoices_ = 0;
  std::shared_ptr<audio_detail::DeviceState> state_;
};

}  // namespace ink
