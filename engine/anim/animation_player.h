#pragma once
// Plays clips by name on its object and the children the clips name: a screen flash, a hint's
// round pulse, a hurdle's swing. With `playAutomatically` the default clip starts each time
// the player is enabled; disabling the player freezes its object where the clip left it.
//
//   {"type": "AnimationPlayer", "clips": ["color_change", "color_change_2"]}
//   GetComponent<AnimationPlayer>()->Play("ColorChange");
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/clip_playback.h"
#include "engine/core/component.h"
#include "engine/core/transient.h"

namespace ink {

class AnimationPlayer : public Component {
 public:
  std::vector<std::string> clips;  // files under data/animations/, without ".json"
  std::string defaultClip;         // a clip name; "" takes the first clip
  bool playAutomatically = false;  // play the default clip whenever enabled
  bool realTime = false;           // clips run on while the time scale is 0

  void Reflect(FieldVisitor& v) override;
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;

  // Starts the clip from its beginning; an unknown name logs once and changes nothing.
  void Play(const std::string& clipName);
  void Play();  // the default clip
  // Stops the clock; the objects keep the pose the clip gave them.
  void Stop();
  bool IsPlaying() const;
  bool IsPlaying(const std::string& clipName) const;
  bool HasClip(const std::string& clipName) const;

 private:
  void Load();  // reads `clips` when it has changed (code may fill it after Awake)

  struct State {
    std::vector<std::string> loaded;  // the file names `clips` held when last loaded
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    ClipPlayback playback;
    RestPoses rest;
    bool playing = false;
    uint64_t startFrame = 0;  // the clip shows its first pose on the frame it starts
  };
  Transient<State> state_;
};

}  // namespace ink
