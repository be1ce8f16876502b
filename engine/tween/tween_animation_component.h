#pragma once
// A tween animation set up in scene data and played on its own object: a coin that flies up,
// a saw that swings, a button picture that pulses. It plays by itself when `autoPlay` is set,
// and game code plays, restarts or pauses it, on one object or by id across the scene:
//
//   {"type": "TweenAnimation", "animation": {"type": "rotate", "to": [0, 0, 90],
//     "duration": 1, "ease": "InOutSine", "loops": -1, "loopType": "Yoyo", "id": "cutter"}}
//
// In scene data "to" is always a vector (Euler degrees for rotate, a scale vector for scale);
// fade and fill take "amount" (0..1) instead.
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/core/transient.h"
#include "engine/tween/tween_animation.h"
#include "engine/tween/tween_reflect.h"
#include "engine/tween/tween_system.h"

namespace ink {

// The animation's settings as scene data reads them.
struct TweenAnimationData : TweenAnimationDef {
  void Reflect(FieldVisitor& v);
};

class TweenAnimation : public Component {
 public:
  TweenAnimationData animation;

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Plays from where it is (a paused animation resumes); a finished one stays finished.
  void Play();
  // Back to the value it first started from and its delay, then plays.
  void Restart();
  void Pause();
  bool IsPlaying() const;
  const std::string& id() const { return animation.id; }

  // The first animation on `object` with that id ("" takes any), or nullptr.
  static TweenAnimation* Find(const Object& object, std::string_view id = "");
  // Every live animation of the loaded scenes with that id; each returns how many it touched.
  static int PlayAll(std::string_view id);
  static int RestartAll(std::string_view id);
  static int PauseAll(std::string_view id);

 private:
  // Makes the tween if there is none yet; false (and one log line) when the data is bad or
  // the object lacks what the animation drives.
  bool Build();

  struct State {
    TweenHandle tween;
    bool failed = false;           // bad data: logged once, never plays
    bool pausedByDisable = false;  // resume when enabled again
  };
  Transient<State> state_;
};

}  // namespace ink
