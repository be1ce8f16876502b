/*
 * Demonstrates the solution of a level, either with a ready-made animation or by moving a hand
 * along targetPosition while line pieces fill in. ShowHint starts it through isAnimating, and
 * Update then moves the hand towards the target that counter names. ResetValues empties the pieces
 * and puts the hand back, both before a run and at the end of the path, so the hint loops until
 * the player has drawn.
 */
#include "game/dts/hint_script_dts.h"

#include <algorithm>

#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/runtime.h"
#include "engine/tween/tween_runner.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "game/dts/game_manager_dts.h"
#include "game/shell/show_hide.h"

namespace ink {

INK_COMPONENT(HintScriptDTS) {
  t.Method("ShowHint", &HintScriptDTS::ShowHint).Method("ResetValues", &HintScriptDTS::ResetValues);
}

void HintScriptDTS::Reflect(FieldVisitor& v) {
  v("lines", lines);
  v("handIcon", handIcon);
  v("imageRectTransform", imageRectTransform);
  v("targetPosition", targetPosition);
  v("moveSpeed", moveSpeed);
  v("isAnimating", isAnimating);
  v("counter", counter);
  v("minDistance", minDistance);
  v("fillDuration", fillDuration);
  v("initialPosition", initialPosition);
  v("isRounded", isRounded);
  v("animation", animation);
  v("hasFilled", hasFilled);
}

void HintScriptDTS::Start() {
  instance = this;
  // Looked up before ResetValues, which needs the rectangle to place the hand.
  if (!imageRectTransform)
    if (Object* hand = handIcon.get()) imageRectTransform = hand->GetComponent<RectTransform>();
  ResetValues();
}

void HintScriptDTS::ResetValues() {
  // A piece still filling would refill after the reset and spoil the restart.
  if (TweenRunner* runner = TweenRunner::Find())
    for (TweenHandle h : fills_) runner->tweens().Kill(h);
  fills_.clear();
  SetShown(handIcon, false);
  if (RectTransform* rect = imageRectTransform.get()) rect->anchoredPosition = initialPosition.xy();
  for (const Ref<Image>& piece : lines)
    if (Image* image = piece.get()) image->SetFillAmount(0);
}

void HintScriptDTS::ShowHint() {
  if (isRounded) {
    AnimationPlayer* player = animation.get();
    if (!player) {
      LogError(
          Format("HintScriptDTS on {0}: a rounded hint without its animation", object().Path()));
      return;
    }
    player->object().SetActive(true);
    player->Play("roundHint");
    return;
  }
  // Asking again while the hint runs does not send the hand back to the start.
  if (!isAnimating) ResetValues();
  isAnimating = true;
  SetShown(handIcon, true);
}

void HintScriptDTS::Update() {
  GameManagerDTS* gm = GameManagerDTS::instance.get();
  if (gm && gm->hasDrawn) object().SetActive(false);  // this frame still runs to its end
  if (!isAnimating) return;
  RectTransform* rect = imageRectTransform.get();
  const int count = int(targetPosition.size());
  if (!rect || count == 0 || counter < 0 || counter >= count) {
    // Update comes back here each frame, so the flag limits the error to one entry in the log.
    if (!reportedNoPath_)
      LogError(Format("HintScriptDTS on {0}: needs a hand rectangle and a path", object().Path()));
    reportedNoPath_ = true;
    return;
  }

  const Vec2 p = rect->anchoredPosition;
  const Vec2 q = targetPosition[size_t(counter)];
  // Each step covers only a share of the remaining way, so arrival is judged by minDistance and
  // not by equality.
  if (Distance(p, q) > minDistance) {
    // Eased approach: the hand slows as it nears the target.
    const float k = std::clamp(moveSpeed * Time::deltaTime(), 0.0f, 1.0f);
    // With k = 0.1, a hand 100 units away moves 10, then 9. The upper clamp keeps a long frame
    // from overshooting the target.
    rect->anchoredPosition = p + (q - p) * k;
    // Starts one fill per leg, on its first moving frame.
    if (!hasFilled) {
      hasFilled = true;
      Image* piece = counter < int(lines.size()) ? lines[size_t(counter)].get() : nullptr;
      if (piece)
        fills_.push_back(Tweens::Fill(*piece, 1, fillDuration).Start());
      else
        LogError(Format("HintScriptDTS on {0}: no line piece {1}", object().Path(), counter));
    }
    return;
  }
  hasFilled = false;
  // ResetValues hides the hand, so it is shown again for the next round. With 3 targets, counter
  // goes from 2 back to 0.
  if (counter == count - 1) {
    ResetValues();
    SetShown(handIcon, true);
  }
  counter = (counter + 1) % count;
}

}  // namespace ink
