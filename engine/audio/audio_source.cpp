/*
 * Plays sounds for a game object through voices borrowed from the audio system's device. One main
 * voice plays the source's clip, and a small pool of further voices plays one-shots over it. The
 * public fields hold the wanted settings; ApplySettings copies them to the voices, from the
 * setters at once and from LateUpdate once a frame. Voices can turn invalid when the device is
 * reopened, so they are checked and remade at the next play.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/type_registry.h"

namespace ink {

namespace {
// Overlapping one-shots per source; past this the oldest is cut off rather than piling up
// voices when a sound is fired every frame.
constexpr size_t kMaxOneShots = 8;

using PlayOneShotByName = void (AudioSource::*)(const std::string&);
}  // namespace

INK_COMPONENT(AudioSource) {
  t.Method("Play", &AudioSource::Play);
  t.Method("Stop", &AudioSource::Stop);
  t.Method("Pause", &AudioSource::Pause);
  t.Method("UnPause", &AudioSource::UnPause);
  // PlayOneShot is overloaded, so the cast picks the version that takes just a name.
  t.Method("PlayOneShot", static_cast<PlayOneShotByName>(&AudioSource::PlayOneShot));
  t.Method("SetClip", &AudioSource::SetClip);
  t.Method("SetVolume", &AudioSource::SetVolume);
  t.Method("SetPitch", &AudioSource::SetPitch);
  t.Method("SetLoop", &AudioSource::SetLoop);
  t.Method("SetMute", &AudioSource::SetMute);
  t.Method("SetIgnoreListenerPause", &AudioSource::SetIgnoreListenerPause);
}

void AudioSource::Reflect(FieldVisitor& v) {
  v("clip", clip);
  v("volume", volume);
  v("pitch", pitch);
  v("loop", loop);
  v("playOnAwake", playOnAwake);
  v("mute", mute);
  v("ignoreListenerPause", ignoreListenerPause);
}

void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::OnDestroy() {
  ReleaseVoices();
}

void AudioSource::LateUpdate() {
  // Game code may write the fields directly; the voices catch up once a frame.
  if (state_->voice.IsValid() || !state_->oneShots.empty()) ApplySettings();
}

Voice& AudioSource::MainVoice() {
  State& s = *state_;
  if (!s.voice.IsValid()) {
    // First use, or the device was reopened under us: a new voice needs its clip again.
    s.voice = AudioSystem::Get().device().CreateVoice();
    // Forgetting the name makes LoadClipIfChanged() hand the clip to the new voice; otherwise an
    // unchanged name would skip it and leave the voice without a clip.
    s.loadedName.clear();
    s.loaded = AudioClip();
  }
  return s.voice;
}

void AudioSource::LoadClipIfChanged() {
  State& s = *state_;
  // Compares names, so replaying the same clip costs no lookup. Play() calls MainVoice() first so
  // that there is a voice to receive the clip.
  if (s.loadedName == clip) return;
  s.loaded = AudioSystem::Get().Clip(clip);
  s.loadedName = clip;
  s.voice.SetClip(s.loaded);
}

float AudioSource::Gain(float scale) const {
  // Muting sets the gain to zero rather than stopping, so the sound keeps its place. Otherwise the
  // product is clamped: volume 0.8 at scale 2 gives 1, and 0.5 at 0.5 gives 0.25.
  if (mute) return 0;
  const float g = volume * scale;
  return g > 0 ? std::min(g, 1.0f) : 0.0f;  // NaN is silence
}

void AudioSource::ApplySettings() {
  State& s = *state_;
  if (s.voice.IsValid()) {
    s.voice.SetVolume(Gain(1));
    s.voice.SetPitch(pitch);
    s.voice.SetLoop(loop);
    s.voice.SetIgnoreListenerPause(ignoreListenerPause);
  }
  // Looping is left out here, since a looping one-shot would never finish and free its voice.
  for (OneShot& o : s.oneShots) {
    o.voice.SetVolume(Gain(o.volumeScale));
    o.voice.SetPitch(pitch);
    o.voice.SetIgnoreListenerPause(ignoreListenerPause);
  }
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    LogWarning(Format("AudioSource on {}: not played, it is inactive", object().name()));
    return;
  }
  Voice& v = MainVoice();
  LoadClipIfChanged();
  ApplySettings();
  v.Play();
}

void AudioSource::Stop() {
  state_->voice.Stop();
  for (OneShot& o : state_->oneShots) o.voice.Stop();
}

void AudioSource::Pause() {
  state_->voice.Pause();
  for (OneShot& o : state_->oneShots) o.voice.Pause();
}

void AudioSource::UnPause() {
  state_->voice.Resume();
  for (OneShot& o : state_->oneShots) o.voice.Resume();
}

float AudioSource::time() const {
  return float(state_->voice.Position());
}

bool AudioSource::isPlaying() const {
  if (state_->voice.IsPlaying()) return true;
  return std::any_of(state_->oneShots.begin(), state_->oneShots.end(),
                     [](const OneShot& o) { return o.voice.IsPlaying(); });
}

void AudioSource::PlayOneShot(const std::string& clipName) {
  PlayOneShot(clipName, 1.0f);
}

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
  if (!isActiveAndEnabled()) {
    LogWarning(Format("AudioSource on {}: one-shot {} not played, it is inactive", object().name(),
                      clipName));
    return;
  }
  AudioSystem& audio = AudioSystem::Get();
  const AudioClip c = audio.Clip(clipName);
  // Leaving before a slot is chosen means a missing sound cannot cut off one that is playing.
  if (c.IsEmpty()) return;  // silence; a missing file was logged when it was looked up

  State& s = *state_;
  // Drops voices lost with a closed device, so they neither get reused nor count towards the
  // limit.
  std::erase_if(s.oneShots, [](const OneShot& o) { return !o.voice.IsValid(); });
  OneShot* slot = nullptr;
  // A paused one-shot is kept for UnPause; only a finished one is taken over.
  for (OneShot& o : s.oneShots)
    if (!o.voice.IsPlaying() && !o.voice.IsPaused()) {
      slot = &o;
      break;
    }
  if (!slot && s.oneShots.size() < kMaxOneShots)
    slot = &s.oneShots.emplace_back(OneShot{audio.device().CreateVoice(), 1});
  // Reached with a full pool, so the size is not zero. The counter takes the slots in turn: with
  // eight of them, 7 picks the last and 8 wraps to the first.
  if (!slot) slot = &s.oneShots[s.nextOneShot++ % s.oneShots.size()];

  slot->volumeScale = volumeScale;
  slot->voice.SetClip(c);
  slot->voice.SetLoop(false);
  slot->voice.SetVolume(Gain(volumeScale));
  slot->voice.SetPitch(pitch);
  slot->voice.SetIgnoreListenerPause(ignoreListenerPause);
  slot->voice.Play();
}

void AudioSource::SetClip(const std::string& name) {
  // Stops the main voice alone; one-shots play on. The new clip is looked up at the next Play().
  state_->voice.Stop();
  clip = name;
}

void AudioSource::SetVolume(float v) {
  volume = v > 0 ? std::min(v, 1.0f) : 0.0f;
  ApplySettings();
}

void AudioSource::SetPitch(float p) {
  pitch = p;
  ApplySettings();
}

void AudioSource::SetLoop(bool on) {
  loop = on;
  ApplySettings();
}

void AudioSource::SetMute(bool on) {
  mute = on;
  ApplySettings();
}

void AudioSource::SetIgnoreListenerPause(bool on) {
  ignoreListenerPause = on;
  ApplySettings();
}

// Uses Find() so that destroying a component never creates an audio system. If the system is
// already gone, the handles are simply dropped.
void AudioSource::ReleaseVoices() {
  State& s = *state_;
  AudioSystem* audio = AudioSystem::Find();
  if (audio) {
    audio->device().DestroyVoice(s.voice);
    for (OneShot& o : s.oneShots) audio->device().DestroyVoice(o.voice);
  }
  s.voice = Voice();
  s.oneShots.clear();
}

}  // namespace ink
