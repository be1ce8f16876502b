/*
 * Plays one of two named clips on the AnimationPlayer of its own object; callers reach it through
 * the instance set in Awake.
 */
#include "game/dts/color_changer_dts.h"

#include "engine/anim/animation_player.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace ink {

INK_COMPONENT(ColorChangerDTS) {
  t.Method("StartColorChange", &ColorChangerDTS::StartColorChange)
      .Method("StartColorChange2", &ColorChangerDTS::StartColorChange2);
}

namespace {
void PlayFlash(const Ref<AnimationPlayer>& anim, const char* clip) {
  // A missing player costs only the flash: the call logs a warning and returns.
  if (AnimationPlayer* player = anim.get())
    player->Play(clip);
  else
    LogWarning(Format("ColorChangerDTS: no animation player for \"{0}\"", clip));
}
}  // namespace

void ColorChangerDTS::Reflect(FieldVisitor& v) {
  v("anim", anim);
}

void ColorChangerDTS::Awake() {
  instance = this;
  // Replaces any reference assigned before Awake.
  anim = GetComponent<AnimationPlayer>();
}

void ColorChangerDTS::StartColorChange() {
  PlayFlash(anim, "ColorChange");
}
void ColorChangerDTS::StartColorChange2() {
  PlayFlash(anim, "ColorChange2");
}

}  // namespace ink
