#pragma once
// What mode 2's level tools read of a placed level, and the strokes they draw on it: where the
// people stand and the hives hang, where a finger may not go, the ink and the countdown; an
// arch whose feet stand on whatever is below them; a drag line for an input script; the
// checker's miss (a short stroke in the sky far from everyone).
//
// Game thread only, with the level placed (the feet are found by casting into its world).
// Units: world units, seconds.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace ink {

constexpr float kSdPersonHalfWidth = 0.4f;  // the people's capsules
constexpr float kSdPersonHalfHeight = 0.75f;
constexpr float kSdFootLift = 0.2f;  // a stroke's foot starts this far above what it stands on

struct SdLayout {
  std::vector<Vec3> people;  // centres, left to right
  std::vector<Vec3> hives;   // centres
  uint32_t fingerMask = 0;   // the drawer's: no point may be placed on these layers
  uint32_t standMask = 0;    // what a stroke's foot can rest on (the obstacle layer)
  int ink = 100;             // points one stroke may place
  double countdown = 5;      // s the shield must hold
};

SdLayout ReadSdLayout();

// Where a foot at x comes to rest: the top of what stands below `from` (plus the lift), or
// 3 units below `from` over nothing.
float SdFootY(const SdLayout& layout, float x, float from);

// `count` points from the foot at `left` over a top at `top` to the foot at `right`, the feet
// on whatever stands below them. `roundness` 1 is a half ellipse; below 1 is squarer (a dome).
std::vector<Vec2> SdArch(const SdLayout& layout, float left, float right, float top, int count = 9,
                         float roundness = 1);

// "drag 0.3s  x y  x y ...\n", numbers rounded to hundredths.
std::string SdDragLine(const std::vector<Vec2>& points, double seconds);
std::string SdNumber(float v);

// A short stroke in the sky at least `clearance` from everyone, where a finger may draw;
// false when the level has no such place.
bool SdMissStroke(const SdLayout& layout, float clearance, std::vector<Vec2>* stroke);

}  // namespace ink
