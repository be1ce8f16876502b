#pragma once
// Names of the tween enums for scene data, so a component can reflect an Ease or a LoopType
// field ("ease": "OutBack") and a tween animation its type. The names are the ones EaseName
// and TweenAnimationTypeName give.
#include "engine/core/reflect.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_animation.h"
#include "engine/tween/tween_system.h"

namespace ink {

template <>
struct EnumTraits<TweenAnimationType> {
  static constexpr const char* names[] = {"move", "localMove", "rotate", "scale",
                                          "fade", "fill",      "punch"};
};
template <>
struct EnumTraits<LoopType> {
  static constexpr const char* names[] = {"Restart", "Yoyo"};
};
template <>
struct EnumTraits<Ease> {
  static constexpr const char* names[] = {
      "Linear",       "InQuad",   "OutQuad",   "InOutQuad",  "InCubic",   "OutCubic",
      "InOutCubic",   "InSine",   "OutSine",   "InOutSine",  "InExpo",    "OutExpo",
      "InOutExpo",    "InBack",   "OutBack",   "InOutBack",  "InElastic", "OutElastic",
      "InOutElastic", "InBounce", "OutBounce", "InOutBounce"};
};

}  // namespace ink
