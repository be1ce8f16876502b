#pragma once
// One clip playing on an object tree, for the animation player and the animator: its clock,
// the objects its tracks drive, and the pose those objects had before any clip touched them.
// Relative clips add to that rest pose, and whatever the previous clip drove goes back to it
// when another clip starts, so a state never inherits a half-finished bob.
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/handle.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace ink {

class Object;

// The untouched pose of every object one player or animator has animated.
class RestPoses {
 public:
  struct Pose {
    Vec3 position;
    float rotation = 0;
    Vec3 scale{1, 1, 1};
    Color color;
    bool active = true;
  };
  const Pose& Of(Object& o);  // captured the first time an object is asked for
  void Restore(Object& o, ClipProperty p);
  // Logs `text` the first time it is given (as a warning, or as a plain debug line); later
  // calls are quiet, so a clip missing a child does not flood the log every frame.
  void LogOnce(const std::string& text, bool warning = true);

 private:
  std::unordered_map<Id, Pose> poses_;
  std::set<std::string> warned_;
};

class ClipPlayback {
 public:
  // Starts `clip` from its beginning on `root` (whose child paths its tracks name) and puts
  // what the previous clip drove back to rest. `owner` names the player in warnings.
  void Start(std::shared_ptr<const AnimationClip> clip, Object& root, RestPoses& rest,
             const std::string& owner);
  void Clear(RestPoses& rest);  // back to rest, no clip
  void Advance(double seconds) { elapsed_ += seconds; }
  // Writes the clip's values at the current time.
  void Apply(RestPoses& rest);

  const AnimationClip* clip() const { return clip_.get(); }
  double elapsed() const { return elapsed_; }  // seconds since the start, not wrapped
  // Played to its end: the whole clip, or one cycle of a looping one. A missing clip has
  // nothing to play and counts as ended.
  bool Ended() const { return !clip_ || elapsed_ >= clip_->length; }

 private:
  struct Target {
    ObjectRef object;
    ClipProperty property;
  };
  std::shared_ptr<const AnimationClip> clip_;
  std::vector<Target> targets_;  // one per track; a null object for a path that is missing
  double elapsed_ = 0;
};

}  // namespace ink
