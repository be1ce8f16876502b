#pragma once
// Audio inside the frame: one device per runtime, advanced every frame by real time, so sounds
// run on at time scale 0 (a frozen game's menus still click); holding them is AudioListener's
// pause. And the global volume.
//
// Clips are named by sound name ("coin" is DATA/sounds/coin.wav) or by path: absolute as is,
// any other name holding a '/' or ending in ".wav" under the data folder. DATA is the current
// data set's folder, or the built-in one when no data set is current (bare tests).
#include <atomic>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/core/system.h"

union SDL_Event;

namespace ink {

class AudioSystem final : public System {
 public:
  // Headless runs use Null, a window Default, tests that listen Loopback. A device that cannot
  // open leaves the game silent with one log line.
  explicit AudioSystem(AudioDeviceKind kind = AudioDeviceKind::Null);
  explicit AudioSystem(const AudioDeviceDef& def);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Of the current runtime; adds a Null one on first use. Asserts a runtime is current.
  static AudioSystem& Get();
  // Of the current runtime without adding one; nullptr when there is none.
  static AudioSystem* Find();

  AudioDevice& device() { return device_; }

  // "" for an empty name; otherwise the file the name stands for.
  static std::string ClipPath(const std::string& nameOrPath);
  // The cached clip of that name; a missing file logs one line (once) and plays as silence.
  AudioClip Clip(const std::string& nameOrPath);

  // The app in the background (its window minimised, or sent away on a phone): its sounds are
  // held as by AudioListener's pause, and let go on its return, unless a pause already held
  // them, which is then left to its owner. Seen from the system's events at the next frame.
  void SetInBackground(bool on);
  bool inBackground() const { return background_; }

  // Listener pauses counted by their holders (panels over the game): the sounds go on when
  // the last hold is released, not when the first holder closes.
  void HoldListenerPause();
  void ReleaseListenerPause();
  int listenerPauseHolds() const { return pauseHolds_; }

  void BeginFrame() override;

 private:
  // May run on the thread that raises the event (a phone's app events); only notes it.
  static int OnSdlEvent(void* self, SDL_Event* event);

  AudioDevice device_;
  std::atomic<int> reported_{-1};  // -1 nothing new, else 1 sent away, 0 back
  bool background_ = false;
  bool heldForBackground_ = false;  // the listener pause is ours to lift on return
  int pauseHolds_ = 0;
};

// The global volume: the listener's gain over every source, 0..1. And the global pause:
// while it is set every source is held where it is, and one played meanwhile waits at its
// start, except sources that ignore it; clearing it lets exactly those go on. Sources paused
// on their own stay paused. Both belong to the current runtime's device.
struct AudioListener {
  static float volume();
  static void SetVolume(float volume);  // clamped to 0..1
  static bool pause();
  static void SetPause(bool paused);
  // The counted form, for holders that may overlap: see AudioSystem::HoldListenerPause.
  static void HoldPause();
  static void ReleasePause();
};

}  // namespace ink
