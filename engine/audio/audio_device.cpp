/*
 * Runs the sound output on OpenAL: it opens a device and context, uploads clips into buffers,
 * hands out voices and mixes loopback audio on request. Everything hangs off one shared
 * DeviceState, which voices and clip deleters refer to weakly, so replacing it in Close() cuts off
 * the old handles. A state without a context is the silent case: the same calls work, but no
 * buffers or sources are made and Update() moves the voices along. Code that makes AL calls first
 * makes its own context current.
 */
#include "engine/audio/audio_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_state.h"
#include "engine/core/check.h"
#include "engine/core/log.h"

namespace ink {

namespace {

using audio_detail::ClipData;
using audio_detail::DeviceState;
using audio_detail::VoiceSlot;

struct LoopbackApi {
  LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
  LPALCISRENDERFORMATSUPPORTEDSOFT isSupported = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  bool Ok() const { return open && isSupported && render; }
};

const LoopbackApi& Loopback() {
  // Looked up once per process. If the extension is absent the pointers stay null and Ok() is
  // false, which OpenLoopback turns into a silent device.
  static const LoopbackApi api = [] {
    LoopbackApi a;
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return a;
    a.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    a.isSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    a.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    return a;
  }();
  return api;
}

// Stops the source and detaches its buffer before deleting it. The count in DeviceState::sources
// is left alone: DestroyVoice lowers it, while Close throws the whole state away.
void DeleteSource(VoiceSlot& s) {
  if (!s.source) return;
  alSourceStop(s.source);
  alSourcei(s.source, AL_BUFFER, 0);
  alDeleteSources(1, &s.source);
  s.source = 0;
}

}  // namespace

AudioDevice::AudioDevice() : state_(std::make_shared<DeviceState>()) {}

AudioDevice::~AudioDevice() {
  Close();
}

bool AudioDevice::Open(AudioDeviceKind kind) {
  AudioDeviceDef def;
  def.kind = kind;
  return Open(def);
}

bool AudioDevice::Open(const AudioDeviceDef& def) {
  Close();  // keeps the global volume and the listener pause
  // Has to follow Close(), which resets the kind to Null. It keeps the requested kind even when
  // opening fails, so IsSilent() is what tells whether there is a mix.
  kind_ = def.kind;
  switch (def.kind) {
    case AudioDeviceKind::Null:
      return true;
    case AudioDeviceKind::Default:
      return OpenSystem(def);
    case AudioDeviceKind::Loopback:
      return OpenLoopback(def);
  }
  return false;
}

bool AudioDevice::OpenSystem(const AudioDeviceDef& def) {
  ALCdevice* dev = alcOpenDevice(def.deviceName.empty() ? nullptr : def.deviceName.c_str());
  if (!dev) {
    GoSilent(def.deviceName.empty()
                 ? "no sound device could be opened"
                 : "sound device \"" + def.deviceName + "\" could not be opened");
    return false;
  }
  state_->device = dev;
  // OpenAL reads this as key and value pairs up to the closing 0.
  const ALCint attrs[] = {ALC_MONO_SOURCES, AudioDeviceDef::kMonoSources, ALC_STEREO_SOURCES,
                          AudioDeviceDef::kStereoSources, 0};
  if (!MakeContext(attrs)) return false;
  ALCint rate = 0;
  alcGetIntegerv(dev, ALC_FREQUENCY, 1, &rate);
  state_->sampleRate = rate;
  return true;
}

bool AudioDevice::OpenLoopback(const AudioDeviceDef& def) {
  const LoopbackApi& api = Loopback();
  if (!api.Ok()) {
    GoSilent("the loopback extension is missing");
    return false;
  }
  ALCdevice* dev = api.open(nullptr);
  if (!dev) {
    GoSilent("the loopback device could not be opened");
    return false;
  }
  state_->device = dev;
  const bool isFloat = def.loopbackType == LoopbackSampleType::Float32;
  const ALCint type = isFloat ? ALC_FLOAT_SOFT : ALC_SHORT_SOFT;
  // Asked before a context exists, so an unsupported rate or type ends in a log line that names
  // it. The device is closed here because no later step would know of it once the pointer is
  // cleared.
  if (!api.isSupported(dev, def.loopbackRate, ALC_STEREO_SOFT, type)) {
    alcCloseDevice(dev);
    state_->device = nullptr;
    GoSilent(Format("the loopback device cannot mix stereo {} at {} Hz",
                    isFloat ? "float" : "16-bit", def.loopbackRate));
    return false;
  }
  // Measurements need the plain mix: no head-related filtering, no limiter on loud sums.
  // The same sources as a real device, so tests meet the game's limit.
  std::vector<ALCint> attrs = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               type,
                               ALC_FREQUENCY,
                               def.loopbackRate,
                               ALC_MONO_SOURCES,
                               AudioDeviceDef::kMonoSources,
                               ALC_STEREO_SOURCES,
                               AudioDeviceDef::kStereoSources};
  if (alcIsExtensionPresent(dev, "ALC_SOFT_HRTF"))
    attrs.insert(attrs.end(), {ALC_HRTF_SOFT, ALC_FALSE});
  if (alcIsExtensionPresent(dev, "ALC_SOFT_output_limiter"))
    attrs.insert(attrs.end(), {ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
  // The terminator goes in last, after the optional pairs; anything behind it would be ignored.
  attrs.push_back(0);
  if (!MakeContext(attrs.data())) return false;
  state_->loopback = true;
  state_->loopbackFloat = isFloat;
  state_->sampleRate = def.loopbackRate;
  return true;
}

// Expects state_->device to be open. On failure it closes that device and clears the pointer, so
// the callers just return false and a later Close() does not close it twice.
bool AudioDevice::MakeContext(const int* attributes) {
  ALCcontext* ctx = alcCreateContext(state_->device, attributes);
  if (!ctx || !alcMakeContextCurrent(ctx)) {
    if (ctx) alcDestroyContext(ctx);
    alcCloseDevice(state_->device);
    state_->device = nullptr;
    GoSilent("the sound device gave no mixing context");
    return false;
  }
  state_->context = ctx;
  ALCint mono = 0, stereo = 0;
  alcGetIntegerv(state_->device, ALC_MONO_SOURCES, 1, &mono);
  alcGetIntegerv(state_->device, ALC_STEREO_SOURCES, 1, &stereo);
  // The smaller of what was granted and what the game allows itself: a grant of 256 is held to 32
  // + 4 = 36, a grant of 16 stays 16.
  state_->sourceLimit =
      std::min(mono + stereo, AudioDeviceDef::kMonoSources + AudioDeviceDef::kStereoSources);
  // A 2D game: every voice sits on the listener, unattenuated.
  alDistanceModel(AL_NONE);
  // A volume set while there was no context, or carried over from the previous device, takes
  // effect here.
  alListenerf(AL_GAIN, state_->globalVolume);
  return true;
}

void AudioDevice::GoSilent(const std::string& reason) {
  LogWarning("audio: " + reason + "; the game runs without sound");
}

// Tears down in dependency order: sources before the buffers they play, since OpenAL refuses to
// delete a buffer still in use, then the context, then the device. It also works on a state that
// never had a device, as on the first Open().
void AudioDevice::Close() {
  DeviceState& st = *state_;
  if (st.context) {
    st.MakeCurrent();
    st.voices.ForEach([](VoiceId, VoiceSlot& s) { DeleteSource(s); });
    for (auto& [path, clip] : st.clips) {
      if (clip->buffer) alDeleteBuffers(1, &clip->buffer);
      // The game may still hold this clip. With the buffer at 0 it no longer names an AL object
      // that is gone, while frames and rate stay, so its duration is still right.
      clip->buffer = 0;
    }
    for (auto& weak : st.madeClips) {
      if (auto clip = weak.lock(); clip && clip->buffer) {
        alDeleteBuffers(1, &clip->buffer);
        clip->buffer = 0;
      }
    }
    // A context must not be current while it is destroyed. The check leaves another device's
    // context in place if that one is current.
    if (alcGetCurrentContext() == st.context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(st.context);
    st.context = nullptr;
  }
  if (st.device) alcCloseDevice(st.device);
  st.device = nullptr;
  // The player's volume and a pause in progress outlive the device.
  const float volume = st.globalVolume;
  const bool paused = st.listenerPaused;
  state_ = std::make_shared<DeviceState>();  // old voice handles see their device gone
  state_->globalVolume = volume;
  state_->listenerPaused = paused;
  kind_ = AudioDeviceKind::Null;
  peakVoices_ = 0;
}

bool AudioDevice::IsSilent() const {
  return !state_->context;
}
bool AudioDevice::IsLoopback() const {
  return state_->loopback;
}
int AudioDevice::MixRate() const {
  return state_->context ? state_->sampleRate : 0;
}

void AudioDevice::SetGlobalVolume(float volume) {
  state_->globalVolume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;  // NaN is silence
  if (state_->context) {
    state_->MakeCurrent();
    alListenerf(AL_GAIN, state_->globalVolume);
  }
}

float AudioDevice::GlobalVolume() const {
  return state_->globalVolume;
}

void AudioDevice::SetListenerPause(bool paused) {
  DeviceState& st = *state_;
  // Repeating the current setting does nothing, so callers need not track it themselves.
  if (st.listenerPaused == paused) return;
  st.listenerPaused = paused;
  st.MakeCurrent();
  // Pausing marks the voices that sound now, and lifting continues the marked ones. With A playing
  // and B paused by the game, the pause holds A alone; lifting it starts A again and B stays
  // paused.
  st.voices.ForEach([paused](VoiceId, VoiceSlot& s) {
    if (paused && !s.ignoreListenerPause && audio_detail::IsSounding(s)) audio_detail::Hold(s);
    if (!paused && s.held) audio_detail::Release(s);
  });
}

bool AudioDevice::ListenerPaused() const {
  return state_->listenerPaused;
}

std::shared_ptr<ClipData> AudioDevice::NewClip(const std::string& path,
                                               std::span<const int16_t> samples, int channels,
                                               int sampleRate) {
  INK_CHECK(channels == 1 || channels == 2);
  INK_CHECK(samples.size() % size_t(channels) == 0);
  // A clip dropped while its device is open gives its buffer back at once.
  std::weak_ptr<DeviceState> weak = state_;
  // The deleter refers to the state weakly because the state's cache owns clips: a strong
  // reference would make the two keep each other alive. If the device has closed, the lock fails
  // or there is no context, and just the memory is freed.
  std::shared_ptr<ClipData> clip(new ClipData, [weak](ClipData* c) {
    if (auto dev = weak.lock(); dev && c->buffer && dev->context) {
      dev->MakeCurrent();
      alDeleteBuffers(1, &c->buffer);
    }
    delete c;
  });
  clip->path = path;
  clip->channels = channels;
  clip->sampleRate = sampleRate;
  // Frames count samples per channel: 88200 stereo samples are 44100 frames, one second at 44100
  // Hz.
  clip->frames = int(samples.size() / size_t(channels));
  clip->owner = state_.get();
  // Without a context the clip still has its length and rate, which Update() needs to end voices
  // on time.
  if (state_->context && clip->frames > 0 && sampleRate > 0) {
    state_->MakeCurrent();
    // Clears any error left by earlier calls, so the check below reports this upload alone.
    alGetError();
    alGenBuffers(1, &clip->buffer);
    alBufferData(clip->buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16,
                 samples.data(), ALsizei(samples.size_bytes()), sampleRate);
    if (ALenum err = alGetError(); err != AL_NO_ERROR) {
      LogWarning(Format("audio: {}: the sound device refused the samples (error {})", path, err));
      if (clip->buffer) alDeleteBuffers(1, &clip->buffer);
      // A refused clip keeps its frame count but has no buffer.
      clip->buffer = 0;
    }
  }
  return clip;
}

AudioClip AudioDevice::LoadClip(const std::string& path) {
  // Failures are cached too: a bad file is stored as a clip with no frames, so asking again
  // neither reads the disk nor logs a second time. Close() empties the cache, after which the file
  // is tried afresh.
  if (auto it = state_->clips.find(path); it != state_->clips.end()) return AudioClip(it->second);
  ClipSamples decoded;
  std::string error = DecodeWavFile(path, &decoded);
  if (!error.empty()) LogWarning("audio: " + error);
  auto clip = NewClip(path, decoded.samples, decoded.channels, decoded.sampleRate);
  state_->clips.emplace(path, clip);
  return AudioClip(clip);
}

AudioClip AudioDevice::MakeClip(const std::string& name, std::span<const int16_t> samples,
                                int channels, int sampleRate) {
  auto clip = NewClip(name, samples, channels, sampleRate);
  auto& made = state_->madeClips;
  // The list exists so Close() can find buffers of clips made from memory. It holds weak pointers,
  // leaving the lifetime to the game, and is swept on each call so dropped clips do not pile up.
  std::erase_if(made, [](const std::weak_ptr<ClipData>& w) { return w.expired(); });
  made.push_back(clip);
  return AudioClip(clip);
}

Voice AudioDevice::CreateVoice() {
  DeviceState& st = *state_;
  const VoiceId id = st.voices.Insert({});
  VoiceSlot& s = st.voices[id.index];
  if (st.context) {
    st.MakeCurrent();
    alGetError();
    // At the limit no source is requested and the id stays 0, which then takes the same path as a
    // refusal by OpenAL.
    if (st.sources < st.sourceLimit) alGenSources(1, &s.source);
    if (!s.source || alGetError() != AL_NO_ERROR) {
      // Out of mixer sources: this voice keeps time by hand and is not heard.
      if (!st.warnedNoSources) LogWarning("audio: the sound device has no free sources left");
      st.warnedNoSources = true;
      s.source = 0;
    } else {
      ++st.sources;
      alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
      alSource3f(s.source, AL_POSITION, 0, 0, 0);
      alSourcef(s.source, AL_ROLLOFF_FACTOR, 0);
    }
  }
  peakVoices_ = std::max(peakVoices_, VoiceCount());
  return Voice(state_, id);
}

void AudioDevice::DestroyVoice(Voice& voice) {
  if (voice.device_.lock() != state_) return;  // not ours, or its device already closed
  VoiceSlot* s = state_->voices.Get(voice.id_);
  if (!s) return;
  if (s->source) {
    state_->MakeCurrent();
    DeleteSource(*s);
    // Frees a place under the limit for the next CreateVoice(). Voices without a source were not
    // counted, so they skip this.
    --state_->sources;
  }
  state_->voices.Remove(voice.id_);
  voice = Voice();
}

int AudioDevice::VoiceCount() const {
  return int(state_->voices.size());
}

int AudioDevice::SourceLimit() const {
  return state_->context ? state_->sourceLimit : 0;
}
// Moves voices that have no AL source; those with one are advanced by the mixer.
void AudioDevice::Update(double dt) {
  if (dt <= 0) return;
  state_->voices.ForEach([dt](VoiceId, VoiceSlot& s) {
    if (s.source || !s.playing || s.paused || s.held) return;
    const double length = s.clip ? s.clip->Duration() : 0.0;
    // Position is in clip seconds, so half a second at pitch 2 moves it by 1.0.
    s.position += dt * s.pitch;
    if (s.position < length) return;
    if (s.loop && length > 0) {
      // Keeps the overshoot, even across several loops: 2.5 s into a 1 s clip becomes 0.5. The
      // length test above guards the division and lets an empty looping clip end.
      s.position = std::fmod(s.position, length);
    } else {
      s.playing = false;
      s.position = 0;
    }
  });
}

std::vector<float> AudioDevice::RenderSamples(int frames) {
  if (!state_->loopback || frames <= 0) return {};
  state_->MakeCurrent();
  // The mix is stereo, so 100 frames need 200 values.
  const size_t count = size_t(frames) * 2;
  std::vector<float> out(count);
  if (state_->loopbackFloat) {
    Loopback().render(state_->device, out.data(), frames);
  } else {
    std::vector<int16_t> raw(count);
    Loopback().render(state_->device, raw.data(), frames);
    // Maps the 16-bit range to -1..1: -32768 gives -1.0 and 16384 gives 0.5.
    for (size_t i = 0; i < count; ++i) out[i] = float(raw[i]) / 32768.0f;
  }
  return out;
}

}  // namespace ink
