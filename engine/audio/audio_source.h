#pragma once
// A sound source on an object: one clip played from the start, paused, stopped, looped, at a
// volume and a pitch, plus one-shot plays that overlap it. Its voices are made on first use and
// given back when the component is destroyed; deactivating the object (or disabling the
// component) stops everything it plays. Fields written directly reach the voices by the end of the
// frame; the Set... calls apply at once.
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/voice.h"
#include "engine/core/component.h"
#include "engine/core/transient.h"

namespace ink {

class AudioSource : public Component {
 public:
  std::string clip;  // a sound name ("coin") or a path (see AudioSystem)
  float volume = 1;  // 0..1
  float pitch = 1;   // playback rate, 1 = as recorded
  bool loop = false;
  bool playOnAwake = false;          // plays whenever the component becomes enabled
  bool mute = false;                 // keeps playing, unheard
  bool ignoreListenerPause = false;  // sounds through AudioListener's pause (menu clicks)

  void Reflect(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void LateUpdate() override;

  void Play();  // the clip from the start, also when it already plays or is paused
  void Stop();  // the clip and every one-shot, paused or not
  // The clip or any one-shot is sounding, or held by the listener pause; false while paused.
  bool isPlaying() const;
  void Pause();        // the clip and every one-shot, each keeping its place
  void UnPause();      // continues what Pause() stopped
  float time() const;  // seconds into the clip (at pitch 1); 0 when stopped
  // Plays a clip once on a voice of its own, at volume * volumeScale, over whatever this
  // source already plays; the source's clip is left as it is.
  void PlayOneShot(const std::string& clipName);
  void PlayOneShot(const std::string& clipName, float volumeScale);

  void SetClip(const std::string& name);  // stops the clip first
  void SetVolume(float v);
  void SetPitch(float p);
  void SetLoop(bool on);
  void SetMute(bool on);
  void SetIgnoreListenerPause(bool on);

  // The loaded clip (empty before the first play, or when the file is missing).
  AudioClip loadedClip() const { return state_->loaded; }
  int oneShotVoices() const { return int(state_->oneShots.size()); }

 private:
  struct OneShot {
    Voice voice;
    float volumeScale = 1;
  };
  struct State {
    Voice voice;
    std::string loadedName;  // the name `loaded` came from
    AudioClip loaded;
    std::vector<OneShot> oneShots;
    size_t nextOneShot = 0;  // the one to take over when every one-shot voice is busy
  };

  Voice& MainVoice();
  void LoadClipIfChanged();
  void ApplySettings();
  float Gain(float scale) const;
  void ReleaseVoices();

  Transient<State> state_;
};

}  // namespace ink
