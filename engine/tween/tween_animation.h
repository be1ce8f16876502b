#pragma once
// A tween animation as scene data describes it: what it drives, where to, how long, how it
// eases and loops, and whether it plays by itself. A plain value; the component that plays it
// on an object or an image is built on top of this.
//
// JSON form (every key but "type" optional; keys starting with '$' are comments):
//   { "type": "move", "to": [1, 2, 0], "duration": 0.5, "delay": 0, "ease": "OutBack",
//     "loops": -1, "loopType": "Yoyo", "autoPlay": true, "autoKill": true, "id": "cutter",
//     "relative": false, "from": false, "realTime": false, "vibrato": 10, "elasticity": 1 }
// "to" is a vector for move, localMove and punch; a number (z degrees) or a vector of Euler
// angles for rotate; a number (uniform) or a vector for scale; a number 0..1 for fade and fill.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/tween/tween_system.h"

namespace ink {

enum class TweenAnimationType {
  Move,       // world position
  LocalMove,  // position relative to the parent
  Rotate,     // rotation, degrees, the shortest way
  Scale,      // local scale
  Fade,       // alpha of a sprite, text or image
  Fill,       // fill amount of an image
  Punch,      // a kick of the position that swings back
};

struct TweenAnimationDef {
  TweenAnimationType type = TweenAnimationType::Move;
  Vec3 to{};            // move, rotate (Euler degrees), scale, punch (world units)
  float amount = 1;     // fade (alpha) and fill, 0..1
  double duration = 1;  // seconds
  double delay = 0;     // seconds
  Ease ease = kDefaultEase;
  int loops = 1;  // -1 forever
  LoopType loopType = LoopType::Restart;
  bool autoPlay = true;  // starts when its object does
  bool autoKill = true;  // false keeps it after the end, to be restarted
  bool relative = false;
  bool from = false;
  bool realTime = false;
  std::string id;        // "" for none; the game pauses groups by it
  int vibrato = 10;      // punch only: swings over the duration
  float elasticity = 1;  // punch only: 0..1
};

std::string_view TweenAnimationTypeName(TweenAnimationType type);  // "move", "rotate", ...

// Reads one animation. `path` is where `json` sits in its file ("/components/2"); errors are
// "<path>/<key>: what was wrong". Unknown keys are errors, as everywhere in scene data.
// Returns "" on success, with *out filled in; on failure *out is left untouched.
std::string ParseTweenAnimation(const nlohmann::json& json, std::string_view path,
                                TweenAnimationDef* out);

// The timing part of an animation, for the binding to pass with its getter and setter.
TweenDef MakeTweenDef(const TweenAnimationDef& animation);

}  // namespace ink
