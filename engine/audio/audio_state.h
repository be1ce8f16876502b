#pragma once
// Private to engine/audio: what a device shares with its voice and clip handles.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/voice.h"
#include "engine/core/slot_table.h"

namespace ink::audio_detail {

struct DeviceState;

struct ClipData {
  std::string path;
  int frames = 0;
  int channels = 1;
  int sampleRate = 0;  // Hz
  ALuint buffer = 0;   // 0 when the device plays nothing, or the clip is empty
  const DeviceState* owner = nullptr;
  float Duration() const { return sampleRate > 0 ? float(frames) / float(sampleRate) : 0.0f; }
};

struct VoiceSlot {
  ALuint source = 0;  // 0: no AL source, the state below is tracked by hand
  std::shared_ptr<ClipData> clip;
  float pitch = 1.0f;
  float volume = 1.0f;  // 0..1
  bool loop = false;
  bool paused = false;  // by Voice::Pause; Resume continues from where it was
  // Stopped where it was by the listener pause; lifting that pause continues it. A voice
  // started during the pause waits at its start.
  bool held = false;
  bool ignoreListenerPause = false;
  // Tracked playback, used when there is no source (null or silent device).
  bool playing = false;
  double position = 0;  // seconds into the clip
};

// Shared by voices and the device's listener pause. The slot's device is current.
bool IsSounding(const VoiceSlot& s);  // mixing right now: not paused, held or stopped
void Hold(VoiceSlot& s);
void Release(VoiceSlot& s);

struct DeviceState {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  bool loopbackFloat = true;
  int sampleRate = 0;  // Hz of the mix, when there is one
  float globalVolume = 1.0f;
  bool listenerPaused = false;  // every voice but those that ignore it is held
  SlotTable<VoiceSlot, VoiceId> voices;
  std::map<std::string, std::shared_ptr<ClipData>> clips;  // loaded files, by path
  std::vector<std::weak_ptr<ClipData>> madeClips;          // clips made from memory
  bool warnedNoSources = false;
  int sourceLimit = 0;  // AL sources voices may hold
  int sources = 0;      // AL sources voices hold now

  bool HasContext() const { return context != nullptr; }
  // AL calls act on the current context; several devices may be open (tests), so every
  // entry point makes its own current first.
  void MakeCurrent() const {
    if (context && alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }
};

}  // namespace ink::audio_detail
