/*
 * Computes eased progress from linear progress and converts curves to and from their names in
 * data. Evaluate settles both ends first, then runs one formula per curve; the bounce and elastic
 * families come from one Out helper each, mirrored for In and joined from two halves for InOut.
 * The name table is indexed by the enum's value, so enum and table must keep the same order.
 */
#include "engine/tween/ease.h"

#include <array>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/core/math.h"

namespace ink {
namespace {

constexpr float kBackOvershoot = 1.70158f;  // about a 10% overshoot
constexpr float kBackOvershootInOut = kBackOvershoot * 1.525f;
constexpr float kElasticPeriod = 0.3f;  // of the one-sided curves, in progress
constexpr float kElasticPeriodInOut = 0.45f;

float OutBounce(float t) {
  // Four parabolic hops of falling height.
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  // Each later hop is the same parabola moved to its own lowest point and raised. 7.5625 is 2.75
  // squared, so this one is lowest at 1.5/2.75 with 0.75 and is back at 1 at 2/2.75: 0.5 * 0.5 +
  // 0.75 = 1. The constants depend on each other; changing one opens a jump between hops.
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// At t = 0 the sine is -1, which gives 0. At t = 1 the swing has only shrunk to 2^-10, so with
// period 0.3 the result is about 1.0005; Evaluate returns the exact 1 itself.
float OutElastic(float t, float period) {
  return std::pow(2.0f, -10 * t) * std::sin((t - period / 4) * (2 * kPi) / period) + 1;
}

constexpr std::array<std::string_view, 22> kNames = {
    "Linear",       "InQuad",   "OutQuad",   "InOutQuad",   "InCubic",   "OutCubic",
    "InOutCubic",   "InSine",   "OutSine",   "InOutSine",   "InExpo",    "OutExpo",
    "InOutExpo",    "InBack",   "OutBack",   "InOutBack",   "InElastic", "OutElastic",
    "InOutElastic", "InBounce", "OutBounce", "InOutBounce",
};
static_assert(kNames.size() == size_t(Ease::InOutBounce) + 1, "a name for every curve");

std::string Folded(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '-' || c == '_' || c == ' ') continue;
    // The cast matters: tolower is undefined for negative values, which a plain char can hold.
    out += char(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  if (!(t > 0)) return 0;  // also catches NaN
  // The exact ends are needed here because some formulas miss them: InExpo would give 2^-10 at 0,
  // not 0.
  if (t >= 1) return 1;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2 - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      float u = 1 - t;
      return 1 - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4 * t * t * t;
      float u = 1 - t;
      return 1 - 4 * u * u * u;
    }
    case Ease::InSine:
      return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine:
      return std::sin(t * kPi / 2);
    case Ease::InOutSine:
      return 0.5f * (1 - std::cos(t * kPi));
    case Ease::InExpo:
      return std::pow(2.0f, 10 * (t - 1));
    case Ease::OutExpo:
      return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
      return t < 0.5f ? 0.5f * std::pow(2.0f, 20 * t - 10) : 1 - 0.5f * std::pow(2.0f, 10 - 20 * t);
    case Ease::InBack:
      return t * t * ((kBackOvershoot + 1) * t - kBackOvershoot);
    case Ease::OutBack: {
      float u = t - 1;
      return u * u * ((kBackOvershoot + 1) * u + kBackOvershoot) + 1;
    }
    case Ease::InOutBack: {
      constexpr float s = kBackOvershootInOut;
      if (t < 0.5f) {
        float u = 2 * t;
        return 0.5f * u * u * ((s + 1) * u - s);
      }
      // u runs from -1 to 0 in this half. At t = 0.5 both halves give 0.5, so they join.
      float u = 2 * t - 2;
      return 0.5f * (u * u * ((s + 1) * u + s) + 2);
    }
    case Ease::InElastic:
      return 1 - OutElastic(1 - t, kElasticPeriod);
    case Ease::OutElastic:
      return OutElastic(t, kElasticPeriod);
    case Ease::InOutElastic: {
      // Two halves of the wider curve, squeezed into each half of the time.
      constexpr float p = kElasticPeriodInOut;
      if (t < 0.5f) return 0.5f * (1 - OutElastic(1 - 2 * t, p));
      return 0.5f * (1 + OutElastic(2 * t - 1, p));
    }
    case Ease::InBounce:
      return 1 - OutBounce(1 - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? 0.5f * (1 - OutBounce(1 - 2 * t)) : 0.5f * (1 + OutBounce(2 * t - 1));
  }
  // Reached only by a value outside the enum, which then moves linearly.
  return t;
}

std::string_view EaseName(Ease ease) {
  size_t i = size_t(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

std::optional<Ease> EaseFromName(std::string_view name) {
  std::string key = Folded(name);
  // A name made only of separators, such as "--", folds to nothing and is unknown too.
  if (key.empty()) return std::nullopt;
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (Folded(kNames[i]) == key) return Ease(i);
  }
  return std::nullopt;
}

}  // namespace ink
