#pragma once
// Easing curves: map the linear progress of a tween (0..1) to the eased progress. Every curve
// gives exactly 0 at 0 and exactly 1 at 1; back and elastic curves leave 0..1 in between.
#include <optional>
#include <string_view>

namespace ink {

enum class Ease {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

// What a tween uses when the game sets no ease.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

float Evaluate(Ease ease, float t);  // t is clamped to 0..1 first

// Canonical name of a curve, as written in data files ("OutQuad").
std::string_view EaseName(Ease ease);
// Reads a name from data. Case, '-', '_' and spaces are ignored, so "out-quad" and
// "outQuad" both read as OutQuad. Nothing for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);

}  // namespace ink
