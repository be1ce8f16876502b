#pragma once
// A level's hint: a hand travels a path of screen points while the pieces of the stroke it
// passes fill in, showing which line to draw. It loops until the line is finished. A rounded
// hint is one prepared animation instead.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/tween/tween_system.h"

namespace ink {

class AnimationPlayer;
class Image;
class RectTransform;

class HintScriptDTS : public Component {
 public:
  static inline Ref<HintScriptDTS> instance;  // the hint that started last

  std::vector<Ref<Image>> lines;  // piece i fills while the hand heads for target i
  ObjectRef handIcon;
  Ref<RectTransform> imageRectTransform;  // the hand's; found at start when not given
  std::vector<Vec2> targetPosition;       // the hand's path, anchored positions (UI units)
  float moveSpeed = 2;                    // approach rate, per second
  bool isAnimating = false;
  int counter = 0;         // current target
  float minDistance = 5;   // UI units: closer than this is arrived
  float fillDuration = 2;  // seconds for one piece to fill
  Vec3 initialPosition;    // the hand's start (x, y used)
  bool isRounded = false;
  Ref<AnimationPlayer> animation;  // plays "roundHint" for a rounded hint
  bool hasFilled = false;          // the current piece's fill has been started

  void Reflect(FieldVisitor& v) override;
  void Start() override;
  void Update() override;

  void ShowHint();
  void ResetValues();

 private:
  std::vector<TweenHandle> fills_;  // running fill tweens, stopped when the hint starts over
  bool reportedNoPath_ = false;
};

}  // namespace ink
